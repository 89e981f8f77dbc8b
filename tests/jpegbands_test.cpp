// The band decoder of a batch's next picture gives the very pixels of the
// usual decoder, writes no row before it has asked for it, and gives up on
// anything the usual decoder would have to complain about.

#include "imaging/jpegbands.h"
#include "imaging/jpegcodec.h"
#include "support/pictures.h"
#include "support/scratch.h"

#include <QImage>
#include <QImageWriter>

#include <gtest/gtest.h>

#include <vector>

namespace tavrel {
namespace {

// A decode target: rows of stride bytes in one vector, seen through PixelView.
struct Decoded {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::size_t stride = 0;
    std::vector<std::uint8_t> pixels;
    PixelView view() { return PixelView(pixels.data(), width, height, stride); }
};

Decoded blank(std::int32_t width, std::int32_t height)
{
    // Three bytes per pixel, rounded up to a multiple of four: width 333 gives 999 bytes and a
    // stride of 1000.
    Decoded decoded{width, height, (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3}, {}};
    // Filling with 0xab lets the band test spot any row written too early.
    decoded.pixels.assign(decoded.stride * static_cast<std::size_t>(height), 0xab);
    return decoded;
}

std::string jpegOf(const QImage& picture, bool progressive)
{
    test::ScratchFolder folder;
    const auto path = folder.path() / "picture.jpg";
    QImageWriter writer(QString::fromStdString(path.string()), "jpeg");
    writer.setQuality(85);
    writer.setProgressiveScanWrite(progressive);
    EXPECT_TRUE(writer.write(picture));
    return test::readBytes(path);
}

TEST(JpegBands, TheUsualDecodersPixelsBandByBand)
{
    struct Case {
        const char* what;
        QImage picture;
        bool progressive;
    } const cases[] = {
        {"colour, odd size", test::testPicture(333, 217), false},
        {"grey", test::testPicture(300, 200).convertToFormat(QImage::Format_Grayscale8), false},
        {"progressive, taller than wide", test::testPicture(150, 410), true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        const std::string jpeg = jpegOf(test.picture, test.progressive);
        const auto* data = reinterpret_cast<const std::uint8_t*>(jpeg.data());
        Decoded usual = blank(test.picture.width(), test.picture.height());
        // No value back means the usual decoder succeeded.
        ASSERT_FALSE(jpegcodec::decode(data, jpeg.size(), usual.view()).has_value());

        Decoded banded = blank(test.picture.width(), test.picture.height());
        std::int32_t allowed = 0;
        std::vector<std::int32_t> asked;
        // Called before each band with the number of rows from the top that may be written next.
        // It checks that every row from the previous allowance on still holds 0xab.
        const auto beforeRows = [&](std::int32_t rowsAfter) {
            // Nothing below the rows allowed so far is written yet.
            for (std::int32_t y = allowed; y < banded.height; ++y) {
                // Row y counts from the top, but view rows run bottom-up, hence height-1-y.
                const std::uint8_t* row = banded.view().row(banded.height - 1 - y);
                for (std::int32_t b = 0; b < 3 * banded.width; ++b)
                    ASSERT_EQ(row[b], 0xab) << "row " << y << " written before it was asked for";
            }
            asked.push_back(rowsAfter);
            allowed = rowsAfter;
        };
        ASSERT_TRUE(jpegbands::decode(data, jpeg.size(), banded.view(), beforeRows));
        EXPECT_EQ(banded.pixels, usual.pixels);
        // At least two calls show the picture came in bands, and the last allowance must cover the
        // full height.
        ASSERT_GE(asked.size(), 2u) << "decoded in one go";
        EXPECT_EQ(asked.back(), banded.height);
    }
}

TEST(JpegBands, GivesUpOnWhatTheUsualDecoderComplainsOf)
{
    const std::string jpeg = jpegOf(test::testPicture(200, 150), false);
    struct Case {
        const char* what;
        std::string bytes;
    } const cases[] = {
        {"cut short", jpeg.substr(0, jpeg.size() * 2 / 3)},
        {"no JPEG", std::string(500, 'x')},
        {"another size than the header's", jpeg},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        // The intact file gets a 100-pixel-wide target although its header says 200, so decode
        // must refuse it. The other cases get the header's 200 x 150.
        Decoded target = test.bytes == jpeg ? blank(100, 150) : blank(200, 150);
        // An empty callback: only the failure matters here.
        EXPECT_FALSE(jpegbands::decode(reinterpret_cast<const std::uint8_t*>(test.bytes.data()), test.bytes.size(),
                                       target.view(), {}));
    }
}

}  // namespace
}  // namespace tavrel
