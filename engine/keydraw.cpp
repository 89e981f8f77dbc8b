#include "engine/keydraw.h"

#include "engine/keys.h"

#include <algorithm>
#include <cmath>

namespace tavrel {

namespace {

// Every draw is cheap; this many end in a few milliseconds, and a folder
// where that many miss has no room worth waiting for.
constexpr int drawsAllowed = 20000;
// The expected number of acceptable keys among drawsAllowed draws below
// which drawing is not worth its cost.
constexpr double hopelessDraws = 0.01;

std::string stemOf(const std::string& fileName)
{
    return fileName.substr(0, fileName.find('.'));
}

}  // namespace

TakenNames TakenNames::of(FileSystem& files, const fs::path& folder)
{
    TakenNames taken;
    if (!files.isDirectory(folder))
        return taken;
    for (const auto& name : files.listFiles(folder))
        taken.add(name);
    return taken;
}

void TakenNames::add(const std::string& fileName)
{
    names_.insert(stemOf(fileName));
}

void TakenNames::remove(const std::string& fileName)
{
    const auto at = names_.find(stemOf(fileName));
    if (at != names_.end())
        names_.erase(at);
}

std::size_t TakenNames::countOfLength(std::size_t length) const
{
    std::size_t count = 0;
    for (const auto& name : names_) {
        if (name.size() == length && isDigits(name))
            ++count;
    }
    return count;
}

bool isTileFileOf(const std::string& file, const std::string& name)
{
    return file == name
           || (file.size() > name.size() && file.compare(0, name.size(), name) == 0 && file[name.size()] == '.');
}

bool acceptableTileKey(const std::string& tileKey, std::size_t tiles, const TakenNames& taken)
{
    if (taken.contains(tileKey))
        return false;
    if (tiles <= 1)
        return true;
    auto names = slices(tileKey, tiles);
    for (const auto& name : names) {
        if (taken.contains(name))
            return false;
    }
    std::sort(names.begin(), names.end());
    return std::adjacent_find(names.begin(), names.end()) == names.end();
}

std::optional<DrawnKeys> drawKeys(int keyLength, std::size_t tiles, const TakenNames& taken, RandomGenerator& random)
{
    DrawnKeys keys;
    keys.scrambleKey =
        random.digits(keyLength > 0 ? std::min(static_cast<std::size_t>(keyLength), longestDrawnScrambleKey) : 0);
    const std::size_t length = tileKeyLength / std::max<std::size_t>(tiles, 1);
    if (length < 19) {
        const double names = std::pow(10.0, static_cast<double>(length));
        const double free = names - static_cast<double>(taken.countOfLength(length));
        // Too few free names of this length for the tiles: no draw can succeed.
        if (free < static_cast<double>(tiles))
            return std::nullopt;
        // A draw finds its tiles free about (free / names)^tiles of the time.
        // Beside a crowded tile folder (400 pictures of 16 tiles take 64% of
        // the 4-digit names) all the draws allowed would find free names
        // less than once a hundred times: spare the lock their cost and let
        // it take a coarser slicing at once.
        if (tiles > 1 && drawsAllowed * std::pow(free / names, static_cast<double>(tiles)) < hopelessDraws)
            return std::nullopt;
    }
    const std::string operations = scrambleOperations(keys.scrambleKey);
    for (int draw = 0; draw < drawsAllowed; ++draw) {
        keys.scrambledTileKey = random.digits(tileKeyLength);
        keys.tileKey = applyOperations(operations, keys.scrambledTileKey);
        if (acceptableTileKey(keys.tileKey, tiles, taken))
            return keys;
    }
    return std::nullopt;
}

}  // namespace tavrel
