#pragma once
// The folders of a web site: the site folder and every folder below it that
// holds pages or pictures of the site. Each is locked, unlocked, listed and
// audited on its own, as the window does with the one folder it shows.

#include "platform/message.h"

#include <filesystem>
#include <string>
#include <vector>

namespace tavrel {

namespace fs = std::filesystem;
class FileSystem;

struct SiteFolders {
    // Paths relative to the site folder, the site folder itself (an empty
    // path) first, then every sub-folder before its own sub-folders, in name
    // order without regard to case.
    std::vector<fs::path> folders;
    // "cannot read <folder>: <cause>" for each sub-folder that could not be
    // listed; the walk goes on with the others.
    std::vector<Message> unreadable;
};

// Walks root. Passes over every tile folder (Tavrelfiles, any case), hidden
// folders (names starting with a dot) and symbolic links to folders: a link
// either leads out of the site or to a folder the walk reaches anyway, and
// working on one folder twice would relock its pictures. Throws Failure when
// root itself cannot be read. Lists through files.
SiteFolders siteFolders(const fs::path& root, FileSystem& files);

// "sub/photo.jpg" for name in the folder at relative path folder ("" for the
// site folder itself): how results of a walk name a file, with "/" between
// folders on every system.
std::string sitePath(const fs::path& folder, const std::string& name);

}  // namespace tavrel
