#pragma once
// The program folder: the folder that holds the running executable, with
// its help page and icons. options.dat and the backup folder live there too
// when it is a copy of the program in a folder the user may write to. An
// installed program folder (cmake --install, the Debian package), marked by
// the file "installed", and a build folder, marked by CMakeCache.txt, keep
// them in the user's own data folder instead: the one is never written to,
// even by root, who could; the other is deleted by a clean build, and the
// backups with it. A build folder that holds them already (from an earlier
// version) keeps using them, so no backup is stranded. The window and
// tavrel-cli share this one rule, so both find the same backups.

#include <filesystem>
#include <string>

namespace tavrel {

// Folder of the running executable (empty path if the platform cannot say).
std::filesystem::path executableFolder();

// The file whose presence marks an installed program folder.
inline constexpr const char* installedMarkerName = "installed";

// The file whose presence marks a build folder.
inline constexpr const char* buildFolderMarkerName = "CMakeCache.txt";

// Where options.dat and backup/ live for the executable in folder: folder
// itself when it is writable, holds no installedMarkerName file, and either
// holds options.dat or backup/ already or is no build folder; otherwise the
// per-user data folder
// ($XDG_DATA_HOME/Tavrel or ~/.local/share/Tavrel; %APPDATA%\Tavrel on
// Windows), created when missing.
std::filesystem::path dataFolderFor(const std::filesystem::path& folder);

// File name of the running executable without its extension ("tavrel-cli").
std::string executableName();

}  // namespace tavrel
