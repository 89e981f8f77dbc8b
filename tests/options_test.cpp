/*
 * Tests the 24-byte options file and the mapping between stored options and dialog choices.
 * loadOptions, saveOptions, encodeOptions and decodeOptions read and write the file. Two checks
 * are made: bytes they do not interpret must survive saves unchanged, and short or missing files
 * must read as zeros. choiceFromOptions and applyOptionsChoice translate a ProtectionOptions
 * record into an OptionsChoice and back, and quality text parsing and the mosaic settings are
 * checked through them.
 */
#include "options/optionschoice.h"
#include "options/protectionoptions.h"
#include "platform/failure.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

using test::readBytes;
using test::writeBytes;

// Loading a missing file creates it with zero length and returns an all-zero record.
TEST(OptionsFile, MissingFileIsCreatedEmptyAndReadsAsZeros)
{
    test::ScratchFolder folder;
    const auto file = optionsFilePath(folder.path());
    EXPECT_EQ(loadOptions(file, realFileSystem()), ProtectionOptions{});
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(fs::file_size(file), 0u);

    // OK on an all-zero record writes 24 zero bytes.
    saveOptions(ProtectionOptions{}, file, realFileSystem());
    // 24 bytes hold the fields as 16-bit little-endian values. This is consistent with the byte
    // table in the next test.
    EXPECT_EQ(readBytes(file), std::string(24, '\0'));
}

TEST(OptionsFile, FieldsAreLittleEndianInOrder)
{
    ProtectionOptions o;
    o.JpegQuality = 85;
    o.MosaicReinforced = -1;
    o.MosaicEnabled = -1;
    o.TileWidth = 100;
    o.TileHeight = 100;
    o.KeyLength = 1000;
    const auto bytes = encodeOptions(o);
    // The table gives two bytes per field. -1 is stored as 0xFF 0xFF, 100 as 100 0, and KeyLength
    // 1000 = 0x03E8 as 0xE8 0x03 in the last two bytes.
    const unsigned char expected[24] = {85, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 100, 0, 100,  0,
                                        0,  0, 0, 0, 0,    0,    0,    0,    0,   0, 0xE8, 0x03};
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), expected));
    EXPECT_EQ(decodeOptions(std::string(reinterpret_cast<const char*>(expected), 24)), o);
}

TEST(OptionsFile, ShortFileReadsZerosAndIsExtendedOnSave)
{
    test::ScratchFolder folder;
    const auto file = optionsFilePath(folder.path());
    // Three bytes give JpegQuality 0x55 = 85 from bytes 0 and 1, and reserved1 = 1 from byte 2,
    // with its missing high byte read as zero. Every later field reads 0.
    writeBytes(file, std::string("\x55\x00\x01", 3));
    const auto loaded = loadOptions(file, realFileSystem());
    EXPECT_EQ(loaded.JpegQuality, 0x55);
    EXPECT_EQ(loaded.reserved1, 1);
    EXPECT_EQ(loaded.KeyLength, 0);
    saveOptions(loaded, file, realFileSystem());
    EXPECT_EQ(readBytes(file).size(), 24u);
}

// Bytes 2, 14 and 21 and a ten-byte tail are not interpreted by the program, but must still be
// kept.
TEST(OptionsFile, TailAndReservedFieldsSurviveSaves)
{
    test::ScratchFolder folder;
    const auto file = optionsFilePath(folder.path());
    std::string content(24, '\0');
    content[2] = 7;                    // reserved field 1
    content[14] = 9, content[21] = 1;  // reserved fields 8 and 11
    content += "tail bytes";
    writeBytes(file, content);

    auto options = loadOptions(file, realFileSystem());
    options.KeyLength = 50;
    saveOptions(options, file, realFileSystem());
    options.JpegQuality = 60;
    saveOptions(options, file, realFileSystem());

    const std::string saved = readBytes(file);
    // The two saves together must keep the file's full length and leave every reserved byte
    // unchanged.
    EXPECT_EQ(saved.size(), content.size());
    EXPECT_EQ(saved.substr(24), "tail bytes");
    EXPECT_EQ(saved[2], 7);
    EXPECT_EQ(saved[14], 9);
    EXPECT_EQ(saved[21], 1);
    EXPECT_EQ(loadOptions(file, realFileSystem()).KeyLength, 50);
    EXPECT_EQ(loadOptions(file, realFileSystem()).JpegQuality, 60);
}

// A missing folder makes both loading and saving throw Failure, since the file cannot be created.
TEST(OptionsFile, UnwritableProgramFolderIsAnError)
{
    EXPECT_THROW(loadOptions("/nonexistent-folder/options.dat", realFileSystem()), Failure);
    EXPECT_THROW(saveOptions({}, "/nonexistent-folder/options.dat", realFileSystem()), Failure);
}

TEST(OptionsChoice, QualityTextByItsLeadingNumber)
{
    struct Case {
        const char* text;
        int stored;  // starting from 50
    };
    // Accepted texts set the quality from their leading number. Rejected ones leave it at 50.
    // "101", "100.4", "0" and "-20" are rejected. Halves round to even, so "50.5" gives 50 and
    // "51.5" gives 52.
    const Case cases[] = {
        {"100", 100}, {"101", 50},  {"10", 50},      {"0", 50},     {"abc", 50},
        {"", 50},     {"11", 11},   {"85 best", 85}, {"  72", 72},  {"10.4", 10},
        {"50.5", 50}, {"51.5", 52}, {"99.5", 100},   {"100.4", 50}, {"-20", 50},
    };
    // Each case starts from quality 50 so that a rejected text is visible.
    for (const auto& test : cases) {
        ProtectionOptions options;
        options.JpegQuality = 50;
        OptionsChoice choice = choiceFromOptions(options);
        choice.qualityText = test.text;
        applyOptionsChoice(options, choice);
        EXPECT_EQ(options.JpegQuality, test.stored) << '"' << test.text << '"';
    }
}

// Key length button 3 maps to 1000. Turning the mosaic on stores -1 in MosaicEnabled, with tiles
// of 199, or 100 when reinforced.
TEST(OptionsChoice, MosaicAndKeyLength)
{
    ProtectionOptions options;  // all zero, as with no options.dat
    OptionsChoice choice = choiceFromOptions(options);
    EXPECT_EQ(choice.qualityText, "0");
    EXPECT_FALSE(choice.keyLengthButton);
    EXPECT_FALSE(choice.mosaicActivated);
    EXPECT_FALSE(choice.reinforced);

    choice.mosaicActivated = true;
    choice.keyLengthButton = 3;
    applyOptionsChoice(options, choice);
    EXPECT_EQ(options.MosaicEnabled, -1);
    EXPECT_EQ(options.MosaicReinforced, 0);
    EXPECT_EQ(options.TileWidth, 199);
    EXPECT_EQ(options.TileHeight, 199);
    EXPECT_EQ(options.KeyLength, 1000);

    // Reinforcing changes only the tile size. MosaicEnabled stays -1.
    choice.reinforced = true;
    applyOptionsChoice(options, choice);
    EXPECT_EQ(options.TileWidth, 100);
    EXPECT_EQ(options.TileHeight, 100);

    // Off: the tile size stays, the mode choice is still recorded.
    choice.mosaicActivated = false;
    choice.reinforced = false;
    applyOptionsChoice(options, choice);
    EXPECT_EQ(options.MosaicEnabled, 0);
    EXPECT_EQ(options.MosaicReinforced, 0);
    EXPECT_EQ(options.TileWidth, 100);

    // A key length no button offers stays unless one is chosen.
    options.KeyLength = 37;
    choice = choiceFromOptions(options);
    EXPECT_FALSE(choice.keyLengthButton);
    applyOptionsChoice(options, choice);
    EXPECT_EQ(options.KeyLength, 37);
}

}  // namespace
}  // namespace tavrel
