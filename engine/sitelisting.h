#pragma once
// The navigator's view of a site folder: one node per picture (name.gif,
// name.jpg, and name.jpeg, .jpe, .png, .webp, .avif) and per protected page
// (name.gif.htm, name.jpg.htm, ...), matched without regard to case and
// sorted by name without regard to case.

#include "engine/engine.h"
#include "engine/keydraw.h"

#include <string>
#include <unordered_set>
#include <vector>

namespace tavrel {

struct NavigatorNode {
    std::string key;      // the file name as listed
    std::string text;     // the picture's own name: key less ".htm" for a page
    bool locked = false;  // key ends in ".htm", any case
};

// True when name is a picture of a known format, or its protected page, in
// any case ("*.gif;*.gif.htm;*.jpg;*.jpg.htm" and the newer formats).
bool matchesPicturePattern(const std::string& name);

// The matching files of folder, in the navigator's order. Throws Failure
// when the folder cannot be read.
std::vector<std::string> listSiteFiles(const fs::path& folder, FileSystem& files);

// The node for a listed file name.
NavigatorNode nodeFor(const std::string& name);

// The nodes of folder, in order.
std::vector<NavigatorNode> siteNodes(const fs::path& folder, FileSystem& files);

// The request that Lock or Unlock makes for a ticked node.
LockRequest requestFor(const NavigatorNode& node);

// The names in use in a site folder and its tile folder, read once for a
// whole command and kept up to date by the groups of its locks, so that a
// batch never reads its folders again picture after picture.
struct FolderNames {
    bool read = false;
    TakenNames tiles;                             // names taken in the tile folder
    std::unordered_set<std::string> siteLowered;  // the site folder's file names, lower-cased

    // Reads the names of the context's folders, unless read already.
    void readOnce(const EngineContext& context);
};

}  // namespace tavrel
