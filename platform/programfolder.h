#pragma once
// The program folder: the folder that holds the running executable, with
// its help page and icons. options.dat and the backup folder live there too
// when it is a build folder or a copy of the program that the user may write
// to; an installed program folder (cmake --install, the Debian package) is
// marked by the file "installed", and then they always live in the user's own
// data folder, even for root, who could write there. The window and
// tavrel-cli share this one rule, so both find the same backups.

#include <filesystem>
#include <string>

namespace tavrel {

// Folder of the running executable (empty path if the platform cannot say).
std::filesystem::path executableFolder();

// The file whose presence marks an installed program folder.
inline constexpr const char* installedMarkerName = "installed";

// Where options.dat and backup/ live for the executable in folder: folder
// itself when it is writable and holds no installedMarkerName file,
// otherwise the per-user data folder
// ($XDG_DATA_HOME/Tavrel or ~/.local/share/Tavrel; %APPDATA%\Tavrel on
// Windows), created when missing.
std::filesystem::path dataFolderFor(const std::filesystem::path& folder);

// File name of the running executable without its extension ("tavrel-cli").
std::string executableName();

}  // namespace tavrel
