#pragma once
// Photos as phones and cameras write them, made on the spot: EXIF with an
// orientation, a place and a camera serial; colour profiles split over
// several segments; CMYK JPEGs; pictures with transparency. And what a
// browser shows of them.

#include "imaging/mosaicplan.h"
#include "imaging/pictureformat.h"

#include <QColorSpace>
#include <QImage>

#include <filesystem>
#include <string>

namespace tavrel::test {

// Texts that the private metadata of photoExif carries; none may be
// published when the metadata is removed.
inline constexpr const char* cameraSerial = "SN-4711-SECRET!";
// The GPS latitude of photoExif as its EXIF holds it (three rationals).
std::string gpsLatitudeBytes();

// An APP1 EXIF segment (marker and length included) with the orientation
// and, when private is true, a GPS position and a camera serial.
std::string exifSegment(int orientation, bool withPrivateData);

// profile as APP2 ICC_PROFILE segments, cut into pieces parts.
std::string iccSegments(const std::string& profile, int pieces);

// A Display P3 ICC profile.
std::string displayP3Profile();

// jpeg with segments put in after its SOI and JFIF markers.
std::string withSegments(const std::string& jpeg, const std::string& segments);

// picture as JPEG bytes at quality (Qt's writer: SOI, JFIF, tables, ...).
std::string jpegBytes(const QImage& picture, int quality = 95);

// picture as a CMYK JPEG: YCCK as Adobe writes it, with inks that show
// about as picture does; or, when ycck is false, plain CMYK (Adobe
// transform 0) in other colours.
std::string cmykJpegBytes(const QImage& picture, bool ycck, int quality = 95);

// picture (with its alpha) as a lossy WebP at quality.
std::string webpBytes(const QImage& picture, int quality);

// picture as a PNG (Qt's writer), tagged with space when it has one.
std::string pngBytes(const QImage& picture, const QColorSpace& space = {});

// A photo-like picture with a transparent hole in its lower right part, a
// half-transparent band along its top and the rest opaque.
QImage translucentPicture(int width, int height);

// A picture as a browser shows it: the EXIF orientation applied, colours as
// the file holds them (no colour conversion), alpha kept.
QImage shownPicture(const std::string& bytes);

// The picture a mosaic's tiles make when laid out as the page lays them out.
QImage assembledTiles(const MosaicPlan& plan, PictureFormat format, const std::filesystem::path& tileFolder);

// Peak signal-to-noise ratio in dB of b against a over a's area (the
// colour channels, as seen over black where there is transparency); 99 for
// identical pictures.
double psnr(const QImage& a, const QImage& b);

}  // namespace tavrel::test
