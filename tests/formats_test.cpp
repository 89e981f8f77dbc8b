// Pictures of today's formats lock and unlock like JPEG and GIF pictures,
// and the private-metadata option keeps location and camera serial out of
// what is published.

#include "engine/engine.h"
#include "engine/keys.h"
#include "engine/pagescript.h"
#include "support/engineharness.h"
#include "support/photos.h"
#include "support/pictures.h"
#include "support/sitestate.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace tavrel {
namespace {

using test::readBytes;
using test::writeBytes;

// Checks that locking and unlocking gives back pictures of several formats byte for byte, and that
// the private-metadata option decides whether a camera serial and GPS bytes reach a whole tile.
// Each case runs in a fresh EngineHarness. The picture is written into the site and locked. The
// keys are read from its page script and decrypted into the tile key, whose slices name the tile
// files under Tavrelfiles. Unlock must then restore the exact bytes and leave only the index page
// beside the picture. encoded and withTransparentCorner build the PNG and alpha inputs.
std::string encoded(const QImage& picture, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, format);
    return bytes.toStdString();
}

QImage withTransparentCorner(QImage picture)
{
    // Converted to ARGB32 first so the cleared pixels keep an alpha of zero: the top-left 20 by 20
    // pixels become fully transparent.
    picture = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x)
            picture.setPixelColor(x, y, QColor(0, 0, 0, 0));
    }
    return picture;
}

TEST(Formats, TodaysPicturesLockAndUnlockByteForByte)
{
    struct Case {
        std::string name;
        std::string bytes;
        std::int16_t tileSize;  // 0: mosaic off
        int tiles;              // expected count of tiles
        const char* extension;  // of the tiles and in the page script
    } const cases[] = {
        {"photo.jpeg", test::jpegBytes(test::testPicture(60, 40)), 0, 1, ".jpg"},
        {"Photo.JPE", test::jpegBytes(test::testPicture(300, 150)), 199, 2, ".jpg"},
        {"alpha.png", encoded(withTransparentCorner(test::testPicture(300, 150)), "PNG"), 199, 2, ".png"},
        {"small.png", encoded(test::testPicture(60, 40), "PNG"), 199, 1, ".png"},
        {"alpha.webp", test::webpBytes(withTransparentCorner(test::testPicture(300, 250)), 80), 199, 4, ".webp"},
        {"new.avif", "....ftypavif-not-decoded-here", 100, 1, ".avif"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        test::EngineHarness h;
        // Only cases with a positive tile size turn the mosaic on; the others expect a single
        // tile.
        if (test.tileSize > 0)
            h.useMosaic(test.tileSize);
        writeBytes(h.site / test.name, test.bytes);
        ASSERT_TRUE(h.lock(test.name));
        // siteProblems is given the picture's expected bytes, and an empty list counts as a sound
        // locked site.
        EXPECT_TRUE(test::siteProblems(h.site, h.program, {{test.name, test.bytes}}).empty());

        // The page script is the picture's name plus .JS; std::get throws if readPageScriptKeys
        // did not return PageScriptKeys, which fails the case.
        const auto keys = std::get<PageScriptKeys>(readPageScriptKeys(readBytes(h.site / (test.name + ".JS"))));
        EXPECT_EQ(keys.tileExtension, test.extension);
        EXPECT_EQ(keys.rows * keys.cols, test.tiles);
        // The decrypted tile key is cut into one slice per tile, each naming a tile file; e.g. the
        // 300 by 250 WebP at tile size 199 expects rows times cols of 4.
        const std::string tileKey = decrypt(keys.scrambleKey, keys.scrambledTileKey);
        for (const auto& slice : slices(tileKey, static_cast<std::size_t>(test.tiles)))
            EXPECT_TRUE(fs::exists(h.site / "Tavrelfiles" / (slice + test.extension))) << slice;
        // With a single tile the whole key names it, and the tile must be the picture's bytes
        // unchanged, even the AVIF bytes that are never decoded.
        if (test.tiles == 1) {
            EXPECT_EQ(readBytes(h.site / "Tavrelfiles" / (tileKey + test.extension)), test.bytes);
        }

        ASSERT_TRUE(h.unlock(test.name));
        EXPECT_EQ(readBytes(h.site / test.name), test.bytes);
        EXPECT_EQ(test::filesBelow(h.site), test::sorted({"Tavrelfiles/index.htm", test.name}));
    }
}

TEST(Formats, PrivateMetadataIsLeftOutOfAWholeTileOnlyWhenAsked)
{
    const std::string photo =
        test::withSegments(test::jpegBytes(test::testPicture(60, 40)), test::exifSegment(1, true));
    ASSERT_NE(photo.find(test::cameraSerial), std::string::npos);
    for (const bool removed : {false, true}) {
        SCOPED_TRACE(removed ? "removed" : "kept");
        test::EngineHarness h;
        // Zero leaves the option off; optionTrue turns it on.
        h.options.PrivateMetadataRemoved = removed ? optionTrue : 0;
        writeBytes(h.site / "phone.jpg", photo);
        ASSERT_TRUE(h.lock("phone.jpg"));
        const auto keys = std::get<PageScriptKeys>(readPageScriptKeys(readBytes(h.site / "phone.jpg.JS")));
        const std::string tile =
            readBytes(h.site / "Tavrelfiles" / (decrypt(keys.scrambleKey, keys.scrambledTileKey) + ".jpg"));
        // The serial and the GPS latitude bytes reach the single tile exactly when the option is
        // off.
        EXPECT_EQ(tile.find(test::cameraSerial) != std::string::npos, !removed);
        EXPECT_EQ(tile.find(test::gpsLatitudeBytes()) != std::string::npos, !removed);
        if (removed) {
            // Leaving metadata out must not visibly change the pixels: the PSNR between the shown
            // pictures must stay above 90.
            EXPECT_GT(test::psnr(test::shownPicture(photo), test::shownPicture(tile)), 90) << "the pixels stay";
        }
        // The backup keeps the original with its metadata, which is what lets unlock give back the
        // exact bytes.
        EXPECT_EQ(readBytes(backupPath(h.context(), "phone.jpg")), photo) << "the backup is the picture itself";
        ASSERT_TRUE(h.unlock("phone.jpg"));
        EXPECT_EQ(readBytes(h.site / "phone.jpg"), photo);
    }
}

}  // namespace
}  // namespace tavrel
