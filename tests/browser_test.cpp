// What a browser shows: the protected page rebuilds the picture at the top
// left corner of the page, for any file name.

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

TEST(Browser, PhonePhotosAndWideGamutPhotosLookAsOnAPlainPage)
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
        const std::string photo = test::withSegments(
            test::jpegBytes(test::testPicture(test.storedWidth, test.storedHeight), 95), test.segments);
        test::writeBytes(h.site / "photo.jpg", photo);
        // The same picture on a plain page, as a browser shows it.
        test::ScratchFolder plain;
        test::writeBytes(plain / "photo.jpg", photo);
        test::writeBytes(plain / "page.htm",
                         "<!DOCTYPE html><html><body style=\"margin:0\"><img src=\"photo.jpg\"></body></html>");
        ASSERT_TRUE(h.lock("photo.jpg"));
        EXPECT_NE(test::readBytes(h.site / "photo.jpg.JS").find("KEY4=4;KEY5=4;"), std::string::npos);

        const QImage expected = test::browserScreenshot(plain / "page.htm", 520, 400).copy(0, 0, 420, 300);
        const QImage shot = test::browserScreenshot(h.site / "photo.jpg.htm", 520, 400);
        EXPECT_GE(test::psnr(expected, shot), 32.0);
        EXPECT_EQ(shot.pixel(440, 10), qRgb(255, 255, 255)) << "the picture is 420 pixels wide, as shown";
        EXPECT_EQ(shot.pixel(10, 320), qRgb(255, 255, 255)) << "and 300 high";
    }
}

}  // namespace
}  // namespace tavrel
