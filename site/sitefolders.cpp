/*
 * Lists a site's folders by a depth-first walk. walk appends each sub-folder's relative path
 * before it descends into it, so a parent always comes before its children. A sub-folder that
 * cannot be listed becomes a message and its whole subtree is skipped. siteFolders puts the empty
 * path for the root first, then starts the walk.
 */
#include "site/sitefolders.h"
#include "engine/fileset.h"

#include "engine/pagefiles.h"
#include "platform/failure.h"
#include "platform/filesystem.h"
#include "platform/names.h"

#include <algorithm>

namespace tavrel {

namespace {

bool passedOver(const std::string& name)
{
    // Both sides are lowered, so the tile folder is skipped whatever case it is spelled in; empty
    // and dot names are skipped too.
    return name.empty() || name[0] == '.' || lowerAscii(name) == lowerAscii(std::string(tileFolderName));
}

// The sub-folders of folder that the walk enters, sorted as the navigator
// sorts names. Throws Failure when folder cannot be listed.
std::vector<std::string> subFolders(FileSystem& files, const fs::path& folder)
{
    std::vector<std::string> names = files.listFolders(folder);
    names.erase(std::remove_if(names.begin(), names.end(), passedOver), names.end());
    std::sort(names.begin(), names.end(), nameBefore);
    return names;
}

void walk(FileSystem& files, const fs::path& root, const fs::path& relative, SiteFolders& site)
{
    std::vector<std::string> names;
    try {
        names = subFolders(files, relative.empty() ? root : root / relative);
    } catch (const Failure& failure) {
        // Only the root's failure propagates; for a sub-folder the message is kept and the walk
        // goes on with its siblings.
        if (relative.empty())
            throw;
        site.unreadable.push_back(failure.message());
        return;
    }
    for (const auto& name : names) {
        const fs::path child = relative.empty() ? fs::path(name) : relative / name;
        site.folders.push_back(child);
        walk(files, root, child, site);
    }
}

}  // namespace

SiteFolders siteFolders(const fs::path& root, FileSystem& files)
{
    SiteFolders site;
    site.folders.emplace_back();
    walk(files, root, {}, site);
    return site;
}

std::string sitePath(const fs::path& folder, const std::string& name)
{
    // The root gives the name unchanged, "a.jpg"; folder "sub" gives "sub/a.jpg" with a forward
    // slash on every system.
    return folder.empty() ? name : (folder / name).generic_string();
}

}  // namespace tavrel
