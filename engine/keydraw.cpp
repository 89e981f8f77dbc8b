#include "engine/keydraw.h"

#include "engine/keys.h"

#include <algorithm>

namespace tavrel {

bool isTileFileOf(const std::string& file, const std::string& name)
{
    return file == name
           || (file.size() > name.size() && file.compare(0, name.size(), name) == 0 && file[name.size()] == '.');
}

DrawnKeys drawKeys(int keyLength, const fs::path& tileFolder, FileSystem& files, RandomGenerator& random)
{
    DrawnKeys keys;
    keys.scrambleKey = random.digits(keyLength > 0 ? static_cast<std::size_t>(keyLength) : 0);
    const auto taken = files.listFiles(tileFolder);
    for (;;) {
        keys.scrambledTileKey = random.digits(tileKeyLength);
        keys.tileKey = decrypt(keys.scrambleKey, keys.scrambledTileKey);
        const auto names = candidateNames(keys.tileKey);
        if (std::none_of(names.begin(), names.end(), [&](const std::string& name) {
                return std::any_of(taken.begin(), taken.end(),
                                   [&](const std::string& file) { return isTileFileOf(file, name); });
            }))
            return keys;
    }
}

}  // namespace tavrel
