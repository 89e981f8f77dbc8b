// What a browser shows: the protected page rebuilds the picture at the top
// left corner of the page, for any file name; and photos (turned by their
// orientation, in wide-gamut colours, with transparency) look on it as on a
// plain page, in Chromium and in Firefox.

#include "support/browser.h"
#include "support/engineharness.h"
#include "support/photos.h"
#include "support/pictures.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

TEST(Browser, ProtectedPageShowsTheLockedPicture)
{
    struct Case {
        std::string name;
        int tolerance;  // a GIF shows exactly; a JPEG as the browser's decoder sees it
    };
    const Case cases[] = {
        {"logo.gif", 0},
        {"photo.jpg", 8},
        {"my photo #1 100% ?&.gif", 0},
        {"say \"hi\" it's <b> \xC3\xA9t\xC3\xA9.jpg", 8},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        test::EngineHarness h;
        const auto picturePath = h.site / test.name;
        const QImage source = test::testPicture(160, 100);
        if (test.name.ends_with(".gif"))
            test::writeGif(source, picturePath);
        else
            test::writeJpeg(source, picturePath, 95);
        const QImage expected = test::readPicture(picturePath);
        ASSERT_TRUE(h.lock(test.name));

        const QImage shot = test::browserScreenshot(h.site / (test.name + ".htm"), 320, 240);
        EXPECT_LE(test::largestDifference(shot, expected), test.tolerance);
        EXPECT_LE(test::meanDifference(shot, expected), test.tolerance / 4.0);
        // Right of and below the picture the page is white.
        EXPECT_EQ(shot.pixel(300, 50), qRgb(255, 255, 255));
        EXPECT_EQ(shot.pixel(50, 200), qRgb(255, 255, 255));
    }
}

TEST(Browser, MosaicIsRebuiltWithoutGapOrShift)
{
    struct Case {
        const char* what;
        int width, height;
        std::int16_t tileSize;
        int rows, cols;
    };
    const Case cases[] = {
        {"4 x 4", 420, 300, 100, 4, 4},
        {"2 x 1", 210, 150, 199, 1, 2},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        test::EngineHarness h;
        h.useMosaic(test.tileSize, 95);
        test::writeJpeg(test::testPicture(test.width, test.height), h.site / "photo.jpg", 95);
        const QImage expected = test::readPicture(h.site / "photo.jpg");
        ASSERT_TRUE(h.lock("photo.jpg"));
        const std::string script = test::readBytes(h.site / "photo.jpg.JS");
        ASSERT_NE(script.find("KEY4=" + std::to_string(test.rows) + ";KEY5=" + std::to_string(test.cols) + ";"),
                  std::string::npos);

        const QImage shot = test::browserScreenshot(h.site / "photo.jpg.htm", test.width + 100, test.height + 100);
        EXPECT_LE(test::meanDifference(shot, expected), 3.0);
        EXPECT_LE(test::worstLineDifference(shot, expected), 12.0);
        EXPECT_EQ(shot.pixel(test.width + 20, 10), qRgb(255, 255, 255));
        EXPECT_EQ(shot.pixel(10, test.height + 20), qRgb(255, 255, 255));
    }
}

// The photo pages, in each browser.
class PhotoPages : public testing::TestWithParam<test::Browser> {};

TEST_P(PhotoPages, PhonePhotosAndWideGamutPhotosLookAsOnAPlainPage)
{
    struct Case {
        const char* what;
        int storedWidth, storedHeight;
        std::string segments;  // put into the JPEG after its JFIF marker
    };
    const Case cases[] = {
        {"orientation 6", 300, 420, test::exifSegment(6, true)},
        {"Display P3 profile", 420, 300, test::iccSegments(test::displayP3Profile(), 1)},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        test::EngineHarness h;
        h.useMosaic(100, 95);
        const std::string stored = test::jpegBytes(test::testPicture(test.storedWidth, test.storedHeight), 95);
        const std::string photo = test::withSegments(stored, test.segments);
        test::writeBytes(h.site / "photo.jpg", photo);
        // The same picture on a plain page, as the browser shows it; below it
        // the picture without its segments, which must show otherwise, or the
        // comparison could not see what the segments do.
        test::ScratchFolder plain;
        test::writeBytes(plain / "photo.jpg", photo);
        test::writeBytes(plain / "stored.jpg", stored);
        test::writeBytes(plain / "page.htm", "<!DOCTYPE html><html><body style=\"margin:0\">"
                                             "<img src=\"photo.jpg\" style=\"display:block\">"
                                             "<img src=\"stored.jpg\" style=\"display:block\"></body></html>");
        ASSERT_TRUE(h.lock("photo.jpg"));
        EXPECT_NE(test::readBytes(h.site / "photo.jpg.JS").find("KEY4=4;KEY5=4;"), std::string::npos);

        const QImage plainShot = test::browserScreenshot(plain / "page.htm", 520, 760, GetParam());
        const QImage expected = plainShot.copy(0, 0, 420, 300);
        EXPECT_LE(test::psnr(expected, plainShot.copy(0, 300, 420, 300)), 28.0) << "the segments change nothing here";
        const QImage shot = test::browserScreenshot(h.site / "photo.jpg.htm", 520, 400, GetParam());
        EXPECT_GE(test::psnr(expected, shot), 32.0);
        EXPECT_EQ(shot.pixel(440, 10), qRgb(255, 255, 255)) << "the picture is 420 pixels wide, as shown";
        EXPECT_EQ(shot.pixel(10, 320), qRgb(255, 255, 255)) << "and 300 high";
    }
}

TEST_P(PhotoPages, TransparentPicturesCutIntoTilesStayTransparent)
{
    // Shown over a coloured page, the transparent pixels show the page's
    // colour, the half-transparent ones a blend of both.
    const QImage picture = test::translucentPicture(420, 300);
    const QRgb background = qRgb(0x20, 0x80, 0xC0);
    const std::string colour = "#2080C0";
    struct Case {
        std::string name;
        std::string bytes;
        const char* tileExtension;
        double leastPsnr;  // PNG tiles are lossless, WebP tiles at the mosaic quality
    };
    const Case cases[] = {
        {"logo.png", test::pngBytes(picture), ".png", 50},
        {"logo.webp", test::webpBytes(picture, 90), ".webp", 32},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        test::EngineHarness h;
        h.useMosaic(100, 95);
        test::writeBytes(h.site / test.name, test.bytes);
        test::ScratchFolder plain;
        test::writeBytes(plain / test.name, test.bytes);
        test::writeBytes(plain / "page.htm", "<!DOCTYPE html><html><body style=\"margin:0;background:" + colour
                                                 + "\"><img src=\"" + test.name + "\"></body></html>");
        ASSERT_TRUE(h.lock(test.name));
        EXPECT_NE(test::readBytes(h.site / (test.name + ".JS")).find("KEY4=4;KEY5=4;"), std::string::npos);
        int tiles = 0;
        for (const auto& file : test::filesBelow(h.site / "Tavrelfiles"))
            tiles += file.ends_with(test.tileExtension);
        EXPECT_EQ(tiles, 16);
        // The protected page as it is, but over the colour instead of white.
        std::string page = test::readBytes(h.site / (test.name + ".htm"));
        const auto white = page.find("bgcolor=\"#FFFFFF\"");
        ASSERT_NE(white, std::string::npos);
        page.replace(white, 17, "bgcolor=\"" + colour + "\"");
        test::writeBytes(h.site / "over colour.htm", page);

        const QImage expected = test::browserScreenshot(plain / "page.htm", 520, 400, GetParam()).copy(0, 0, 420, 300);
        const QImage shot = test::browserScreenshot(h.site / "over colour.htm", 520, 400, GetParam());
        const QPoint hole(420 * 5 / 8, 300 * 2 / 3);
        EXPECT_EQ(expected.pixel(hole), background) << "the plain page shows its colour through the hole";
        EXPECT_EQ(shot.pixel(hole), background) << "and so does the protected page";
        EXPECT_GE(test::psnr(expected, shot), test.leastPsnr);
        EXPECT_EQ(shot.pixel(440, 10), background);
        EXPECT_EQ(shot.pixel(10, 320), background);
    }
}

INSTANTIATE_TEST_SUITE_P(Browsers, PhotoPages, testing::ValuesIn(test::everyBrowser),
                         [](const auto& instance) { return test::browserName(instance.param); });

}  // namespace
}  // namespace tavrel
