#include "imaging/jpegfile.h"
#include "platform/programfolder.h"
#include "support/engineharness.h"
#include "support/pictures.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace tavrel {
namespace {

using test::readBytes;
using test::writeBytes;

// Puts a picture of QImage into a surface, pixel for pixel.
void fillFrom(cDIBSection& surface, const QImage& image)
{
    ASSERT_TRUE(surface.Create(image.width(), image.height()));
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            const int m = image.height() - 1 - y;
            surface.pixels().at(m, 3 * x) = static_cast<std::uint8_t>(qBlue(pixel));
            surface.pixels().at(m, 3 * x + 1) = static_cast<std::uint8_t>(qGreen(pixel));
            surface.pixels().at(m, 3 * x + 2) = static_cast<std::uint8_t>(qRed(pixel));
        }
    }
}

double meanDifference(const cDIBSection& surface, const QImage& image)
{
    double total = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            const int m = image.height() - 1 - y;
            total += std::abs(surface.pixels().at(m, 3 * x) - qBlue(pixel))
                     + std::abs(surface.pixels().at(m, 3 * x + 1) - qGreen(pixel))
                     + std::abs(surface.pixels().at(m, 3 * x + 2) - qRed(pixel));
        }
    }
    return total / (3.0 * image.width() * image.height());
}

TEST(Jpeg, RoundTripKeepsThePictureUprightWithoutShear)
{
    test::ScratchFolder folder;
    test::RecordedMessages messages;
    for (const int width : {5, 64, 161}) {
        SCOPED_TRACE("width " + std::to_string(width));
        // Flat grey blocks survive JPEG well; a shear or flip would not.
        QImage image(width, 40, QImage::Format_RGB32);
        image.fill(qRgb(220, 220, 220));
        for (int y = 20; y < 40; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixel(x, y, x < width / 2 + 1 ? qRgb(30, 30, 30) : qRgb(120, 120, 120));
        cDIBSection written;
        fillFrom(written, image);
        const auto file = folder / "round.jpg";
        EXPECT_TRUE(WriteJpegFile(written, file, 95));

        cDIBSection read;
        ASSERT_TRUE(ReadJpegFile(read, file, messages));
        EXPECT_EQ(read.Width(), width);
        EXPECT_EQ(read.Height(), 40);
        EXPECT_LE(meanDifference(read, image), 4.0);  // a shear or flip would be far off
        EXPECT_LE(std::abs(read.pixels().at(0, 0) - 30), 12) << "bottom-left is dark";
        EXPECT_LE(std::abs(read.pixels().at(39, 2) - 220), 12) << "top-left is light";
    }
    EXPECT_TRUE(messages.texts.empty());
}

TEST(Jpeg, GreyPictureReadsAsEqualBlueGreenRed)
{
    test::ScratchFolder folder;
    QImage grey(30, 20, QImage::Format_Grayscale8);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            grey.setPixel(x, y, qRgb(x * 8, x * 8, x * 8));
    ASSERT_TRUE(grey.save(QString::fromStdString((folder / "grey.jpg").string()), "JPEG", 90));
    test::RecordedMessages messages;
    cDIBSection surface;
    ASSERT_TRUE(ReadJpegFile(surface, folder / "grey.jpg", messages));
    for (int m = 0; m < 20; ++m)
        for (int x = 0; x < 30; ++x) {
            EXPECT_EQ(surface.pixels().at(m, 3 * x), surface.pixels().at(m, 3 * x + 1));
            EXPECT_EQ(surface.pixels().at(m, 3 * x), surface.pixels().at(m, 3 * x + 2));
        }
    EXPECT_GT(surface.pixels().at(0, 3 * 29), 200);
}

TEST(Jpeg, UnreadableFilesGetTheReadersMessage)
{
    test::ScratchFolder folder;
    test::writeJpeg(test::testPicture(120, 80), folder / "good.jpg");
    const std::string good = readBytes(folder / "good.jpg");
    writeBytes(folder / "text.jpg", "this is no picture");
    writeBytes(folder / "empty.jpg", "");
    writeBytes(folder / "truncated.jpg", good.substr(0, good.size() / 2));
    std::string corrupt = good;
    for (std::size_t i = good.size() / 2; i < good.size() / 2 + 400; ++i)
        corrupt[i] = static_cast<char>(0xFF);  // markers in the middle of the data
    writeBytes(folder / "corrupt.jpg", corrupt);
    // The same header asking for 65500 x 65500 pixels.
    std::string huge = good;
    const auto sof = huge.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    huge.replace(sof + 5, 4, "\xFF\xDC\xFF\xDC");
    writeBytes(folder / "huge.jpg", huge);

    struct Case {
        const char* file;
        std::string message;
    };
    const Case cases[] = {
        {"missing.jpg", "Failed to read JPG " + (folder / "missing.jpg").string()},
        {"text.jpg", "Failed to read JPG " + (folder / "text.jpg").string()},
        {"empty.jpg", "Failed to read JPG " + (folder / "empty.jpg").string()},
        {"truncated.jpg", "Cannot read Image Data from file."},
        {"corrupt.jpg", "Cannot read Image Data from file."},
        {"huge.jpg", "Cannot create DIB for " + (folder / "huge.jpg").string()
                         + ": 65500 x 65500 pixels need more "
                           "than the 1024 MiB that one picture may take"},
    };
    for (const auto& test : cases) {
        test::RecordedMessages messages;
        cDIBSection surface;
        EXPECT_FALSE(ReadJpegFile(surface, folder / test.file, messages)) << test.file;
        EXPECT_EQ(messages.texts, std::vector<std::string>{test.message}) << test.file;
    }
}

TEST(Jpeg, StrayBytesBeforeAMarkerStillRead)
{
    test::ScratchFolder folder;
    test::writeJpeg(test::testPicture(40, 30), folder / "good.jpg");
    std::string camera = readBytes(folder / "good.jpg");
    camera.insert(camera.size() - 2, std::string("\0\0\0", 3));  // before the end marker
    writeBytes(folder / "camera.jpg", camera);
    test::RecordedMessages messages;
    cDIBSection surface;
    EXPECT_TRUE(ReadJpegFile(surface, folder / "camera.jpg", messages));
    EXPECT_TRUE(messages.texts.empty());
}

TEST(Jpeg, AFailedWriteRaisesError26001)
{
    cDIBSection surface;
    ASSERT_TRUE(surface.Create(8, 8));
    surface.RandomiseBits(true, *std::make_unique<RandomGenerator>(1));
    const fs::path target = "/nonexistent-folder/tile.jpg";
    try {
        WriteJpegFile(surface, target, 80);
        ADD_FAILURE() << "the write succeeded";
    } catch (const JpegWriteError& error) {
        EXPECT_EQ(error.number(), 26001);
        EXPECT_EQ(error.source(), executableName() + ".mIntelJPEGLibrary");
        EXPECT_EQ(error.description(), "Failed to save to JPG /nonexistent-folder/tile.jpg" + std::to_string(ENOENT));
        EXPECT_STREQ(error.what(), "Failed to save to JPG /nonexistent-folder/tile.jpg: No such file or directory");
    }
}

TEST(Jpeg, AReplacedFileKeepsItsTimesAndPermissions)
{
    test::ScratchFolder folder;
    const auto file = folder / "tile.jpg";
    writeBytes(file, "old");
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    struct timespec times[2] = {{1000000000, 0}, {1200000000, 500}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);

    cDIBSection surface;
    ASSERT_TRUE(surface.Create(16, 16));
    surface.RandomiseBits(false, *std::make_unique<RandomGenerator>(2));
    for (const int quality : {0, 85, 250}) {  // 0 and 250 are mapped by the codec
        ASSERT_TRUE(WriteJpegFile(surface, file, quality));
        struct stat info {};
        ASSERT_EQ(::stat(file.c_str(), &info), 0);
        EXPECT_EQ(info.st_mtim.tv_sec, 1200000000);
        EXPECT_EQ(info.st_atim.tv_sec, 1000000000);
        EXPECT_EQ(info.st_mode & 0777, 0640u);
        EXPECT_NE(fs::file_size(file), 3u) << "the picture replaced the old bytes";
    }
}

}  // namespace
}  // namespace tavrel
