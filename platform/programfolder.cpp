#include "platform/programfolder.h"

#include <cstdlib>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace tavrel {

namespace {

std::filesystem::path executablePath()
{
#ifdef _WIN32
    wchar_t buffer[32768];
    const DWORD length = GetModuleFileNameW(nullptr, buffer, 32768);
    return std::filesystem::path(std::wstring(buffer, length));
#else
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : path;
#endif
}

}  // namespace

std::filesystem::path executableFolder()
{
    return executablePath().parent_path();
}

namespace {

bool writable(const std::filesystem::path& folder)
{
#ifdef _WIN32
    return _waccess(folder.c_str(), 2) == 0;
#else
    return ::access(folder.c_str(), W_OK) == 0;
#endif
}

std::filesystem::path userDataFolder()
{
#ifdef _WIN32
    if (const wchar_t* appData = _wgetenv(L"APPDATA"))
        return std::filesystem::path(appData) / "Tavrel";
#else
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
        return std::filesystem::path(data) / "Tavrel";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "Tavrel";
#endif
    return std::filesystem::temp_directory_path() / "Tavrel";
}

}  // namespace

std::filesystem::path dataFolderFor(const std::filesystem::path& folder)
{
    std::error_code ignored;
    const auto has = [&](const char* name) { return std::filesystem::exists(folder / name, ignored); };
    if (!has(installedMarkerName) && writable(folder)) {
        // Backups and options kept here by an earlier version are used where
        // they are, so that no locked picture's backup is left behind.
        if (has("backup") || has("options.dat"))
            return folder;
        // A build folder is removed by a clean build: never a place for
        // backups.
        if (!has(buildFolderMarkerName))
            return folder;
    }
    const auto data = userDataFolder();
    std::filesystem::create_directories(data, ignored);
    return data;
}

std::string executableName()
{
    return executablePath().stem().string();
}

}  // namespace tavrel
