/*
 * Makes test pictures and the encoded bytes that tests feed to the program: JPEG, CMYK JPEG, WebP
 * and PNG encoders, plus hand-built EXIF and ICC marker segments spliced into a JPEG. A decoder
 * reads pictures back. assembledTiles rebuilds a whole picture from a mosaic plan's tile files,
 * and psnr scores how close two decoded pictures are. Together these let a test encode a picture,
 * run the program, reassemble the result and measure it.
 */
#include "support/photos.h"

#include "imaging/jpegcodec.h"
#include "imaging/raster.h"
#include "imaging/webpcodec.h"
#include "support/pictures.h"
#include "support/scratch.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QPainter>

#include <cmath>
#include <stdexcept>

namespace tavrel::test {

namespace {

// Writes the low count bytes of value, least significant first: 0x0102 with count 2 gives the
// bytes 02 01.
void putLittle(std::string& out, std::uint32_t value, int count)
{
    for (int i = 0; i < count; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The same, most significant first, as JPEG segment lengths are stored: 0x0102 with count 2 gives
// 01 02.
void putBig(std::string& out, std::uint32_t value, int count)
{
    for (int i = count - 1; i >= 0; --i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// One directory entry of a little-endian TIFF: tag, type, count, value or offset.
void putEntry(std::string& tiff, int tag, int type, std::uint32_t count, std::uint32_t value)
{
    // Each entry takes 12 bytes (2 + 2 + 4 + 4), which the offsets in exifSegment depend on.
    putLittle(tiff, static_cast<std::uint32_t>(tag), 2);
    putLittle(tiff, static_cast<std::uint32_t>(type), 2);
    putLittle(tiff, count, 4);
    putLittle(tiff, value, 4);
}

// Copies one pixel at a time, keeping alpha only for Rgba rasters.
QImage fromRaster(const Raster& raster)
{
    QImage image(raster.width(), raster.height(),
                 raster.layout() == PixelLayout::Rgba ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < raster.height(); ++y) {
        const std::uint8_t* p = raster.row(y);
        for (int x = 0; x < raster.width(); ++x, p += pixelBytes(raster.layout()))
            image.setPixel(
                x, y, raster.layout() == PixelLayout::Rgba ? qRgba(p[0], p[1], p[2], p[3]) : qRgb(p[0], p[1], p[2]));
    }
    return image;
}

QImage decoded(const std::string& bytes, const std::string& what)
{
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    // WebP goes through the program's own codec and everything else through Qt's reader.
    if (sniffPictureFormat(data, bytes.size()) == PictureFormat::Webp) {
        Raster raster;
        if (auto error = webpcodec::decode(data, bytes.size(), raster))
            throw std::runtime_error("cannot decode " + what + ": " + *error);
        return fromRaster(raster);
    }
    QByteArray array(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&array);
    QImageReader reader(&buffer);
    // Applies the EXIF orientation, so a rotated JPEG comes back the way it would be shown.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        throw std::runtime_error("cannot decode " + what + ": " + reader.errorString().toStdString());
    image.setColorSpace(QColorSpace());  // the file's colours as they are
    // Ends in one of two formats so that pixels compare alike whatever the decoder produced.
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

}  // namespace

// Six 4-byte little-endian values, as the three rationals that the latitude entry declares with
// type 5 and count 3 need.
std::string gpsLatitudeBytes()
{
    std::string bytes;
    for (const std::uint32_t value : {47u, 1u, 22u, 1u, 4242424u, 100000u})
        putLittle(bytes, value, 4);
    return bytes;
}

std::string exifSegment(int orientation, bool withPrivateData)
{
    std::string tiff("II*\0", 4);
    putLittle(tiff, 8, 4);
    // The TIFF header takes 8 bytes. IFD0 then holds a 2-byte count, three 12-byte entries and a
    // 4-byte next offset, so the EXIF directory starts at 50. It has one entry, which puts the GPS
    // directory at 68. That one has two entries, which puts the serial at 98 and the latitude 16
    // bytes later at 114.
    const std::uint32_t ifd0 = 8, exifIfd = ifd0 + 2 + 3 * 12 + 4, gpsIfd = exifIfd + 2 + 12 + 4,
                        serialAt = gpsIfd + 2 + 2 * 12 + 4, latitudeAt = serialAt + 16;
    // Without private data, IFD0 holds only the orientation entry and the offsets above go unused.
    putLittle(tiff, withPrivateData ? 3 : 1, 2);
    putEntry(tiff, 0x0112, 3, 1, static_cast<std::uint32_t>(orientation));
    if (withPrivateData) {
        putEntry(tiff, 0x8769, 4, 1, exifIfd);
        putEntry(tiff, 0x8825, 4, 1, gpsIfd);
    }
    // A zero next-directory offset ends IFD0; the EXIF and GPS directories follow directly at the
    // offsets computed above.
    putLittle(tiff, 0, 4);
    if (withPrivateData) {
        putLittle(tiff, 1, 2);
        putEntry(tiff, 0xA431, 2, 16, serialAt);  // body serial number
        putLittle(tiff, 0, 4);
        putLittle(tiff, 2, 2);
        putEntry(tiff, 0x0001, 2, 2, 'N');         // latitude reference, inline
        putEntry(tiff, 0x0002, 5, 3, latitudeAt);  // latitude
        putLittle(tiff, 0, 4);
        // The serial entry declares 16 bytes, and latitudeAt assumes the serial and its terminator
        // fill exactly those 16.
        tiff += std::string(cameraSerial) + '\0';
        tiff += gpsLatitudeBytes();
    }
    const std::string content = std::string("Exif\0\0", 6) + tiff;
    std::string segment("\xFF\xE1");
    // The length field counts its own two bytes but not the marker, hence the + 2.
    putBig(segment, static_cast<std::uint32_t>(content.size() + 2), 2);
    return segment + content;
}

std::string iccSegments(const std::string& profile, int pieces)
{
    std::string segments;
    // Rounded-up division, so a 1000-byte profile in 3 pieces gives pieces of 334, 334 and 332
    // bytes.
    const std::size_t piece =
        (profile.size() + static_cast<std::size_t>(pieces) - 1) / static_cast<std::size_t>(pieces);
    for (int i = 0; i < pieces; ++i) {
        const std::string part = profile.substr(static_cast<std::size_t>(i) * piece, piece);
        const std::string content =
            std::string("ICC_PROFILE\0", 12) + static_cast<char>(i + 1) + static_cast<char>(pieces) + part;
        segments += "\xFF\xE2";
        putBig(segments, static_cast<std::uint32_t>(content.size() + 2), 2);
        segments += content;
    }
    return segments;
}

std::string displayP3Profile()
{
    const QByteArray icc = QColorSpace(QColorSpace::DisplayP3).iccProfile();
    if (icc.isEmpty())
        throw std::runtime_error("Qt made no Display P3 profile");
    return icc.toStdString();
}

std::string withSegments(const std::string& jpeg, const std::string& segments)
{
    std::size_t at = 2;
    // Segments go straight after the start-of-image marker, or after a leading APP0 segment. That
    // segment's length counts its own two bytes, so a length of 16 puts the new segments at byte
    // 20.
    if (jpeg.compare(2, 2, "\xFF\xE0") == 0)
        at = 4 + (static_cast<unsigned char>(jpeg[4]) << 8 | static_cast<unsigned char>(jpeg[5]));
    return jpeg.substr(0, at) + segments + jpeg.substr(at);
}

std::string jpegBytes(const QImage& picture, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImage plain = picture;
    plain.setColorSpace(QColorSpace());
    if (!plain.save(&buffer, "JPEG", quality))
        throw std::runtime_error("cannot write a JPEG");
    return bytes.toStdString();
}

std::string cmykJpegBytes(const QImage& picture, bool ycck, int quality)
{
    // Adobe's inverted inks: red = cyan x black / 255 and so on.
    std::vector<std::uint8_t> inks(static_cast<std::size_t>(picture.width() * picture.height() * 4));
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb pixel = picture.pixel(x, y);
            // Black is the brightest channel, and never below 1, which keeps the divisions
            // defined. Pixel (100, 50, 0) gives inks 255, 127 and 0 with black 100, and 255 x 100
            // / 255 brings red back to 100.
            const int black = std::max({qRed(pixel), qGreen(pixel), qBlue(pixel), 1});
            // Inks are packed four bytes per pixel with no row padding, which matches the stride
            // passed to the encoder.
            std::uint8_t* p = inks.data() + 4 * static_cast<std::size_t>(y * picture.width() + x);
            p[0] = static_cast<std::uint8_t>(qRed(pixel) * 255 / black);
            p[1] = static_cast<std::uint8_t>(qGreen(pixel) * 255 / black);
            p[2] = static_cast<std::uint8_t>(qBlue(pixel) * 255 / black);
            p[3] = static_cast<std::uint8_t>(black);
        }
    }
    const auto encoded = jpegcodec::encodePixels(inks.data(), picture.width(), picture.height(),
                                                 static_cast<std::size_t>(picture.width()) * 4, true, quality);
    if (!encoded.error.empty())
        throw std::runtime_error("cannot write a CMYK JPEG: " + encoded.error);
    std::string jpeg(encoded.bytes.begin(), encoded.bytes.end());
    if (ycck)
        return jpeg;
    // The same coded samples marked as plain CMYK (Adobe transform 0): a
    // valid CMYK JPEG whose inks are the YCCK samples, so in other colours.
    const auto adobe = jpeg.find("Adobe");
    if (adobe == std::string::npos)
        throw std::runtime_error("the codec wrote no Adobe marker");
    // The transform byte sits 11 bytes after "Adobe", past the 2-byte version and two 2-byte flag
    // words.
    jpeg[adobe + 11] = '\0';
    return jpeg;
}

std::string webpBytes(const QImage& picture, int quality)
{
    // The encoder takes RGBA rows, viewed in place with the image's own stride.
    const QImage rgba = picture.convertToFormat(QImage::Format_RGBA8888);
    const RasterView view{rgba.constBits(), rgba.width(), rgba.height(), static_cast<std::size_t>(rgba.bytesPerLine()),
                          PixelLayout::Rgba};
    const auto encoded = webpcodec::encode(view, quality, {});
    if (!encoded.error.empty())
        throw std::runtime_error("cannot write a WebP: " + encoded.error);
    return std::string(encoded.bytes.begin(), encoded.bytes.end());
}

std::string pngBytes(const QImage& picture, const QColorSpace& space)
{
    QImage tagged = picture;
    tagged.setColorSpace(space);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!tagged.save(&buffer, "PNG"))
        throw std::runtime_error("cannot write a PNG");
    return bytes.toStdString();
}

QImage translucentPicture(int width, int height)
{
    QImage picture = testPicture(width, height).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const QRgb p = picture.pixel(x, y);
            // In an 8 x 12 picture only column 5 lies strictly between 4 and 6, so its rows 5 to
            // 11 turn fully transparent, and rows 0 to 2 get alpha 128. The two regions cannot
            // overlap, since one lies above a quarter of the height and the other below a third.
            if (x > width / 2 && x < width * 3 / 4 && y > height / 3)
                picture.setPixel(x, y, qRgba(0, 0, 0, 0));
            else if (y < height / 4)
                picture.setPixel(x, y, qRgba(qRed(p), qGreen(p), qBlue(p), 128));
        }
    }
    return picture;
}

QImage shownPicture(const std::string& bytes)
{
    return decoded(bytes, "the picture");
}

QImage assembledTiles(const MosaicPlan& plan, PictureFormat format, const std::filesystem::path& tileFolder)
{
    // Column widths are summed from the first row and band heights from every row, so the tiles
    // line up only if all rows share those widths.
    int width = 0, height = 0;
    for (int c = 0; c < plan.cols; ++c)
        width += plan.row[0].width[static_cast<std::size_t>(c)];
    for (int r = 0; r < plan.rows; ++r)
        height += plan.row[static_cast<std::size_t>(r)].height;
    QImage whole(width, height, QImage::Format_ARGB32);
    whole.fill(Qt::transparent);
    QPainter painter(&whole);
    // Source mode copies tile pixels, alpha included, instead of blending them over the
    // transparent fill.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    int y = 0;  // plan row 1 is the bottom band: lay out from the last
    for (int r = plan.rows - 1; r >= 0; --r) {
        const MosaicRow& row = plan.row[static_cast<std::size_t>(r)];
        int x = 0;
        for (int c = 0; c < plan.cols; ++c) {
            const auto file = tileFolder / (row.name[static_cast<std::size_t>(c)] + std::string(tileExtension(format)));
            const QImage tile = decoded(readBytes(file), file.filename().string());
            // A tile of the wrong size throws rather than being drawn out of place.
            if (tile.width() != row.width[static_cast<std::size_t>(c)] || tile.height() != row.height)
                throw std::runtime_error(file.filename().string() + " is not the size the plan gives it");
            painter.drawImage(x, y, tile);
            x += tile.width();
        }
        y += row.height;
    }
    painter.end();
    return whole;
}

double psnr(const QImage& shownA, const QImage& shownB)
{
    // Colours as seen over black: what lies under a transparent pixel is not seen.
    const QImage a = shownA.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage b = shownB.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Only a's area is compared, and a b smaller than a in either direction scores 0.
    if (b.width() < a.width() || b.height() < a.height())
        return 0;
    double squares = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            for (const int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)})
                squares += d * d;
        }
    }
    // Identical pictures get 99 in place of the infinite value the formula would give.
    if (squares == 0)
        return 99;
    // The mean squared error runs over three channels of every pixel in a. An error of 1 in every
    // channel gives 10 x log10(65025), about 48.1.
    return 10 * std::log10(255.0 * 255.0 / (squares / (3.0 * a.width() * a.height())));
}

}  // namespace tavrel::test
