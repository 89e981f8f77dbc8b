#pragma once
// Drawing a lock's keys: the scramble key, then scrambled tile keys until the
// tile key they give names tiles that are free in the tile folder and
// distinct among themselves.

#include "platform/filesystem.h"
#include "platform/randomgenerator.h"

#include <optional>
#include <string>
#include <unordered_set>

namespace tavrel {

struct DrawnKeys {
    std::string scrambleKey;       // KEY1
    std::string scrambledTileKey;  // KEY2, 64 digits
    std::string tileKey;           // KEY3 = decrypt(KEY1, KEY2)
};

// The names taken in a tile folder: for every file "name" or "name.ext",
// the part before its first dot. A tile name is free when it is not here.
class TakenNames {
public:
    TakenNames() = default;
    // The names of the files of folder (none when it is missing).
    static TakenNames of(FileSystem& files, const fs::path& folder);
    void add(const std::string& fileName);
    void remove(const std::string& fileName);
    bool contains(const std::string& tileName) const { return names_.count(tileName) != 0; }
    // How many taken names have this many characters.
    std::size_t countOfLength(std::size_t length) const;

private:
    std::unordered_multiset<std::string> names_;
};

// True when file is name itself or name with any extension ("name.*").
bool isTileFileOf(const std::string& file, const std::string& name);

// Whether tileKey may name a picture cut into tiles pieces (1, 2, 4, 8 or
// 16): its slices of that slicing are free and all differ, and so is the
// whole key, which a picture falls back to when it cannot be cut after all.
bool acceptableTileKey(const std::string& tileKey, std::size_t tiles, const TakenNames& taken);

// Draws keyLength digits of scramble key (none when keyLength < 1, at most
// longestDrawnScrambleKey), then
// scrambled tile keys until the tile key is acceptable for tiles pieces.
// Gives up (nothing) after a bounded number of draws, or at once when the
// folder has too few free names of that length.
std::optional<DrawnKeys> drawKeys(int keyLength, std::size_t tiles, const TakenNames& taken, RandomGenerator& random);

}  // namespace tavrel
