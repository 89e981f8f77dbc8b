#pragma once
// Drawing a lock's keys: the scramble key, then scrambled tile keys until
// the tile key they give has all 31 candidate names free in the tile folder.

#include "platform/filesystem.h"
#include "platform/randomgenerator.h"

#include <string>

namespace tavrel {

struct DrawnKeys {
    std::string scrambleKey;       // KEY1
    std::string scrambledTileKey;  // KEY2, 64 digits
    std::string tileKey;           // KEY3 = decrypt(KEY1, KEY2)
};

// True when file is name itself or name with any extension ("name.*").
bool isTileFileOf(const std::string& file, const std::string& name);

// Draws keyLength digits of scramble key (none when keyLength < 1), then
// redraws the scrambled tile key until no candidate name of the tile key is
// taken in tileFolder.
DrawnKeys drawKeys(int keyLength, const fs::path& tileFolder, FileSystem& files, RandomGenerator& random);

}  // namespace tavrel
