#pragma once
// The program folder: the folder that holds the running executable, with
// its help page and icons. options.dat and the backup folder live there too
// when the user may write there; an installed program's folder usually is not
// writable, and then they live in the user's own data folder instead. The
// window and tavrel-cli share this one rule, so both find the same backups.

#include <filesystem>
#include <string>

namespace tavrel {

// Folder of the running executable (empty path if the platform cannot say).
std::filesystem::path executableFolder();

// Where options.dat and backup/ live for the executable in folder: folder
// itself when it is writable, otherwise the per-user data folder
// ($XDG_DATA_HOME/Tavrel or ~/.local/share/Tavrel; %APPDATA%\Tavrel on
// Windows), created when missing.
std::filesystem::path dataFolderFor(const std::filesystem::path& folder);

// File name of the running executable without its extension ("tavrel-cli").
std::string executableName();

}  // namespace tavrel
