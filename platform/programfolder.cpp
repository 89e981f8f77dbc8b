#include "platform/programfolder.h"

#include <system_error>

#ifdef _WIN32
#include <windows.h>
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

} // namespace

std::filesystem::path executableFolder()
{
    return executablePath().parent_path();
}

std::string executableName()
{
    return executablePath().stem().string();
}

} // namespace tavrel
