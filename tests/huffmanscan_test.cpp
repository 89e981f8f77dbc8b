// The strict look at a JPEG's scan vouches for sound pictures of every
// sequential layout, and never for one the decoder has anything to say of,
// whether it reads the scan in one thread or in two.

#include "imaging/jpegbands.h"
#include "support/photos.h"
#include "support/pictures.h"
#include "support/scratch.h"

#include <QImageWriter>

#include <turbojpeg.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace tavrel {
namespace {

// Checks jpegbands' strict look at a scan against the decoder. For sound sequential JPEGs it must
// vouch: each subsampling, grey, CMYK, YCCK, optimised tables and large sizes. For a progressive
// one it must not. For a damaged copy it may vouch only when the decoder reads that copy cleanly.
// encoded and written build inputs with libjpeg-turbo and Qt, grainy paints a large textured
// picture directly into RGB888, and damaged makes flips, drops, inserts, stray markers and cuts in
// the scan. Cases named large must reach readInTwoFrom bytes so that the scan is long enough for
// two threads.
std::string encoded(const QImage& picture, int subsampling, int quality)
{
    // Converted only when needed, so the buffer matches TJPF_RGB with a row pitch of bytesPerLine.
    const QImage rgb =
        picture.format() == QImage::Format_RGB888 ? picture : picture.convertToFormat(QImage::Format_RGB888);
    tjhandle handle = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    const bool done = tjCompress2(handle, rgb.constBits(), rgb.width(), static_cast<int>(rgb.bytesPerLine()),
                                  rgb.height(), TJPF_RGB, &jpeg, &size, subsampling, quality, 0)
                      == 0;
    // On failure the result is empty and the EXPECT below fails the test; the buffer from
    // turbojpeg is released in both cases.
    std::string bytes = done ? std::string(reinterpret_cast<const char*>(jpeg), size) : std::string();
    tjFree(jpeg);
    tjDestroy(handle);
    EXPECT_TRUE(done);
    return bytes;
}

std::string written(const QImage& picture, bool optimised, bool progressive)
{
    test::ScratchFolder folder;
    const auto path = folder.path() / "picture.jpg";
    QImageWriter writer(QString::fromStdString(path.string()), "jpeg");
    writer.setQuality(90);
    // Quality is fixed at 90; optimised writes per-picture Huffman tables, and progressive writes
    // many scans, which scanVouches is expected to leave to the decoder.
    writer.setOptimizedWrite(optimised);
    writer.setProgressiveScanWrite(progressive);
    EXPECT_TRUE(writer.write(picture));
    return test::readBytes(path);
}

// Smooth shapes with grain, to be encoded at a high quality: a scan long
// enough to be read by two threads. Painted straight into red-green-blue, so
// that no conversion of Qt's (whose threads ThreadSanitizer cannot follow)
// touches it.
QImage grainy(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB888);
    // Seed 7 makes the grain the same on every run; its standard deviation is 8 levels.
    std::mt19937 random(7);
    std::normal_distribution<float> grain(0.0f, 8.0f);
    for (int y = 0; y < height; ++y) {
        uchar* row = picture.scanLine(y);
        for (int x = 0; x < width; ++x) {
            // u and v run from 0 towards 1 across the picture, and each channel level is a smooth
            // function of them. The clamp keeps the added grain inside 0 to 255.
            const float u = static_cast<float>(x) / width, v = static_cast<float>(y) / height;
            const float shape = std::sin(u * 9.0f + std::cos(v * 7.0f) * 2.0f) * std::cos(v * 11.0f - u * 3.0f);
            const float levels[] = {120 + 90 * shape + 40 * u, 100 + 70 * std::cos(u * 5.0f + v * 4.0f) + 50 * v,
                                    90 + 80 * std::sin(v * 6.0f - u * 2.0f)};
            for (int c = 0; c < 3; ++c)
                row[3 * x + c] = static_cast<uchar>(std::clamp(levels[c] + grain(random), 0.0f, 255.0f));
        }
    }
    return picture;
}

const std::uint8_t* bytesOf(const std::string& jpeg)
{
    return reinterpret_cast<const std::uint8_t*>(jpeg.data());
}

// 256 KiB; every case named large must be at least this long.
constexpr std::size_t readInTwoFrom = 256 * 1024;

TEST(HuffmanScan, VouchesForSoundPicturesOfEverySequentialLayout)
{
    const QImage picture = test::testPicture(333, 217);
    struct Case {
        const char* what;
        std::string bytes;
        bool cmyk;
        bool vouched;
    } const cases[] = {
        {"4:2:0, odd size", encoded(picture, TJSAMP_420, 85), false, true},
        {"4:4:4", encoded(picture, TJSAMP_444, 85), false, true},
        {"4:2:2", encoded(picture, TJSAMP_422, 85), false, true},
        {"4:4:0", encoded(picture, TJSAMP_440, 85), false, true},
        {"grey", encoded(picture, TJSAMP_GRAY, 85), false, true},
        {"one pixel", encoded(test::testPicture(1, 1), TJSAMP_420, 85), false, true},
        {"optimised Huffman tables", written(picture, true, false), false, true},
        {"CMYK", test::cmykJpegBytes(picture, false), true, true},
        {"YCCK", test::cmykJpegBytes(picture, true), true, true},
        {"large, 4:4:4", encoded(grainy(1600, 1200), TJSAMP_444, 95), false, true},
        {"large, 4:2:0", encoded(grainy(1600, 1200), TJSAMP_420, 98), false, true},
        {"large, grey", encoded(grainy(2000, 1500), TJSAMP_GRAY, 98), false, true},
        // Many scans: left to the decoder.
        {"progressive", written(picture, false, true), false, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        if (std::string_view(test.what).starts_with("large")) {
            ASSERT_GE(test.bytes.size(), readInTwoFrom) << "too short to be read by two threads";
        }
        // Every case, the progressive one included, must decode cleanly, so a false from
        // scanVouches here means declining and not damage.
        EXPECT_TRUE(jpegbands::decoderReadsCleanly(bytesOf(test.bytes), test.bytes.size(), test.cmyk));
        EXPECT_EQ(jpegbands::scanVouches(bytesOf(test.bytes), test.bytes.size(), test.cmyk), test.vouched);
        // readsCleanly must be true for every sound case as well.
        EXPECT_TRUE(jpegbands::readsCleanly(bytesOf(test.bytes), test.bytes.size(), test.cmyk));
    }
}

// Copies of a sound JPEG with its scan damaged in many ways and places.
std::vector<std::string> damaged(const std::string& jpeg)
{
    // from is the first byte of coded data, since the scan header's length counts its own two
    // bytes.
    const std::size_t header = jpeg.find("\xFF\xDA");
    const std::size_t from =
        header + 2 + (static_cast<unsigned char>(jpeg[header + 2]) << 8) + static_cast<unsigned char>(jpeg[header + 3]);
    const std::size_t to = jpeg.size() - 2;  // the end marker
    std::vector<std::size_t> places;
    // Twenty evenly spread places; e.g. with 10,000 bytes between from and to, one every 500.
    for (int i = 0; i < 20; ++i)
        places.push_back(from + (to - from) * i / 20);
    // Where the second thread starts, and the scan's last bytes.
    for (std::size_t offset = 0; offset < 8; ++offset) {
        // Eight bytes around the middle of the file and the eight scan bytes before the end
        // marker, giving 36 places in all.
        places.push_back(jpeg.size() / 2 - 4 + offset);
        places.push_back(to - 1 - offset);
    }
    std::vector<std::string> copies;
    int turn = 0;
    for (const std::size_t at : places) {
        std::string flipped = jpeg;
        // Each flip uses the next bit in turn, cycling through all eight. turn also changes the
        // inserted byte, so the first place inserts 0x5B.
        flipped[at] = static_cast<char>(flipped[at] ^ (1 << (turn++ % 8)));
        copies.push_back(flipped);
        std::string shorter = jpeg;
        shorter.erase(at, 1);
        copies.push_back(shorter);
        std::string longer = jpeg;
        longer.insert(at, 1, static_cast<char>(0x5A + turn));
        copies.push_back(longer);
        std::string marked = jpeg;
        marked.insert(at, std::string("\xFF\xD0", 2));  // a marker in the data
        copies.push_back(marked);
        // The cut keeps an end marker, so the file still ends as a JPEG should.
        std::string cut = jpeg.substr(0, at) + "\xFF\xD9";
        copies.push_back(cut);
    }
    // The last three copies have zero padding before the end marker, no end marker, and a start
    // marker in its place: 36 places times 5 copies, plus these 3, make 183.
    copies.push_back(jpeg.substr(0, to) + std::string(3, '\0') + "\xFF\xD9");
    copies.push_back(jpeg.substr(0, to));
    copies.push_back(jpeg.substr(0, to) + "\xFF\xD8");
    return copies;
}

TEST(HuffmanScan, NeverVouchesForWhatTheDecoderComplainsOf)
{
    struct Case {
        const char* what;
        std::string bytes;
    } const cases[] = {
        {"small, read in one thread", encoded(test::testPicture(320, 240), TJSAMP_420, 90)},
        {"large, read in two", encoded(grainy(1600, 1200), TJSAMP_444, 95)},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        // The undamaged picture must be vouched for first; otherwise declining every copy would
        // prove nothing.
        ASSERT_TRUE(jpegbands::scanVouches(bytesOf(test.bytes), test.bytes.size(), false));
        int complained = 0;
        const auto copies = damaged(test.bytes);
        for (std::size_t i = 0; i < copies.size(); ++i) {
            const std::string& copy = copies[i];
            const bool clean = jpegbands::decoderReadsCleanly(bytesOf(copy), copy.size(), false);
            const bool scanned = jpegbands::scanVouches(bytesOf(copy), copy.size(), false);
            // scanVouches may decline a copy the decoder reads cleanly, but it must never vouch
            // for one the decoder rejects.
            EXPECT_TRUE(clean || !scanned) << "vouched for damaged copy " << i << " the decoder complains of";
            complained += clean ? 0 : 1;
        }
        // The damage is real: the decoder complains of most copies.
        EXPECT_GT(complained, static_cast<int>(copies.size()) / 2);
    }
}

}  // namespace
}  // namespace tavrel
