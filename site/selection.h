#pragma once
// The pictures a command works on when it is given a site folder and either
// picture names or every picture (tavrel-cli lock and unlock, also over the
// folders below with -r).

#include "engine/commands.h"
#include "engine/sitelisting.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace tavrel {

// The pictures of one folder of a site, listed as nodes, that are asked for:
// every one when all, else those whose site path (relative, the folder's path
// from the site folder given, then the picture's own name, as sitePath makes
// it) is one of names. Sets named[i] for each of names that one of them
// matches; named has as many entries as names.
std::vector<NavigatorNode> choosePictures(const std::vector<NavigatorNode>& nodes,
                                          const std::filesystem::path& relative, const std::vector<std::string>& names,
                                          bool all, std::vector<bool>& named);

// How many of the chosen pictures command works on: a lock works on each, an
// unlock passes over the pictures that are not locked.
std::size_t picturesWorkedOn(Command command, const std::vector<NavigatorNode>& chosen);

}  // namespace tavrel
