#pragma once
// The program folder: the folder that holds the running executable.
// options.dat and the backup folder live there.

#include <filesystem>

namespace tavrel {

// Folder of the running executable (empty path if the platform cannot say).
std::filesystem::path executableFolder();

// File name of the running executable without its extension ("tavrel-cli").
std::string executableName();

} // namespace tavrel
