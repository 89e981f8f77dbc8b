// What a browser shows: the protected page rebuilds the picture at the top
// left corner of the page, for any file name.

#include "support/browser.h"
#include "support/engineharness.h"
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

}  // namespace
}  // namespace tavrel
