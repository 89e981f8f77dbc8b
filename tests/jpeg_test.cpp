/*
 * Tests reading and writing JPEG files through cDIBSection surfaces. They cover round trips, grey
 * input, the single message each kind of broken file must produce, agreement between the quick
 * check and the full decode, and how a write treats an existing target. The helpers fillFrom and
 * meanDifference share one pixel mapping between a QImage and a surface's rows. ScratchFolder
 * holds the files, and RecordedMessages collects every reported text so a test can demand exactly
 * the expected messages. For a loaded file, LoadJpegFile reads the header first, and
 * DecodeJpegData, CheckJpegData and jpegbands::readsCleanly then work on its result.
 */
#include "imaging/jpegbands.h"
#include "imaging/jpegfile.h"
#include "platform/programfolder.h"
#include "support/engineharness.h"
#include "support/photos.h"
#include "support/pictures.h"

#include <QBuffer>
#include <QImageWriter>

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
    // ASSERT_TRUE returns from this void helper on failure, so the pixel loops never run on a
    // surface that was not created.
    ASSERT_TRUE(surface.Create(image.width(), image.height()));
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // Surface rows run bottom-up: image row y goes to surface row height-1-y, so in a
            // 40-row picture the top image row lands in row 39.
            const int m = image.height() - 1 - y;
            // Each pixel takes three bytes in blue, green, red order, so column x starts at byte
            // 3x.
            surface.pixels().at(m, 3 * x) = static_cast<std::uint8_t>(qBlue(pixel));
            surface.pixels().at(m, 3 * x + 1) = static_cast<std::uint8_t>(qGreen(pixel));
            surface.pixels().at(m, 3 * x + 2) = static_cast<std::uint8_t>(qRed(pixel));
        }
    }
}

// Averages the absolute per-channel difference, using the same bottom-up, blue-green-red mapping
// as fillFrom; 0 means identical and 255 is the largest possible.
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
    // Divides by the count of channel samples, three per pixel: a 5 x 40 picture gives 600.
    return total / (3.0 * image.width() * image.height());
}

TEST(Jpeg, RoundTripKeepsThePictureUprightWithoutShear)
{
    test::ScratchFolder folder;
    test::RecordedMessages messages;
    // Widths 5, 64 and 161 give rows of 15, 192 and 483 bytes, so any mismatch in row length
    // between writer and reader would show as a shear.
    for (const int width : {5, 64, 161}) {
        SCOPED_TRACE("width " + std::to_string(width));
        // Flat grey blocks survive JPEG well; a shear or flip would not.
        QImage image(width, 40, QImage::Format_RGB32);
        // The top half is light (220). The bottom half splits at width/2+1 into dark 30 on the
        // left and 120 on the right; for width 5, columns 0 to 2 are dark.
        image.fill(qRgb(220, 220, 220));
        for (int y = 20; y < 40; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixel(x, y, x < width / 2 + 1 ? qRgb(30, 30, 30) : qRgb(120, 120, 120));
        cDIBSection written;
        fillFrom(written, image);
        const auto file = folder / "round.jpg";
        // Quality 95 keeps block errors small enough to stay within the 4.0 mean bound below.
        EXPECT_TRUE(WriteJpegFile(written, file, 95));

        cDIBSection read;
        ASSERT_TRUE(ReadJpegFile(read, file, messages));
        EXPECT_EQ(read.Width(), width);
        EXPECT_EQ(read.Height(), 40);
        EXPECT_LE(meanDifference(read, image), 4.0);  // a shear or flip would be far off
        // Surface row 0 is the image's bottom row, so byte 0 (blue of the bottom-left pixel) must
        // be near 30. Row 39 is the top row, whose byte 2 (red of the leftmost pixel) must be near
        // 220.
        EXPECT_LE(std::abs(read.pixels().at(0, 0) - 30), 12) << "bottom-left is dark";
        EXPECT_LE(std::abs(read.pixels().at(39, 2) - 220), 12) << "top-left is light";
    }
    // Messages are gathered over all three widths, so a single report from any round trip fails
    // the test.
    EXPECT_TRUE(messages.texts.empty());
}

TEST(Jpeg, GreyPictureReadsAsEqualBlueGreenRed)
{
    test::ScratchFolder folder;
    // The grey rises by 8 per column, so column 29 is 232. The rightmost byte checked at the end
    // must therefore stay above 200.
    QImage grey(30, 20, QImage::Format_Grayscale8);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            grey.setPixel(x, y, qRgb(x * 8, x * 8, x * 8));
    // The file is saved by Qt rather than WriteJpegFile, so the reader must handle a one-component
    // file from another encoder.
    ASSERT_TRUE(grey.save(QString::fromStdString((folder / "grey.jpg").string()), "JPEG", 90));
    test::RecordedMessages messages;
    cDIBSection surface;
    ASSERT_TRUE(ReadJpegFile(surface, folder / "grey.jpg", messages));
    for (int m = 0; m < 20; ++m)
        for (int x = 0; x < 30; ++x) {
            // Blue, green and red must match exactly in every pixel of every row.
            EXPECT_EQ(surface.pixels().at(m, 3 * x), surface.pixels().at(m, 3 * x + 1));
            EXPECT_EQ(surface.pixels().at(m, 3 * x), surface.pixels().at(m, 3 * x + 2));
        }
    EXPECT_GT(surface.pixels().at(0, 3 * 29), 200);
}

// Each broken input must fail with exactly one message. Header-level failures name the file,
// failures inside the data share one message without a path, and the size limit names the path and
// both dimensions.
TEST(Jpeg, UnreadableFilesGetTheReadersMessage)
{
    test::ScratchFolder folder;
    test::writeJpeg(test::testPicture(120, 80), folder / "good.jpg");
    const std::string good = readBytes(folder / "good.jpg");
    writeBytes(folder / "text.jpg", "this is no picture");
    writeBytes(folder / "empty.jpg", "");
    // Half a good file keeps a readable header but loses half the compressed data.
    writeBytes(folder / "truncated.jpg", good.substr(0, good.size() / 2));
    std::string corrupt = good;
    for (std::size_t i = good.size() / 2; i < good.size() / 2 + 400; ++i)
        corrupt[i] = static_cast<char>(0xFF);  // markers in the middle of the data
    writeBytes(folder / "corrupt.jpg", corrupt);
    // The same header asking for 65500 x 65500 pixels.
    std::string huge = good;
    // The frame header is laid out as marker (2 bytes), length (2), precision (1), then height and
    // width (2 bytes each, big-endian). Offset 5 and four bytes therefore overwrite both
    // dimensions.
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
        // Each case gets fresh messages, so the comparison below demands its one message and no
        // other.
        EXPECT_FALSE(ReadJpegFile(surface, folder / test.file, messages)) << test.file;
        EXPECT_EQ(messages.texts, std::vector<std::string>{test.message}) << test.file;
    }
}

// A picture stored whole is only checked; the check must warn of exactly
// the pictures that a decode finds fault with, with the decode's messages.
TEST(Jpeg, TheCheckOfAPictureStoredWholeAgreesWithAFullDecode)
{
    // Each case writes its bytes to one file and loads the header. It then decodes the file fully,
    // decodes it with the extra argument 8, and checks it without making pixels. All three must
    // agree on success, and the check must report exactly what the decode given 8 reports.
    test::ScratchFolder folder;
    const QImage picture = test::testPicture(203, 151);
    cDIBSection pixels;
    fillFrom(pixels, picture);
    // The baseline bytes are encoded in memory and serve as the base for most corruptions.
    const EncodedJpeg encoded = EncodeJpegPixels(pixels.pixels(), 85);
    const std::string good(encoded.bytes.begin(), encoded.bytes.end());
    // Writes a progressive JPEG into memory through QImageWriter, so progressive scans are
    // exercised too.
    const auto progressiveOf = [](const QImage& image) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(85);
        writer.setProgressiveScanWrite(true);
        EXPECT_TRUE(writer.write(image));
        return bytes.toStdString();
    };
    const std::string progressive = progressiveOf(picture);
    const auto scanStart = [](const std::string& jpeg) {
        const auto sos = jpeg.find("\xFF\xDA");
        EXPECT_NE(sos, std::string::npos);
        // The 2-byte big-endian length after the scan marker counts itself, so the coded data
        // starts at sos + 2 + length. A three-component scan header has length 12, giving sos +
        // 14.
        return sos + 2 + ((static_cast<unsigned char>(jpeg[sos + 2]) << 8) | static_cast<unsigned char>(jpeg[sos + 3]));
    };
    // A stretch of the entropy-coded data overwritten with all one bits (no
    // Huffman code is all ones), which the decoder passes over without a
    // word; and the second half of the data replaced by a shorter stretch
    // of bytes of no meaning, which leaves blocks without data.
    const auto badCodes = [&](std::string jpeg) {
        // Starts a third of the way into the coded data and writes 30 pairs FF 00, the stuffed
        // form of a data byte FF, so no marker appears.
        const std::size_t from = scanStart(jpeg) + (jpeg.size() - scanStart(jpeg)) / 3;
        for (std::size_t i = from; i < from + 60; i += 2)
            jpeg.replace(i, 2, std::string("\xFF\x00", 2));
        return jpeg;
    };
    const auto garbage = [&](std::string jpeg) {
        // From halfway on, the data is replaced by noise a quarter as long as the removed part.
        // The last two bytes, the end marker, are kept, so the file shrinks.
        const std::size_t from = scanStart(jpeg) + (jpeg.size() - scanStart(jpeg)) / 2;
        std::string noise((jpeg.size() - from) / 4, '\0');
        unsigned seed = 5;
        for (auto& byte : noise) {
            // A fixed seed makes the noise the same on every run, and % 255 keeps each byte within
            // 0 to 254.
            seed = seed * 1103515245u + 12345u;
            byte = static_cast<char>((seed >> 16) % 255);  // never 0xFF: no marker
        }
        return jpeg.substr(0, from) + noise + jpeg.substr(jpeg.size() - 2);
    };
    // The first scan asks for Huffman tables that were never defined.
    const auto undefinedTables = [](std::string jpeg) {
        const auto sos = jpeg.find("\xFF\xDA");
        // The byte at sos+6 is the first component's table selector (high nibble DC, low nibble
        // AC), so 0x33 asks for table 3 of each kind.
        jpeg[sos + 6] = static_cast<char>(0x33);
        return jpeg;
    };
    // The quantisation tables hidden in an application segment: the header
    // still reads, the data cannot be decoded.
    const auto noTables = [](std::string jpeg) {
        // Every quantisation-table marker FF DB becomes FF EF, an application segment. The search
        // restarts at the same offset, which no longer matches once its second byte has changed.
        for (auto at = jpeg.find("\xFF\xDB"); at != std::string::npos; at = jpeg.find("\xFF\xDB", at))
            jpeg[at + 1] = static_cast<char>(0xEF);
        return jpeg;
    };
    std::string markers = good;
    for (std::size_t i = good.size() / 2; i < good.size() / 2 + 300; ++i)
        markers[i] = static_cast<char>(0xFF);
    std::string stray = good;
    // Three zero bytes here must still decode without complaint and be vouched for.
    stray.insert(stray.size() - 2, std::string("\0\0\0", 3));  // before the end marker
    std::string manyStray = good;
    manyStray.insert(manyStray.size() - 2, std::string(200, '\x55'));  // more than the decoder reads ahead

    struct Case {
        const char* what;
        std::string bytes;
        bool readable;
        bool vouched;  // the quick look finds nothing to say: no decode follows
    };
    // readable is what the full decode must return, and vouched is what readsCleanly must return.
    // Bad Huffman codes are readable and vouched in a baseline file but in neither way in a
    // progressive one.
    const Case cases[] = {
        {"baseline", good, true, true},
        {"progressive", progressive, true, true},
        {"grey", test::jpegBytes(picture.convertToFormat(QImage::Format_Grayscale8), 85), true, true},
        {"CMYK", test::cmykJpegBytes(picture, false), true, true},
        {"YCCK", test::cmykJpegBytes(picture, true), true, true},
        {"stray bytes before the end marker", stray, true, true},
        {"many stray bytes before the end marker (a harmless warning)", manyStray, true, false},
        {"truncated", good.substr(0, good.size() * 2 / 3), false, false},
        {"without its end marker", good.substr(0, good.size() - 2), false, false},
        {"progressive, truncated", progressive.substr(0, progressive.size() * 2 / 3), false, false},
        {"bad Huffman codes", badCodes(good), true, true},
        {"bytes of no meaning in the data", garbage(good), false, false},
        {"progressive with bad Huffman codes", badCodes(progressive), false, false},
        {"markers in the data", markers, false, false},
        {"no quantisation tables (read, but left to the decode)", noTables(good), true, false},
        {"undefined Huffman tables", undefinedTables(good), false, false},
        {"YCCK, truncated", test::cmykJpegBytes(picture, true).substr(0, 3000), false, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        const auto file = folder / "picture.jpg";
        writeBytes(file, test.bytes);
        test::RecordedMessages loading;
        const auto jpeg = LoadJpegFile(file, loading);
        // The header stays intact in every case, so loading must succeed even for the corrupted
        // files.
        ASSERT_TRUE(jpeg) << "the header reads";

        test::RecordedMessages full, eighth, checked;
        cDIBSection surface;
        // The same surface serves both decodes.
        const bool decoded = DecodeJpegData(surface, *jpeg, file, full);
        EXPECT_EQ(decoded, test.readable);
        const bool decodedSmall = DecodeJpegData(surface, *jpeg, file, eighth, 8);
        EXPECT_EQ(CheckJpegData(*jpeg, file, checked), decoded);
        EXPECT_EQ(decodedSmall, decoded);
        // The check's messages are compared with those of the decode given 8, not with those of
        // the full decode.
        EXPECT_EQ(checked.texts, eighth.texts);
        EXPECT_EQ(checked.texts.empty(), test.readable);
        // The quick look vouches for the sound ones (no pixels made) and
        // for none of the others; a harmless warning is left to the decode.
        EXPECT_EQ(jpegbands::readsCleanly(jpeg->bytes.data(), jpeg->bytes.size(), jpeg->cmyk), test.vouched);
    }
}

// Three zero bytes before the end marker must neither fail the read nor produce any message.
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
    // The unique_ptr temporary lives until the end of the full expression, so the dereferenced
    // generator stays valid during RandomiseBits.
    surface.RandomiseBits(true, *std::make_unique<RandomGenerator>(1));
    // The top-level folder does not exist, so opening the file fails with ENOENT.
    const fs::path target = "/nonexistent-folder/tile.jpg";
    try {
        WriteJpegFile(surface, target, 80);
        ADD_FAILURE() << "the write succeeded";
    } catch (const JpegWriteError& error) {
        EXPECT_EQ(error.number(), 26001);
        EXPECT_EQ(error.source(), executableName() + ".mIntelJPEGLibrary");
        // The description ends with the errno number appended straight after the path, while
        // what() carries the system's text for it.
        EXPECT_EQ(error.description(), "Failed to save to JPG /nonexistent-folder/tile.jpg" + std::to_string(ENOENT));
        EXPECT_STREQ(error.what(), "Failed to save to JPG /nonexistent-folder/tile.jpg: No such file or directory");
    }
}

TEST(Jpeg, AReplacedFileKeepsItsTimesAndPermissions)
{
    test::ScratchFolder folder;
    const auto file = folder / "tile.jpg";
    writeBytes(file, "old");
    // Owner read and write plus group read make mode 0640, checked after each write.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // Sets the access time to 1000000000 s and the modification time to 1200000000 s and 500 ns.
    struct timespec times[2] = {{1000000000, 0}, {1200000000, 500}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);

    cDIBSection surface;
    ASSERT_TRUE(surface.Create(16, 16));
    surface.RandomiseBits(false, *std::make_unique<RandomGenerator>(2));
    // The same file is replaced three times, and times and mode are checked after each write.
    for (const int quality : {0, 85, 250}) {  // 0 and 250 are mapped by the codec
        ASSERT_TRUE(WriteJpegFile(surface, file, quality));
        struct stat info {};
        ASSERT_EQ(::stat(file.c_str(), &info), 0);
        EXPECT_EQ(info.st_mtim.tv_sec, 1200000000);
        EXPECT_EQ(info.st_atim.tv_sec, 1000000000);
        EXPECT_EQ(info.st_mode & 0777, 0640u);
        // The old contents are 3 bytes, so any other size shows the picture replaced them.
        EXPECT_NE(fs::file_size(file), 3u) << "the picture replaced the old bytes";
    }
}

// A directory at the tile's path must make the write throw Failure while the directory and its
// contents stay in place.
TEST(Jpeg, AFolderInATilesPlaceIsNeverRemoved)
{
    test::ScratchFolder folder;
    const auto tile = folder / "tile.jpg";
    fs::create_directory(tile);
    writeBytes(tile / "inside.txt", "kept");
    cDIBSection surface;
    ASSERT_TRUE(surface.Create(8, 8));
    try {
        WriteJpegFile(surface, tile, 80);
        ADD_FAILURE() << "the write succeeded";
    } catch (const Failure& failure) {
        // The pattern's two placeholders take the path and the system error text, which must
        // mention the directory.
        EXPECT_EQ(failure.message().pattern(), "cannot replace %1: %2");
        EXPECT_NE(std::string(failure.what()).find("Is a directory"), std::string::npos) << failure.what();
    }
    EXPECT_TRUE(fs::is_directory(tile));
    EXPECT_EQ(readBytes(tile / "inside.txt"), "kept");
}

}  // namespace
}  // namespace tavrel
