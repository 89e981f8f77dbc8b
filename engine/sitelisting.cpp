/*
 * Builds the navigator's view of a site folder. listSiteFiles keeps the names that
 * matchesPicturePattern accepts and sorts them with nameBefore. nodeFor turns each name into a
 * node, siteNodes chains the two, and requestFor turns a node back into a lock request.
 * FolderNames::readOnce fills its tile names and lower-cased site names only on its first call.
 */
#include "engine/sitelisting.h"
#include "engine/fileset.h"

#include "imaging/pictureformat.h"
#include "platform/names.h"

#include <algorithm>

namespace tavrel {

namespace {

// Compares case-sensitively, so callers lower-case the text first. The size check keeps the start
// offset of compare from underflowing.
bool endsWith(const std::string& text, std::string_view end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

bool matchesPicturePattern(const std::string& name)
{
    std::string picture = name;
    // For example, "Cat.GIF.HTM" is cut to "Cat.GIF", and that name's extension decides whether it
    // matches.
    if (endsWith(lowerAscii(name), ".htm"))
        picture.resize(name.size() - 4);
    const auto dot = picture.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return false;  // a picture has a name before its extension
    return pictureFormatOf(picture).has_value();
}

std::vector<std::string> listSiteFiles(const fs::path& folder, FileSystem& files)
{
    std::vector<std::string> names;
    for (auto& name : files.listFiles(folder)) {
        if (matchesPicturePattern(name))
            names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end(), nameBefore);
    return names;
}

NavigatorNode nodeFor(const std::string& name)
{
    NavigatorNode node{name, name, false};
    if (endsWith(lowerAscii(name), ".htm")) {
        node.locked = true;
        node.text = name.substr(0, name.size() - 4);
    }
    return node;
}

std::vector<NavigatorNode> siteNodes(const fs::path& folder, FileSystem& files)
{
    std::vector<NavigatorNode> nodes;
    for (const auto& name : listSiteFiles(folder, files))
        nodes.push_back(nodeFor(name));
    return nodes;
}

LockRequest requestFor(const NavigatorNode& node)
{
    const bool jpeg = pictureFormatOf(node.text) == PictureFormat::Jpeg;
    return LockRequest{node.text, node.locked, jpeg};
}

void FolderNames::readOnce(const EngineContext& context)
{
    if (read)
        return;
    tiles = TakenNames::of(context.files, tileFolderOf(context.workingfolder));
    for (const auto& file : context.files.listFiles(context.workingfolder))
        siteLowered.insert(lowerAscii(file));
    // This is set only after both folders are read, so a call that throws leaves it false, and the
    // next call reads again.
    read = true;
}

}  // namespace tavrel
