#include "engine/keydraw.h"
#include "engine/keys.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <set>

namespace tavrel {
namespace {

TEST(Decryptsub, EachOperationDigitOnTheDigitRow)
{
    struct Case {
        int c;
        const char* expected;
    };
    const Case cases[] = {
        {1, "9876543210"}, {5, "9876543210"}, {0, "9876543210"},  // reverse
        {2, "9012345678"}, {7, "9012345678"},                     // decrement
        {3, "1234567890"}, {9, "1234567890"},                     // rotate
        {4, "2468024680"}, {8, "2468024680"}, {6, "2468024680"},  // add ahead
    };
    for (const auto& test : cases)
        EXPECT_EQ(decryptsub(test.c, "0123456789"), test.expected) << "operation digit " << test.c;
}

TEST(Decryptsub, ShortKeys)
{
    EXPECT_EQ(decryptsub(2, "0"), "9");
    EXPECT_EQ(decryptsub(4, "7"), "4");    // doubled mod 10
    EXPECT_EQ(decryptsub(4, "37"), "64");  // each doubled
    EXPECT_EQ(decryptsub(3, "5"), "5");
    for (int c = 0; c <= 9; ++c)
        EXPECT_EQ(decryptsub(c, ""), "") << c;
}

TEST(Decrypt, ShortScrambleKeysApplyTheirOwnDigitsInOrder)
{
    const std::string key2 = "0123456789012345678901234567890123456789012345678901234567890123";
    EXPECT_EQ(decrypt("", key2), key2);
    EXPECT_EQ(decrypt("3", key2), decryptsub(3, key2));
    EXPECT_EQ(decrypt("41", key2), decryptsub(1, decryptsub(4, key2)));
    EXPECT_EQ(decrypt("82745", key2), decryptsub(5, decryptsub(4, decryptsub(7, decryptsub(2, decryptsub(8, key2))))));
}

TEST(Decrypt, LongScrambleKeysFirstScrambleTheirOwnHead)
{
    const std::string key2 = "9182736450918273645091827364509182736450918273645091827364509182";
    // Seven digits: d6 d7 act on d1..d5, and the five that come out act on key2.
    EXPECT_EQ(decrypt("1234567", key2), decrypt(decrypt("67", "12345"), key2));
    // Ten digits: d6..d10 act on d1..d5.
    EXPECT_EQ(decrypt("1234509876", key2), decrypt(decrypt("09876", "12345"), key2));
    // Any length keeps the tile key 64 digits, a 1000-digit key included.
    EXPECT_EQ(decrypt(std::string(1000, '7'), key2).size(), 64u);
}

TEST(Slicing, CandidateNamesInOrder)
{
    std::string key;
    for (int i = 0; i < 64; ++i)
        key += static_cast<char>('0' + i % 10);
    const auto names = candidateNames(key);
    ASSERT_EQ(names.size(), 31u);
    EXPECT_EQ(names[0], key);
    EXPECT_EQ(names[1], key.substr(0, 32));
    EXPECT_EQ(names[2], key.substr(32, 32));
    EXPECT_EQ(names[3], key.substr(0, 16));
    EXPECT_EQ(names[7], key.substr(0, 8));
    EXPECT_EQ(names[15], key.substr(0, 4));
    EXPECT_EQ(names[30], key.substr(60, 4));
    // Row 2, column 1 of a 4 x 4 mosaic is slice 5.
    EXPECT_EQ(tileName(key, 4, 4, 2, 1), key.substr(16, 4));
    EXPECT_EQ(tileName(key, 2, 1, 2, 1), key.substr(32, 32));
}

TEST(KeyDraw, DigitsAreUniformAndDifferentForEachClockSeed)
{
    RandomGenerator random(42);
    const std::string digits = random.digits(100000);
    int counts[10] = {};
    for (const char d : digits)
        ++counts[d - '0'];
    for (int d = 0; d < 10; ++d)
        EXPECT_NEAR(counts[d], 10000, 500) << "digit " << d;

    // Two generators seeded in the same instant still draw different keys.
    RandomGenerator first, second;
    first.seedFromTimeOfDay();
    second.seedFromTimeOfDay();
    EXPECT_NE(first.digits(64), second.digits(64));
}

TEST(KeyDraw, ATakenTileNameOfTheSlicingMakesTheTileKeyRedrawn)
{
    // Predict the first draw, then take one of its 4-digit slices.
    RandomGenerator preview(7);
    const std::string scrambleKey = preview.digits(10);
    const std::string firstTileKey = decrypt(scrambleKey, preview.digits(64));
    TakenNames taken;
    taken.add(firstTileKey.substr(8, 4) + ".gif");

    RandomGenerator random(7);
    const auto keys = drawKeys(10, 16, taken, random);
    ASSERT_TRUE(keys);
    EXPECT_EQ(keys->scrambleKey, scrambleKey) << "the scramble key stays";
    EXPECT_NE(keys->tileKey, firstTileKey);
    EXPECT_EQ(keys->tileKey, decrypt(keys->scrambleKey, keys->scrambledTileKey));
    for (const auto& name : slices(keys->tileKey, 16))
        EXPECT_NE(name, firstTileKey.substr(8, 4));

    // A name of another slicing has another length and is no obstacle.
    RandomGenerator again(7);
    EXPECT_EQ(drawKeys(10, 4, taken, again)->tileKey, firstTileKey);

    EXPECT_TRUE(isTileFileOf("1234.jpg", "1234"));
    EXPECT_TRUE(isTileFileOf("1234", "1234"));
    EXPECT_FALSE(isTileFileOf("12345.jpg", "1234"));
}

TEST(KeyDraw, AcceptanceNeedsFreeAndDistinctNamesOfTheSlicing)
{
    const std::string distinct = "0001000200030004000500060007000800090010001100120013001400150016";
    // Slices 1 and 3 of 4 digits are both "0001"; the 8-digit slices differ.
    const std::string twice = "0001000200010004000500060007000800090010001100120013001400150016";
    TakenNames taken;
    taken.add("00050006.jpg");
    struct Case {
        const std::string& key;
        std::size_t tiles;
        const TakenNames& taken;
        bool accepted;
    } const cases[] = {
        {distinct, 16, TakenNames(), true}, {twice, 16, TakenNames(), false}, {twice, 8, TakenNames(), true},
        {distinct, 8, taken, false},        {distinct, 16, taken, true},      {distinct, 1, taken, true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.key + " in " + std::to_string(test.tiles) + " tiles");
        EXPECT_EQ(acceptableTileKey(test.key, test.tiles, test.taken), test.accepted);
    }
    TakenNames whole;
    whole.add(distinct + ".jpg");
    EXPECT_FALSE(acceptableTileKey(distinct, 16, whole)) << "the whole key is the fallback of a cut picture";
}

TEST(KeyDraw, AFolderWithoutRoomForTheSlicingEndsTheDraw)
{
    TakenNames crowded;
    for (int n = 0; n < 9990; ++n) {
        std::string name = std::to_string(n);
        crowded.add(std::string(4 - name.size(), '0') + name + ".jpg");
    }
    RandomGenerator random(5);
    EXPECT_FALSE(drawKeys(10, 16, crowded, random)) << "10 free names cannot hold 16 tiles";
    EXPECT_TRUE(drawKeys(10, 8, crowded, random)) << "8-digit names are all free";

    // Room for the tiles in name count, but hardly ever in a draw: bounded.
    TakenNames nearlyFull;
    for (int n = 0; n < 9000; ++n) {
        std::string name = std::to_string(n);
        nearlyFull.add(std::string(4 - name.size(), '0') + name + ".jpg");
    }
    EXPECT_FALSE(drawKeys(10, 16, nearlyFull, random));

    // Beside 400 pictures of 16 tiles (6400 of the 4-digit names taken) a
    // draw of 16 free names is hopeless: the draw gives up before drawing
    // any tile key, so the generator has given the scramble key only.
    TakenNames crowdedBy400;
    for (int n = 0; n < 6400; ++n) {
        std::string name = std::to_string(n * 10000 / 6400);
        crowdedBy400.add(std::string(4 - name.size(), '0') + name + ".jpg");
    }
    RandomGenerator drawing(11);
    RandomGenerator scrambleKeyOnly(11);
    scrambleKeyOnly.digits(10);
    EXPECT_FALSE(drawKeys(10, 16, crowdedBy400, drawing));
    EXPECT_EQ(drawing.digits(64), scrambleKeyOnly.digits(64)) << "tile keys were drawn in vain";
    RandomGenerator coarser(11);
    EXPECT_TRUE(drawKeys(10, 8, crowdedBy400, coarser)) << "8-digit names are all free";
    // A quarter of the names taken leaves 16 tiles room: drawn as before.
    TakenNames quarter;
    for (int n = 0; n < 2500; ++n) {
        std::string name = std::to_string(4 * n);
        quarter.add(std::string(4 - name.size(), '0') + name + ".jpg");
    }
    RandomGenerator roomy(13);
    EXPECT_TRUE(drawKeys(10, 16, quarter, roomy));
}

TEST(KeyDraw, KeyLengthBelowOneGivesAnEmptyScrambleKey)
{
    RandomGenerator random(3);
    const auto keys = drawKeys(0, 1, TakenNames(), random);
    ASSERT_TRUE(keys);
    EXPECT_EQ(keys->scrambleKey, "");
    EXPECT_EQ(keys->tileKey, keys->scrambledTileKey);
    EXPECT_EQ(drawKeys(-5, 1, TakenNames(), random)->scrambleKey, "");
}

TEST(Keys, ALongScrambleKeyIsReducedInLinearMemory)
{
    // A million digits: the recursion of the page script's decrypt, computed
    // in one pass. Blocks of "00000" reverse, so each level reverses the
    // next; the result must equal the short equivalent.
    const std::string key2 = "0123456789012345678901234567890123456789012345678901234567890123";
    const std::string longKey(1000000, '1');
    EXPECT_EQ(decrypt(longKey, key2), decrypt("11111", key2));
    EXPECT_EQ(decrypt("1234567", key2), decrypt(decrypt("67", "12345"), key2));
    EXPECT_EQ(decrypt("12345678901", key2), decrypt(decrypt(decrypt("1", "67890"), "12345"), key2));
}

}  // namespace
}  // namespace tavrel
