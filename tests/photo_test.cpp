// Pictures as real sites hold them: phone photos with an EXIF orientation,
// wide-gamut colour profiles, CMYK JPEGs, PNG and WebP with transparency,
// and the private metadata that a picture stored whole may publish.

#include "engine/mosaicstage.h"
#include "imaging/jpegfile.h"
#include "imaging/metadata.h"
#include "imaging/pictureformat.h"
#include "imaging/pngcodec.h"
#include "imaging/webpcodec.h"
#include "support/engineharness.h"
#include "support/photos.h"
#include "support/pictures.h"

#include <QBuffer>
#include <QColorSpace>

#include <gtest/gtest.h>

#include <functional>

namespace tavrel {
namespace {

using test::readBytes;
using test::writeBytes;

// The 64-digit tile key handed to runMosaicStage in every mosaic test here.
const std::string tileKey = "3141592653589793238462643383279502884197169399375105820974944592";

// A PNG chunk, whole.
std::string pngChunk(const std::string& type, const std::string& content)
{
    // A PNG chunk is its content length as four big-endian bytes, the four-letter type, the
    // content, and a CRC. The CRC covers the type and content but not the length, hence substr(4).
    std::string chunk;
    for (int i = 3; i >= 0; --i)
        chunk += static_cast<char>((content.size() >> (8 * i)) & 0xFF);
    chunk += type + content;
    // CRC-32 as PNG defines it: start at all ones, fold in each byte bit by bit with the reflected
    // polynomial 0xEDB88320, and invert at the end. A wrong CRC would make a decoder treat the
    // chunk as damaged.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char ch : chunk.substr(4)) {
        crc ^= static_cast<unsigned char>(ch);
        for (int k = 0; k < 8; ++k)
            crc = crc & 1 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    crc ^= 0xFFFFFFFFu;
    // The CRC is appended big-endian, like the length.
    for (int i = 3; i >= 0; --i)
        chunk += static_cast<char>((crc >> (8 * i)) & 0xFF);
    return chunk;
}

// png with chunk put in right after its header.
std::string withPngChunk(const std::string& png, const std::string& chunk)
{
    // The 33 bytes are the 8-byte PNG signature plus the 25-byte IHDR chunk (length, type, 13
    // bytes of content, CRC). IHDR must come first, so the new chunk lands ahead of the colour and
    // image chunks.
    return png.substr(0, 33) + chunk + png.substr(33);
}

// The file's bytes from its first scan on, up to its end marker: the coded
// picture, which the metadata filter must not touch.
std::string jpegImageData(const std::string& jpeg)
{
    // 0xFFDA starts a scan and 0xFFD9 ends the image. The first scan and the last end marker bound
    // the coded data, and the +2 keeps the end marker itself.
    const auto start = jpeg.find("\xFF\xDA");
    const auto end = jpeg.rfind("\xFF\xD9");
    return jpeg.substr(start, end + 2 - start);
}

// ---- formats ----

TEST(PictureFormats, NamesExtensionsAndSignatures)
{
    // The format comes from the last extension only, in any letter case. A bare extension with no
    // dot, an unknown extension or a partial one gives no format.
    const std::pair<const char*, std::optional<PictureFormat>> names[] = {
        {"a.jpg", PictureFormat::Jpeg},  {"A.JPG", PictureFormat::Jpeg},  {"b.jpeg", PictureFormat::Jpeg},
        {"c.JPE", PictureFormat::Jpeg},  {"d.gif", PictureFormat::Gif},   {"e.Png", PictureFormat::Png},
        {"f.webp", PictureFormat::Webp}, {"g.AVIF", PictureFormat::Avif}, {"h.jpg.htm", std::nullopt},
        {"jpg", std::nullopt},           {"i.tiff", std::nullopt},        {"j.jp", std::nullopt},
    };
    for (const auto& [name, format] : names)
        EXPECT_EQ(pictureFormatOf(name), format) << name;
    // Tiles keep the picture's format. PNG can be cut into a mosaic; GIF and AVIF cannot.
    EXPECT_EQ(tileExtension(PictureFormat::Jpeg), ".jpg");
    EXPECT_EQ(tileExtension(PictureFormat::Webp), ".webp");
    EXPECT_TRUE(mosaicCanCut(PictureFormat::Png));
    EXPECT_FALSE(mosaicCanCut(PictureFormat::Gif));
    EXPECT_FALSE(mosaicCanCut(PictureFormat::Avif));

    test::ScratchFolder folder;
    const QImage picture = test::testPicture(37, 21);
    test::writeGif(picture, folder / "p.gif");
    // A minimal AVIF header: ftyp, then meta with an ispe property of 37 x 21.
    auto box = [](const std::string& type, const std::string& content) {
        // An ISO base media box is a 4-byte big-endian size, counting its own 8-byte header,
        // followed by the type and the content.
        const auto size = static_cast<std::uint32_t>(content.size() + 8);
        return std::string{static_cast<char>(size >> 24), static_cast<char>(size >> 16), static_cast<char>(size >> 8),
                           static_cast<char>(size)}
               + type + content;
    };
    // ispe and meta are full boxes, so four zero bytes of version and flags come before their
    // content.
    const std::string ispe = box("ispe", std::string(4, '\0') + std::string("\0\0\0\x25\0\0\0\x15", 8));
    const std::string avif = box("ftyp", std::string("mif1\0\0\0\0mif1avif", 16))
                             + box("meta", std::string(4, '\0') + box("iprp", box("ipco", ispe)));
    // Every format is written from the same 37 x 21 picture, so one size check serves all of them.
    const std::pair<PictureFormat, std::string> files[] = {
        {PictureFormat::Jpeg, test::jpegBytes(picture)},
        {PictureFormat::Gif, readBytes(folder / "p.gif")},
        {PictureFormat::Png, test::pngBytes(picture)},
        {PictureFormat::Webp, test::webpBytes(picture, 80)},
        {PictureFormat::Avif, avif},
    };
    for (const auto& [format, bytes] : files) {
        SCOPED_TRACE(std::string(formatName(format)));
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
        EXPECT_EQ(sniffPictureFormat(data, bytes.size()), format);
        const auto size = readPictureSize(format, data, bytes.size());
        ASSERT_TRUE(size);
        EXPECT_EQ(size->width, 37);
        EXPECT_EQ(size->height, 21);
        // With nine bytes the size must come back empty for every format.
        EXPECT_FALSE(readPictureSize(format, data, 9)) << "a header cut short";
    }
}

// ---- the mosaic of real photos ----

struct PhotoCase {
    // Names the case in the SCOPED_TRACE output.
    std::string what;
    PictureFormat format;
    // Produces the file's bytes when the case runs. The lambdas capture the test's locals by
    // reference, and those live until the loop ends.
    std::function<std::string()> bytes;
    // An empty profile means no tile may contain the bytes "ICC".
    std::string profile;  // what every tile must carry, byte for byte
    // This value also sets the alpha tolerance below: 0 when it is 99, and 2 otherwise.
    double leastPsnr;     // of the tiles against the picture as shown; 99: identical
    // The picture as shown, when Qt does not show it as browsers do.
    std::function<QImage()> shown = {};
};

TEST(RealPhotos, MosaicTilesShowThePictureAsTheBrowserShowsIt)
{
    const QImage photo = test::testPicture(120, 80);  // not square, every corner different
    const std::string p3 = test::displayP3Profile();
    const std::string p3Segments = test::iccSegments(p3, 2);  // a profile over two segments
    std::vector<PhotoCase> cases;
    // The plain JPEG and every orientation case expect an empty profile, so no tile may carry ICC
    // data.
    cases.push_back({"no EXIF", PictureFormat::Jpeg, [&] { return test::jpegBytes(photo); }, "", 30});
    // One case per EXIF orientation, 1 to 8. orientation is captured by value because the loop
    // variable is gone before the lambdas run.
    for (int orientation = 1; orientation <= 8; ++orientation)
        cases.push_back({"orientation " + std::to_string(orientation), PictureFormat::Jpeg,
                         [&, orientation] {
                             return test::withSegments(test::jpegBytes(photo), test::exifSegment(orientation, true));
                         },
                         "", 30});
    // The expected profile is the two-segment ICC data itself, so every JPEG tile must carry those
    // segments byte for byte.
    cases.push_back(
        {"Display P3 profile, orientation 6", PictureFormat::Jpeg,
         [&] { return test::withSegments(test::jpegBytes(photo), test::exifSegment(6, false) + p3Segments); },
         p3Segments, 30});
    // CMYK JPEGs, with and without the YCCK transform, must still be cut and show as Qt reads
    // them.
    cases.push_back({"YCCK", PictureFormat::Jpeg, [&] { return test::cmykJpegBytes(photo, true); }, "", 30});
    cases.push_back({"plain CMYK with a profile", PictureFormat::Jpeg,
                     [&] { return test::withSegments(test::cmykJpegBytes(photo, false), p3Segments); }, p3Segments,
                     30});
    // The PNG is encoded once, outside the lambda, because its colour chunks, taken by
    // pngcodec::colourChunks, are what each PNG tile must repeat. A least PSNR of 99 asks for
    // exact pixels.
    const std::string translucentPng = test::pngBytes(test::translucentPicture(120, 80), QColorSpace::DisplayP3);
    cases.push_back(
        {"PNG with transparency and a profile", PictureFormat::Png, [&] { return translucentPng; },
         pngcodec::colourChunks(reinterpret_cast<const std::uint8_t*>(translucentPng.data()), translucentPng.size()),
         99});
    cases.push_back({"PNG without alpha", PictureFormat::Png, [&] { return test::pngBytes(photo); }, "", 99});
    // Browsers turn a PNG by its eXIf chunk; Qt does not, but turns a JPEG
    // (whose colour subsampling costs some dB at the hard edges; a wrong
    // turn costs far more).
    cases.push_back(
        {"PNG with orientation 6", PictureFormat::Png,
         [&] { return withPngChunk(test::pngBytes(photo), pngChunk("eXIf", test::exifSegment(6, false).substr(10))); },
         "", 24,
         [&] {
             // A quality-100 JPEG with the same orientation 6, which Qt does turn, gives the
             // picture the PNG tiles are measured against.
             return test::shownPicture(test::withSegments(test::jpegBytes(photo, 100), test::exifSegment(6, false)));
         }});
    // Builds the WebP from 8-bit RGBA rows with the Display P3 profile, so every WebP tile must
    // carry those same profile bytes.
    cases.push_back({"WebP with transparency and a profile", PictureFormat::Webp,
                     [&] {
                         const QImage rgba = test::translucentPicture(120, 80).convertToFormat(QImage::Format_RGBA8888);
                         const RasterView view{rgba.constBits(), 120, 80, static_cast<std::size_t>(rgba.bytesPerLine()),
                                               PixelLayout::Rgba};
                         const auto encoded = webpcodec::encode(view, 95, p3);
                         return std::string(encoded.bytes.begin(), encoded.bytes.end());
                     },
                     p3, 30});

    // Each case gets its own harness with the mosaic on. The Tavrelfiles folder is made before the
    // stage runs, and the tiles are read back from it.
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        test::EngineHarness h;
        h.useMosaic(50, 95);
        const std::string name = "photo" + std::string(tileExtension(test.format));
        const std::string bytes = test.bytes();
        writeBytes(h.site / name, bytes);
        fs::create_directories(h.site / "Tavrelfiles");

        const MosaicOutcome outcome = runMosaicStage(test.format, name, tileKey, h.context());
        // The streamed front() is evaluated only when the expectation fails, which is exactly when
        // a message exists.
        EXPECT_TRUE(h.messages.texts.empty()) << h.messages.texts.front();
        // Without tiles nothing below can be checked, so the case is marked failed and skipped.
        if (!outcome.written) {
            ADD_FAILURE() << "not cut";
            continue;
        }
        // Qt's reading of the file is the reference unless the case supplies its own.
        const QImage shown = test.shown ? test.shown() : test::shownPicture(bytes);
        const MosaicPlan& plan = outcome.plan;
        // Side counts follow the picture as shown: 120 x 80 gives 4 x 2, 80 x 120 gives 2 x 4.
        EXPECT_EQ(outcome.cols, shown.width() > shown.height() ? 4 : 2);
        // rows x cols must equal the number of tile files written.
        EXPECT_EQ(outcome.rows * outcome.cols, static_cast<int>(outcome.tiles.size()));
        const QImage tiles = test::assembledTiles(plan, test.format, h.site / "Tavrelfiles");
        // PSNR needs two pictures of equal size, so a size mismatch ends the case.
        if (tiles.size() != shown.size()) {
            ADD_FAILURE() << "the tiles make a picture of " << tiles.width() << " x " << tiles.height();
            continue;
        }
        const double psnr = test::psnr(shown, tiles);
        EXPECT_GE(psnr, test.leastPsnr);
        // This runs only for pictures with alpha. Cases with leastPsnr 99 must keep alpha exactly,
        // the others within 2. The pixel at (80, 70) must be fully transparent in the tiles.
        if (shown.hasAlphaChannel()) {
            // Transparent pixels stay transparent, the others keep their alpha.
            int worstAlpha = 0;
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x)
                    worstAlpha = std::max(worstAlpha, std::abs(qAlpha(shown.pixel(x, y)) - qAlpha(tiles.pixel(x, y))));
            EXPECT_LE(worstAlpha, test.leastPsnr == 99 ? 0 : 2);
            EXPECT_EQ(qAlpha(tiles.pixel(80, 70)), 0);
        }
        // No tile may carry EXIF data, since the tiles hold the picture already turned. Each tile
        // either lacks "ICC" or repeats the case's profile bytes.
        for (const auto& tile : outcome.tiles) {
            const std::string tileBytes = readBytes(tile);
            EXPECT_EQ(tile.extension(), tileExtension(test.format)) << tile;
            EXPECT_EQ(tileBytes.find("Exif"), std::string::npos) << tile << " carries an orientation";
            if (test.profile.empty())
                EXPECT_EQ(tileBytes.find("ICC"), std::string::npos) << tile;
            else
                EXPECT_NE(tileBytes.find(test.profile), std::string::npos) << tile << " lacks the profile";
        }
    }
}

// The same translucent picture is encoded once lossless and once lossy. The tiles must keep that
// choice, and in lossless mode reproduce every pixel.
TEST(RealPhotos, ALosslessWebpGivesLosslessTilesAndALossyOneLossyTiles)
{
    const QImage picture = test::translucentPicture(120, 80).convertToFormat(QImage::Format_RGBA8888);
    const RasterView view{picture.constBits(), 120, 80, static_cast<std::size_t>(picture.bytesPerLine()),
                          PixelLayout::Rgba};
    for (const bool lossless : {true, false}) {
        SCOPED_TRACE(lossless ? "lossless" : "lossy");
        test::EngineHarness h;
        h.useMosaic(50, 95);
        // The empty third argument means no colour profile.
        const auto encoded = webpcodec::encode(view, 95, {}, lossless);
        ASSERT_TRUE(encoded.error.empty()) << encoded.error;
        const std::string bytes(encoded.bytes.begin(), encoded.bytes.end());
        writeBytes(h.site / "graphic.webp", bytes);
        fs::create_directories(h.site / "Tavrelfiles");

        const MosaicOutcome outcome = runMosaicStage(PictureFormat::Webp, "graphic.webp", tileKey, h.context());
        ASSERT_TRUE(outcome.written) << "not cut";
        for (const auto& tile : outcome.tiles) {
            const std::string tileBytes = readBytes(tile);
            EXPECT_EQ(webpcodec::isLossless(reinterpret_cast<const std::uint8_t*>(tileBytes.data()), tileBytes.size()),
                      lossless)
                << tile;
        }
        // Both images are converted to ARGB32 so that pixel values compare in one format.
        const QImage shown = test::shownPicture(bytes).convertToFormat(QImage::Format_ARGB32);
        const QImage tiles = test::assembledTiles(outcome.plan, PictureFormat::Webp, h.site / "Tavrelfiles")
                                 .convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(tiles.size(), shown.size());
        int differing = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                differing += shown.pixel(x, y) != tiles.pixel(x, y) ? 1 : 0;
        // Lossy tiles must differ somewhere, showing they were re-encoded lossily rather than
        // copied.
        if (lossless)
            EXPECT_EQ(differing, 0) << "pixels differ from the picture";
        else
            EXPECT_GT(differing, 0) << "lossy tiles are not exact";
    }
}

// Each CMYK variant must be read by ReadJpegFile close to Qt's reading. With the mosaic off it
// must then survive a lock and unlock byte for byte, with no message.
TEST(RealPhotos, CmykJpegsAreReadAndGetNoMessageWhenStoredWhole)
{
    const QImage photo = test::testPicture(64, 48);
    for (const bool ycck : {true, false}) {
        SCOPED_TRACE(ycck ? "YCCK" : "plain CMYK");
        test::EngineHarness h;
        const std::string bytes = test::cmykJpegBytes(photo, ycck);
        writeBytes(h.site / "print.jpg", bytes);
        cDIBSection surface;
        ASSERT_TRUE(ReadJpegFile(surface, h.site / "print.jpg", h.messages));
        // The surface holds what a browser shows: compare with Qt's reading.
        const QImage shown = test::shownPicture(bytes);
        double difference = 0;
        for (int y = 0; y < 48; ++y) {
            for (int x = 0; x < 64; ++x) {
                // The surface stores rows bottom up, so picture row y is row 47 - y. Each pixel is
                // three bytes in blue, green, red order.
                const std::uint8_t* p = surface.pixels().row(47 - y) + 3 * x;
                const QRgb q = shown.pixel(x, y);
                difference += std::abs(p[2] - qRed(q)) + std::abs(p[1] - qGreen(q)) + std::abs(p[0] - qBlue(q));
            }
        }
        // The mean absolute difference per channel sample, over 3 x 64 x 48 samples, may be at
        // most 1.
        EXPECT_LE(difference / (3 * 64 * 48), 1.0);

        ASSERT_TRUE(h.lock("print.jpg"));  // mosaic off: stored whole, as it is
        EXPECT_TRUE(h.messages.texts.empty()) << h.messages.texts.front();
        // Unlocking must restore the file exactly as it was.
        ASSERT_TRUE(h.unlock("print.jpg"));
        EXPECT_EQ(readBytes(h.site / "print.jpg"), bytes);
    }
}

// Each case asks for a mosaic yet must be left uncut: no tiles and one row by one column. It gets
// either no message, or one message that begins with the picture's full path and the given text.
TEST(RealPhotos, PicturesThatCannotBeCutAreStoredWholeWithTheirReason)
{
    const QImage photo = test::testPicture(120, 80);
    const std::string png = test::pngBytes(photo);
    // Half a PNG file. Only the start of the reason is checked; the text after the colon is left
    // open.
    std::string truncatedPng = png.substr(0, png.size() / 2);
    struct Case {
        std::string name;
        PictureFormat format;
        std::string bytes;
        std::string message;  // after the picture's path; empty: no message
    };
    // An acTL chunk marks an animated PNG. AVIF and GIF, which mosaicCanCut refuses, and a 50 x 50
    // PNG are all left whole without a message.
    const Case cases[] = {
        {"animated.png", PictureFormat::Png, withPngChunk(png, pngChunk("acTL", std::string(8, '\0'))),
         " is stored whole, not cut into a mosaic: an animated picture"},
        {"cut.png", PictureFormat::Png, truncatedPng, " is stored whole, not cut into a mosaic: "},
        {"notes.webp", PictureFormat::Webp, "RIFF\x10\0\0\0WEBPnothing at all",
         " is stored whole, not cut into a mosaic: it is no WebP picture that can be read"},
        {"photo.avif", PictureFormat::Avif,
         "\0\0\0\x10"
         "ftypavif\0\0\0\0",
         ""},
        {"logo.gif", PictureFormat::Gif, "", ""},
        {"small.png", PictureFormat::Png, test::pngBytes(test::testPicture(50, 50)), ""},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        test::EngineHarness h;
        h.useMosaic(50, 90);
        // The GIF is written by test::writeGif, not from the empty bytes field.
        if (test.format == PictureFormat::Gif)
            test::writeGif(photo, h.site / test.name);
        else
            writeBytes(h.site / test.name, test.bytes);
        fs::create_directories(h.site / "Tavrelfiles");
        const MosaicOutcome outcome = runMosaicStage(test.format, test.name, tileKey, h.context());
        EXPECT_FALSE(outcome.written);
        EXPECT_EQ(outcome.rows * outcome.cols, 1);
        // Nothing may be left in Tavrelfiles, not even a partial tile.
        EXPECT_EQ(test::filesBelow(h.site / "Tavrelfiles"), std::vector<std::string>{});
        if (test.message.empty()) {
            EXPECT_TRUE(h.messages.texts.empty()) << h.messages.texts.front();
        } else {
            ASSERT_EQ(h.messages.texts.size(), 1u);
            // The message starts with the picture's full path, then the case's text.
            EXPECT_TRUE(h.messages.texts[0].starts_with((h.site / test.name).string() + test.message))
                << h.messages.texts[0];
        }
    }
}

// ---- private metadata ----

TEST(PrivateMetadata, RemovedLosslesslyKeepingOrientationAndProfile)
{
    const QImage photo = test::testPicture(60, 40);
    const std::string p3 = test::displayP3Profile();
    const std::string profile = test::iccSegments(p3, 2);
    // A JPEG marker segment is 0xFF, the marker, and a big-endian length that counts its own two
    // bytes plus the content.
    auto segment = [](char marker, const std::string& content) {
        const auto length = content.size() + 2;
        return std::string{'\xFF', marker, static_cast<char>(length >> 8), static_cast<char>(length)} + content;
    };
    // APP1 with the XMP namespace identifier, APP13 with the Photoshop identifier, and a COM
    // comment each name the place. So does the text appended after the end marker.
    const std::string xmp = segment('\xE1', std::string("http://ns.adobe.com/xap/1.0/\0", 29) + "<x>Secret Bay</x>");
    const std::string iptc = segment('\xED', std::string("Photoshop 3.0\0", 14) + "Secret Bay.");
    const std::string comment = segment('\xFE', "Secret Bay");
    const std::string jpeg =
        test::withSegments(test::jpegBytes(photo), test::exifSegment(6, true) + profile + xmp + iptc + comment)
        + "trailing video of Secret Bay";

    // All of it must go, including the bytes after the end marker. The profile segments must stay
    // whole and in order, the coded image untouched, and orientation 6 must still read back. The
    // picture must show as before.
    const std::string stripped = stripPrivateMetadata(jpeg);
    for (const std::string& secret : {std::string(test::cameraSerial), test::gpsLatitudeBytes(),
                                      std::string("Secret Bay"), std::string("Photoshop")})
        EXPECT_EQ(stripped.find(secret), std::string::npos) << secret;
    EXPECT_NE(stripped.find(profile), std::string::npos) << "the profile, whole and in order";
    EXPECT_EQ(jpegImageData(stripped), jpegImageData(jpeg)) << "the coded picture is untouched";
    const auto metadata = readJpegMetadata(reinterpret_cast<const std::uint8_t*>(stripped.data()), stripped.size());
    EXPECT_EQ(metadata.orientation, 6);
    EXPECT_EQ(metadata.iccSegments, profile);
    EXPECT_EQ(test::shownPicture(stripped), test::shownPicture(jpeg)) << "shown as before";
    // Stripping a second time changes nothing more.
    EXPECT_EQ(stripPrivateMetadata(stripped), stripped);

    // Orientation 1 needs no EXIF at all; a picture without metadata stays a byte copy.
    const std::string upright = test::withSegments(test::jpegBytes(photo), test::exifSegment(1, true));
    EXPECT_EQ(stripPrivateMetadata(upright), test::jpegBytes(photo));
    for (const std::string& plain : {test::jpegBytes(photo), test::cmykJpegBytes(photo, true), test::pngBytes(photo)})
        EXPECT_EQ(stripPrivateMetadata(plain), plain);
}

TEST(PrivateMetadata, PngWebpAndGif)
{
    const QImage photo = test::translucentPicture(60, 40);
    const std::string secret = "Secret Bay";
    // The first 10 bytes of the segment are the APP1 marker, its length, and "Exif" followed by
    // two zero bytes.
    const std::string exifTiff = test::exifSegment(3, true).substr(10);  // the TIFF structure alone

    const std::string png = test::pngBytes(photo, QColorSpace::DisplayP3);
    // tEXt and iTXt (XMP) carry the place, and eXIf carries the TIFF data. After stripping the
    // place is gone, but iCCP and eXIf remain, so colour and orientation show the same.
    const std::string taggedPng = withPngChunk(png, pngChunk("tEXt", "Location\0" + secret) + pngChunk("eXIf", exifTiff)
                                                        + pngChunk("iTXt", "XML:com.adobe.xmp\0\0\0\0\0" + secret));
    const std::string strippedPng = stripPrivateMetadata(taggedPng);
    EXPECT_EQ(strippedPng.find(secret), std::string::npos);
    EXPECT_EQ(strippedPng.find(test::cameraSerial), std::string::npos);
    EXPECT_NE(strippedPng.find("iCCP"), std::string::npos);
    EXPECT_NE(strippedPng.find("eXIf"), std::string::npos) << "the orientation stays";
    EXPECT_EQ(test::shownPicture(strippedPng), test::shownPicture(png));

    // A WebP with a profile (so an extended one), then EXIF and XMP chunks.
    const QImage rgba = photo.convertToFormat(QImage::Format_RGBA8888);
    const RasterView view{rgba.constBits(), 60, 40, static_cast<std::size_t>(rgba.bytesPerLine()), PixelLayout::Rgba};
    const auto encoded = webpcodec::encode(view, 90, test::displayP3Profile());
    std::string webp(encoded.bytes.begin(), encoded.bytes.end());
    // A RIFF chunk is the four-character type, a little-endian 32-bit content size, the content,
    // and one zero pad byte when the size is odd.
    auto riffChunk = [](const std::string& type, const std::string& content) {
        const auto size = static_cast<std::uint32_t>(content.size());
        return type
               + std::string{static_cast<char>(size), static_cast<char>(size >> 8), static_cast<char>(size >> 16),
                             static_cast<char>(size >> 24)}
               + content + (size % 2 ? std::string(1, '\0') : "");
    };
    webp += riffChunk("EXIF", exifTiff) + riffChunk("XMP ", "<x>" + secret + "</x>");
    // Appending chunks grows the file, so the RIFF size at bytes 4 to 7 is rewritten,
    // little-endian, as the file size less the 8-byte RIFF header.
    const auto riffSize = static_cast<std::uint32_t>(webp.size() - 8);
    for (int i = 0; i < 4; ++i)
        webp[4 + static_cast<std::size_t>(i)] = static_cast<char>(riffSize >> (8 * i));
    // Byte 20 is the first byte after 12 bytes of RIFF header and 8 bytes of VP8X chunk header.
    // There 0x08 marks EXIF and 0x04 marks XMP.
    webp[20] = static_cast<char>(webp[20] | 0x0C);  // VP8X flags: EXIF and XMP present
    const std::string strippedWebp = stripPrivateMetadata(webp);
    EXPECT_EQ(strippedWebp.find(secret), std::string::npos);
    EXPECT_EQ(strippedWebp.find(test::cameraSerial), std::string::npos);
    EXPECT_EQ(strippedWebp[20] & 0x0C, 0x08) << "EXIF (the orientation) stays, XMP is gone";
    // The ICC profile must survive stripping unchanged.
    EXPECT_EQ(webpcodec::iccProfile(reinterpret_cast<const std::uint8_t*>(strippedWebp.data()), strippedWebp.size()),
              test::displayP3Profile());
    EXPECT_EQ(test::shownPicture(strippedWebp), test::shownPicture(webp));

    // A GIF with a comment block after its colour table.
    test::ScratchFolder folder;
    test::writeGif(test::testPicture(30, 20), folder / "a.gif");
    const std::string gif = readBytes(folder / "a.gif");
    // 13 bytes of GIF header and logical screen descriptor, then a colour table of 256 three-byte
    // entries, which this test expects test::writeGif to write.
    const std::size_t afterTable = 13 + 3 * 256;
    // A comment extension is 0x21 0xFE, one sub-block whose first byte gives its length, and a
    // zero terminator.
    const std::string commented = gif.substr(0, afterTable) + "\x21\xFE" + static_cast<char>(secret.size()) + secret
                                  + '\0' + gif.substr(afterTable);
    const std::string strippedGif = stripPrivateMetadata(commented);
    // Stripping must remove the whole extension and nothing else, giving back the file as written.
    EXPECT_EQ(strippedGif, gif);
}

}  // namespace
}  // namespace tavrel
