#include "engine/engine.h"

#include <cstdint>
#include <system_error>

namespace tavrel {

namespace {

// The site folder as one absolute, symlink-free path without a trailing
// separator, so that every way of naming a folder gives the same id.
fs::path canonicalFolder(const fs::path& folder)
{
    std::error_code error;
    fs::path path = fs::weakly_canonical(fs::absolute(folder, error), error);
    if (error)
        path = fs::absolute(folder).lexically_normal();
    if (path.filename().empty() && path.has_parent_path() && path != path.root_path())
        path = path.parent_path();
    return path;
}

std::uint64_t fnv1a(std::string_view bytes)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (const char ch : bytes) {
        hash ^= static_cast<unsigned char>(ch);
        hash *= 1099511628211ull;
    }
    return hash;
}

// "<folder name>-<16 hex digits of the folder's full path>": readable for a
// person looking through the backups, distinct for every site folder.
std::string siteId(const fs::path& workingfolder)
{
    const fs::path folder = canonicalFolder(workingfolder);
    std::string readable;
    for (const char ch : folder.filename().string()) {
        const bool plain =
            (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '-' || ch == '_';
        if (readable.size() < 40)
            readable += plain ? ch : '_';
    }
    if (readable.empty())
        readable = "root";
    static constexpr char hex[] = "0123456789abcdef";
    std::uint64_t hash = fnv1a(folder.string());
    std::string digits(16, '0');
    for (int i = 15; i >= 0; --i, hash >>= 4)
        digits[static_cast<std::size_t>(i)] = hex[hash & 15];
    return readable + "-" + digits;
}

}  // namespace

fs::path backupFolder(const fs::path& programFolder)
{
    return programFolder / "backup";
}

fs::path backupPath(const EngineContext& context, const std::string& name)
{
    return backupFolder(context.programFolder) / siteId(context.workingfolder) / name;
}

}  // namespace tavrel
