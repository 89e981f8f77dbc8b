/*
 * Tests the cutting of pictures into mosaic tiles and the lock stage built on it. The first group
 * drives cDIBSection::partager directly: planOf builds a MosaicPlan by hand, fillPattern fills the
 * surface, and capturing records each tile in place of encoding it, so every tile can be compared
 * byte for byte with its rectangle of the source. The later groups check tilecount and planmosaic,
 * then run whole locks and unlocks through EngineHarness. Those runs check the page script keys,
 * the tile files under Tavrelfiles, the messages told, and what remains on disk when reading or
 * writing fails.
 */
#include "engine/commands.h"
#include "engine/keys.h"
#include "engine/mosaicstage.h"
#include "engine/pagescript.h"
#include "imaging/jpegfile.h"
#include "platform/failure.h"
#include "support/engineharness.h"
#include "support/pictures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

namespace tavrel {
namespace {

using test::readBytes;

// The bytes of a view, row by row, without padding.
std::string bytesOf(ConstPixelView view)
{
    // Appends exactly width * 3 bytes per row, three bytes a pixel, so any padding at a row's end
    // is left out. Two views with different strides compare equal when their pixels match.
    std::string bytes;
    for (int m = 0; m < view.height(); ++m)
        bytes.append(reinterpret_cast<const char*>(view.row(m)), static_cast<std::size_t>(view.width()) * 3);
    return bytes;
}

// One tile as the writer received it. The file keeps only the filename, so tests compare names
// without the site folder.
struct CapturedTile {
    std::string file;
    int width, height;
    std::string pixels;
};

// A writer that keeps what it was given instead of encoding it.
TileWriter capturing(std::vector<CapturedTile>& tiles)
{
    // The lambda holds tiles by reference, so the vector must outlive every partager call that
    // uses this writer. The quality argument is ignored.
    return [&tiles](ConstPixelView view, const fs::path& file, int) {
        tiles.push_back({file.filename().string(), view.width(), view.height(), bytesOf(view)});
    };
}

// Each byte's value depends on its row and byte offset, so a tile cut from the wrong place or with
// the wrong stride shows different bytes.
void fillPattern(cDIBSection& surface)
{
    const PixelView view = surface.pixels();
    for (int m = 0; m < view.height(); ++m)
        for (int b = 0; b < view.width() * 3; ++b)
            view.at(m, b) = static_cast<std::uint8_t>((m * 13 + b * 5 + m * b) & 0xFF);
}

// Takes the column count from the first row's widths, so every row must list that many. Tiles are
// named r1c1, r1c2 and so on, counting plan rows and columns from 1.
MosaicPlan planOf(std::vector<int> heights, std::vector<std::vector<int>> widths)
{
    MosaicPlan plan;
    plan.rows = static_cast<int>(heights.size());
    plan.cols = static_cast<int>(widths[0].size());
    for (int r = 0; r < plan.rows; ++r) {
        plan.row[r].height = heights[r];
        for (int c = 0; c < plan.cols; ++c) {
            plan.row[r].width[c] = widths[r][c];
            plan.row[r].name[c] = "r" + std::to_string(r + 1) + "c" + std::to_string(c + 1);
        }
    }
    return plan;
}

// Each case's band heights sum to its picture height, and each row's widths sum to its width. The
// 301-pixel case gives rows of 903 bytes, which are padded in memory.
TEST(Partager, TilesHoldExactlyTheirRectangles)
{
    struct Case {
        const char* what;
        int width, height;
        MosaicPlan plan;
    };
    const Case cases[] = {
        {"1 x 1", 37, 21, planOf({21}, {{37}})},
        {"2 x 2, bands 90 and 110", 300, 200, planOf({90, 110}, {{150, 150}, {150, 150}})},
        {"rows of different widths", 300, 200, planOf({90, 110}, {{140, 160}, {155, 145}})},
        {"width not a multiple of 4 bytes", 301, 7, planOf({3, 4}, {{100, 201}, {1, 300}})},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        cDIBSection surface;
        ASSERT_TRUE(surface.Create(test.width, test.height));
        fillPattern(surface);
        std::vector<CapturedTile> tiles;
        // The capturing writer stores nothing on disk, so "/site" is never written to.
        surface.partager(test.plan, "/site", 80, capturing(tiles));

        // Tiles are expected row by row from plan row 1, and left to right within a row.
        ASSERT_EQ(tiles.size(), static_cast<std::size_t>(test.plan.rows * test.plan.cols));
        std::size_t i = 0;
        int y = 0;  // plan row 1 is the bottom band
        for (int r = 0; r < test.plan.rows; ++r) {
            int x = 0;
            for (int c = 0; c < test.plan.cols; ++c, ++i) {
                const int w = test.plan.row[r].width[c], h = test.plan.row[r].height;
                EXPECT_EQ(tiles[i].file, test.plan.row[r].name[c] + ".jpg");
                EXPECT_EQ(tiles[i].width, w);
                EXPECT_EQ(tiles[i].height, h);
                // The expected bytes are taken from the same surface at offset (x, y). x runs
                // across a row's widths, and y grows by each band's height.
                EXPECT_EQ(tiles[i].pixels, bytesOf(surface.pixels().sub(x, y, w, h))) << tiles[i].file;
                x += w;
            }
            y += test.plan.row[r].height;
        }
    }
}

// Each failing call must throw Failure. Tiles written before the failure stay on disk.
TEST(Partager, AFailureAtTheThirdTileLeavesTwoAndReachesTheCaller)
{
    test::ScratchFolder site;
    fs::create_directories(site / "Tavrelfiles");
    cDIBSection surface;
    ASSERT_TRUE(surface.Create(300, 200));
    fillPattern(surface);
    int calls = 0;
    const TileWriter failingThird = [&](ConstPixelView view, const fs::path& file, int quality) {
        // Calls run in tile order, so the third call is r2c1, the first tile of the second band.
        if (++calls == 3)
            throw Failure(Message::verbatim("cannot write " + file.string() + ": No space left on device"));
        WriteJpegPixels(view, file, quality);
    };
    EXPECT_THROW(surface.partager(planOf({90, 110}, {{150, 150}, {150, 150}}), site.path(), 80, failingThird), Failure);
    // Only the first band's two tiles were written before the throw.
    EXPECT_EQ(test::filesBelow(site / "Tavrelfiles"), (std::vector<std::string>{"r1c1.jpg", "r1c2.jpg"}));

    // The same with the encoder's own two threads: a folder where the third
    // tile should go stops the cutting there.
    fs::remove_all(site / "Tavrelfiles");
    fs::create_directories(site / "Tavrelfiles" / "r2c1.jpg");
    // No writer is given here, so the default one encodes the tiles.
    EXPECT_THROW(surface.partager(planOf({90, 110}, {{150, 150}, {150, 150}}), site.path(), 80), Failure);
    // The tiles before the blocking folder exist, and nothing after it was written.
    EXPECT_EQ(test::filesBelow(site / "Tavrelfiles"), (std::vector<std::string>{"r1c1.jpg", "r1c2.jpg"}));
    EXPECT_TRUE(fs::is_directory(site / "Tavrelfiles" / "r2c1.jpg"));

    // A plan that does not fit the picture is an error, never a read past it.
    EXPECT_THROW(surface.partager(planOf({100, 110}, {{150, 150}, {150, 150}}), site.path(), 80,
                                  [](ConstPixelView, const fs::path&, int) {}),
                 Failure);
}

// A batch gives a band's memory back as soon as its tiles are stored: each
// band is told in order, and what goes back never reaches a later tile.
TEST(Partager, TellsEachBandStoredAndGivingItBackSparesTheRest)
{
    // The bands are 90, 60, 30 and 20 rows high, 200 in all. Each row splits 300 pixels
    // differently.
    const MosaicPlan plan = planOf({90, 60, 30, 20}, {{150, 150}, {100, 200}, {120, 180}, {290, 10}});
    test::ScratchFolder kept, givenBack;
    std::vector<std::int32_t> told;
    for (const auto* site : {&kept, &givenBack}) {
        fs::create_directories(*site / "Tavrelfiles");
        cDIBSection surface;
        ASSERT_TRUE(surface.Create(300, 200));
        fillPattern(surface);
        BandsStored stored;
        if (site == &givenBack) {
            // Only the givenBack run frees memory, so the kept run is the reference for identical
            // output.
            stored = [&](std::int32_t memoryRows) {
                told.push_back(memoryRows);
                surface.GiveBackRowsBelow(memoryRows);
            };
        }
        // The two empty arguments leave the writer and the one after it at their defaults.
        surface.partager(plan, site->path(), 80, {}, {}, stored);
    }
    // The values are running totals of band heights: 90, 90 + 60 = 150, then 180 and 200.
    EXPECT_EQ(told, (std::vector<std::int32_t>{90, 150, 180, 200}));
    const auto files = test::filesBelow(kept / "Tavrelfiles");
    ASSERT_EQ(files.size(), 8u);
    // The same names and the same encoded bytes prove that freed rows were never read for a later
    // tile.
    EXPECT_EQ(test::filesBelow(givenBack / "Tavrelfiles"), files);
    for (const auto& file : files)
        EXPECT_EQ(test::readBytes(givenBack / "Tavrelfiles" / file), test::readBytes(kept / "Tavrelfiles" / file))
            << file;
}

// Each case pairs a ratio with the tile count it must give: 1 up to a ratio of 1, 2 up to 2, and 4
// above. Negative and NaN ratios give 1, and infinity gives 4. For example, 199/199 = 1 gives 1,
// 200/199 gives 2, 398/199 = 2 gives 2, and 399/199 gives 4.
TEST(MosaicStage, TileCount)
{
    const std::pair<double, int> cases[] = {
        {0.5, 1},  {1.0, 1},          {199.0 / 199, 1}, {200.0 / 199, 2},
        {2.0, 2},  {398.0 / 199, 2},  {399.0 / 199, 4}, {2.01, 4},
        {3.0, 4},  {4.0, 4},          {10.0, 4},        {std::numeric_limits<double>::infinity(), 4},
        {-3.0, 1}, {std::nan(""), 1},
    };
    for (const auto& [ratio, count] : cases)
        EXPECT_EQ(tilecount(ratio), count) << ratio;
}

TEST(MosaicStage, PlansCoverThePictureAndNameTilesAsThePageShowsThem)
{
    // planmosaic and tileName both take this key, so the names expected here match those of the
    // page.
    const std::string key = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ#$";
    RandomGenerator random(11);
    const int sizes[][2] = {{1000, 1000}, {200, 199}, {8000, 6000}, {40000, 3}, {7, 4000}, {4, 4}};
    for (const auto& [width, height] : sizes) {
        for (const int rows : {1, 2, 4}) {
            for (const int cols : {1, 2, 4}) {
                // A grid with more columns than pixels, or more rows than lines, is skipped, since
                // every tile must be at least one pixel each way.
                if (cols > width || rows > height)
                    continue;
                SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height) + " in " + std::to_string(rows)
                             + " x " + std::to_string(cols));
                // One generator is shared by every call, so each plan draws fresh random values.
                // The checks hold for any draw.
                const MosaicPlan plan = planmosaic(width, height, cols, rows, key, random);
                int heights = 0;
                for (int r = 0; r < rows; ++r) {
                    EXPECT_GE(plan.row[r].height, 1);
                    heights += plan.row[r].height;
                    int widths = 0;
                    for (int c = 0; c < cols; ++c) {
                        EXPECT_GE(plan.row[r].width[c], 1);
                        widths += plan.row[r].width[c];
                        // Plan row r (from the bottom) is table row rows - r from the top.
                        EXPECT_EQ(plan.row[r].name[c], tileName(key, rows, cols, rows - r, c + 1));
                    }
                    EXPECT_EQ(widths, width);
                }
                EXPECT_EQ(heights, height);
            }
        }
    }
    // A band is H / rows give or take H / 20.
    const MosaicPlan plan = planmosaic(1000, 1000, 4, 4, key, random);
    // Only the bottom three bands are checked. For 1000 / 4 = 250 with a tolerance of 1000 / 20 =
    // 50, each must lie in 200..300.
    for (int r = 0; r < 3; ++r)
        EXPECT_NEAR(plan.row[r].height, 250, 50);
}

// rows and cols are the grid the lock is expected to write to the page script keys.
struct StageCase {
    const char* what;
    int width, height;
    std::int16_t tileSize;
    int rows, cols;
};

TEST(MosaicStage, TheLockCutsLargePicturesOnly)
{
    // 400 x 150 at tile size 199 has ratios of about 2.01 across and 0.75 down, giving 1 x 4. The
    // 40000-pixel width is out of the range of 16-bit positions.
    const StageCase cases[] = {
        {"as large as the tile", 199, 199, 199, 1, 1},
        {"one pixel wider", 200, 199, 199, 1, 2},
        {"ratio 2.01 gives 4", 400, 150, 199, 1, 4},
        {"reinforced", 1000, 1000, 100, 4, 4},
        {"tile size 0 from a hand-edited file", 3, 2, 0, 2, 2},
        {"negative tile size", 50, 30, -5, 1, 1},
        {"one pixel wide", 1, 900, 0, 4, 1},
        {"wider than 16-bit positions reach", 40000, 8, 199, 1, 4},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        test::EngineHarness h;
        h.useMosaic(test.tileSize);
        const QImage source = test::testPicture(test.width, test.height);
        test::writeJpeg(source, h.site / "photo.jpg");
        const std::string picture = readBytes(h.site / "photo.jpg");
        ASSERT_TRUE(h.lock("photo.jpg"));
        EXPECT_TRUE(h.messages.texts.empty());

        // The tile key is stored scrambled. Decrypting it with the scramble key gives the key that
        // tile names are derived from.
        const auto keys = std::get<PageScriptKeys>(readPageScriptKeys(readBytes(h.site / "photo.jpg.JS")));
        EXPECT_EQ(keys.rows, test.rows);
        EXPECT_EQ(keys.cols, test.cols);
        const std::string tileKey = decrypt(keys.scrambleKey, keys.scrambledTileKey);
        int widthOfTopRow = 0, heightOfFirstColumn = 0;
        // Tile rows are counted here from the top, as tileName numbers them. Summing the top row's
        // widths and the first column's heights must give back the picture's size.
        for (int r = 1; r <= test.rows; ++r) {
            for (int c = 1; c <= test.cols; ++c) {
                const auto tile = h.site / "Tavrelfiles" / (tileName(tileKey, test.rows, test.cols, r, c) + ".jpg");
                ASSERT_TRUE(fs::exists(tile)) << "row " << r << " column " << c;
                const QImage decoded = test::readPicture(tile);
                if (r == 1)
                    widthOfTopRow += decoded.width();
                if (c == 1)
                    heightOfFirstColumn += decoded.height();
            }
        }
        EXPECT_EQ(widthOfTopRow, test.width);
        EXPECT_EQ(heightOfFirstColumn, test.height);
        // The one file beyond the tiles is index.htm, which is also the only file left after
        // unlocking.
        EXPECT_EQ(test::filesBelow(h.site / "Tavrelfiles").size(), static_cast<std::size_t>(test.rows * test.cols + 1));
        // A single tile at a positive tile size keeps the original JPEG bytes unchanged, not a
        // re-encoding.
        if (test.rows * test.cols == 1 && test.tileSize > 0) {
            EXPECT_EQ(readBytes(h.site / "Tavrelfiles" / (tileKey + ".jpg")), picture) << "stored whole";
        }

        // Unlocking must restore the exact original bytes and remove every tile.
        ASSERT_TRUE(h.unlock("photo.jpg"));
        EXPECT_EQ(readBytes(h.site / "photo.jpg"), picture);
        EXPECT_EQ(test::filesBelow(h.site / "Tavrelfiles"), std::vector<std::string>{"index.htm"});
    }
}

TEST(MosaicStage, UnreadablePicturesAreStoredWholeAfterTheReadersMessage)
{
    for (const bool mosaic : {false, true}) {
        SCOPED_TRACE(mosaic ? "mosaic on" : "mosaic off");
        test::EngineHarness h;
        h.options.MosaicEnabled = mosaic ? -1 : 0;
        h.options.TileWidth = h.options.TileHeight = 100;
        test::writeBytes(h.site / "notes.jpg", "not a picture at all");
        test::writeJpeg(test::testPicture(300, 300), h.site / "cut.jpg");
        std::string truncated = readBytes(h.site / "cut.jpg");
        // Keeping two thirds of the file cuts the image data short while leaving the start of the
        // file intact.
        truncated.resize(truncated.size() * 2 / 3);
        test::writeBytes(h.site / "cut.jpg", truncated);
        test::writeGif(test::testPicture(300, 300), h.site / "big.gif");

        // The GIF is readable, so it is stored whole without a reader message. The JPEGs each add
        // two messages.
        for (const char* name : {"notes.jpg", "cut.jpg", "big.gif"}) {
            const std::string bytes = readBytes(h.site / name);
            ASSERT_TRUE(h.lock(name)) << name;
            const auto keys =
                std::get<PageScriptKeys>(readPageScriptKeys(readBytes(h.site / (std::string(name) + ".JS"))));
            EXPECT_EQ(keys.rows * keys.cols, 1) << name;
            // The last four characters, ".jpg" or ".gif", are the tile's extension.
            const std::string extension = std::string(name).substr(std::string(name).size() - 4);
            EXPECT_EQ(
                readBytes(h.site / "Tavrelfiles" / (decrypt(keys.scrambleKey, keys.scrambledTileKey) + extension)),
                bytes)
                << name;
        }
        // Each reader's message is followed by what became of the picture.
        EXPECT_EQ(h.messages.texts, (std::vector<std::string>{"Failed to read JPG " + (h.site / "notes.jpg").string(),
                                                              "notes.jpg is locked, stored whole in one tile",
                                                              "Cannot read Image Data from file.",
                                                              "cut.jpg is locked, stored whole in one tile"}));
        h.messages.texts.clear();
        ASSERT_TRUE(h.lock("notes.jpg"));  // locked again, from its backup
        ASSERT_EQ(h.messages.texts.size(), 2u);
        // rfind from position 0 returning 0 checks that the message starts with this text.
        EXPECT_EQ(h.messages.texts[0].rfind("Failed to read JPG ", 0), 0u) << h.messages.texts[0];
        EXPECT_EQ(h.messages.texts[1], "notes.jpg is locked, stored whole in one tile");
    }
}

// In a group the pictures stored whole are checked ahead, while the one
// before is stored: each check's message is still told in its picture's
// turn, and only the unreadable ones are told as stored whole.
TEST(MosaicStage, InAGroupEachUnreadablePictureIsToldInItsTurn)
{
    // With the mosaic off, every picture in the group is stored whole.
    test::EngineHarness h;
    h.options.MosaicEnabled = 0;
    std::map<std::string, std::string> originals;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"})
        test::writeJpeg(test::testPicture(120, 90), h.site / name);
    std::string truncated = readBytes(h.site / "b.jpg");
    truncated.resize(truncated.size() * 2 / 3);
    test::writeBytes(h.site / "b.jpg", truncated);
    test::writeBytes(h.site / "d.jpg", "not a picture at all");
    std::string markers = readBytes(h.site / "e.jpg");
    // Overwrites 200 bytes from the middle of e.jpg with 0xFF, so its image data can no longer be
    // read.
    for (std::size_t i = markers.size() / 2; i < markers.size() / 2 + 200; ++i)
        markers[i] = static_cast<char>(0xFF);
    test::writeBytes(h.site / "e.jpg", markers);
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"})
        originals[name] = readBytes(h.site / name);

    // The lock is run on the whole site, and an empty result is required.
    ASSERT_TRUE(runCommand(Command::Lock, siteNodes(h.site, realFileSystem()), h.context()).empty());
    // a.jpg and c.jpg read cleanly and add nothing. The reader messages for b, d and e come first,
    // in that order, followed by the three stored-whole lines in the same order.
    EXPECT_EQ(h.messages.texts,
              (std::vector<std::string>{
                  "Cannot read Image Data from file.", "Failed to read JPG " + (h.site / "d.jpg").string(),
                  "Cannot read Image Data from file.", "b.jpg is locked, stored whole in one tile",
                  "d.jpg is locked, stored whole in one tile", "e.jpg is locked, stored whole in one tile"}));
    // Every picture, readable or not, is stored in its tile with its exact original bytes.
    for (const auto& [name, bytes] : originals) {
        const auto keys = std::get<PageScriptKeys>(readPageScriptKeys(readBytes(h.site / (name + ".JS"))));
        EXPECT_EQ(readBytes(h.site / "Tavrelfiles" / (decrypt(keys.scrambleKey, keys.scrambledTileKey) + ".jpg")),
                  bytes)
            << name;
    }

    // Alone, a picture is both the first of its group, checked while the
    // record is written, and the last, checked through the commit: it is
    // told all the same, before it is said to be stored whole.
    test::writeBytes(h.site / "f.jpg", truncated);
    h.messages.texts.clear();
    // This calls lockpicture directly on the one picture, outside a site-wide command.
    ASSERT_NO_THROW(lockpicture(LockRequest{"f.jpg", false, true}, h.context()));
    EXPECT_EQ(h.messages.texts, (std::vector<std::string>{"Cannot read Image Data from file.",
                                                          "f.jpg is locked, stored whole in one tile"}));
    // After a successful lock the picture itself no longer remains in the site folder.
    EXPECT_FALSE(fs::exists(h.site / "f.jpg"));
}

TEST(MosaicStage, AFailedTileRemovesTheLocksTilesAndLeavesThePictureWhole)
{
    // The harness is seeded with 99, so a generator with the same seed can predict the keys the
    // lock will draw.
    test::EngineHarness h(realFileSystem(), 99);
    h.useMosaic(199, 80);
    test::writeJpeg(test::testPicture(300, 300), h.site / "photo.jpg");
    const std::string picture = readBytes(h.site / "photo.jpg");

    // The keys this lock will draw, and so the third tile it will write: the
    // left tile of the top band (slice 1); the bottom band comes first.
    RandomGenerator preview(99);
    // The draws must follow the lock's own order: ten digits for the scramble key, then sixty-four
    // for the scrambled tile key.
    const std::string scrambleKey = preview.digits(10);
    const std::string tileKey = decrypt(scrambleKey, preview.digits(64));
    // A 300 x 300 picture at tile size 199 is cut into a 2 x 2 grid. Row 1, column 1 is the top
    // left tile.
    const fs::path third = h.site / "Tavrelfiles" / (tileName(tileKey, 2, 2, 1, 1) + ".jpg");
    fs::create_directories(third);  // a folder where the tile should go: writing it fails

    // The lock must throw Failure, and its message must name the path that could not be written.
    try {
        h.lock("photo.jpg");
        ADD_FAILURE() << "the lock went on";
    } catch (const Failure& error) {
        EXPECT_NE(std::string(error.what()).find(third.string()), std::string::npos) << error.what();
    }
    EXPECT_EQ(readBytes(h.site / "photo.jpg"), picture);
    // The two tiles written before the failure are removed, and the picture is left in place.
    EXPECT_EQ(test::filesBelow(h.site), (std::vector<std::string>{"Tavrelfiles/index.htm", "photo.jpg"}));
    EXPECT_TRUE(fs::is_directory(third)) << "a folder is never deleted";
}

}  // namespace
}  // namespace tavrel
