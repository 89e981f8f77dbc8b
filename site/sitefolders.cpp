#include "site/sitefolders.h"
#include "engine/fileset.h"

#include "engine/pagefiles.h"
#include "platform/failure.h"
#include "platform/names.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace tavrel {

namespace {

bool passedOver(const std::string& name)
{
    return name.empty() || name[0] == '.' || lowerAscii(name) == lowerAscii(std::string(tileFolderName));
}

// The sub-folders of folder that the walk enters, sorted as the navigator
// sorts names. Throws Failure when folder cannot be listed.
std::vector<std::string> subFolders(const fs::path& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        const auto& entry = *entries;
        std::error_code kind;
        if (entry.is_symlink(kind) || !entry.is_directory(kind))
            continue;
        const std::string name = entry.path().filename().string();
        if (!passedOver(name))
            names.push_back(name);
    }
    if (error)
        throw fileFailure("cannot read %1: %2", folder, error.value() ? error.value() : EIO);
    std::sort(names.begin(), names.end(), nameBefore);
    return names;
}

void walk(const fs::path& root, const fs::path& relative, SiteFolders& site)
{
    std::vector<std::string> names;
    try {
        names = subFolders(relative.empty() ? root : root / relative);
    } catch (const Failure& failure) {
        if (relative.empty())
            throw;
        site.unreadable.push_back(failure.message());
        return;
    }
    for (const auto& name : names) {
        const fs::path child = relative.empty() ? fs::path(name) : relative / name;
        site.folders.push_back(child);
        walk(root, child, site);
    }
}

}  // namespace

SiteFolders siteFolders(const fs::path& root)
{
    SiteFolders site;
    site.folders.emplace_back();
    walk(root, {}, site);
    return site;
}

std::string sitePath(const fs::path& folder, const std::string& name)
{
    return folder.empty() ? name : (folder / name).generic_string();
}

}  // namespace tavrel
