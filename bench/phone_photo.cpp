// Makes a JPEG look as a phone writes it: the picture's bytes with an EXIF
// orientation and, when asked, a Display P3 colour profile put in after its
// JFIF header, for the benchmark of what turning a photo and carrying its
// profile into every tile cost.
//   phone_photo IN OUT --orientation 1-8 [--display-p3]

#include <QColorSpace>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string segment(unsigned char marker, const std::string& content)
{
    const auto length = content.size() + 2;
    return std::string{'\xFF', static_cast<char>(marker), static_cast<char>(length >> 8), static_cast<char>(length)}
           + content;
}

// APP1 EXIF holding one little-endian IFD with the orientation alone.
std::string exifOrientation(int orientation)
{
    std::string tiff("II*\0\x08\0\0\0\x01\0", 10);
    tiff += std::string("\x12\x01\x03\0\x01\0\0\0", 8);
    tiff += static_cast<char>(orientation);
    tiff += std::string(3, '\0');
    tiff += std::string(4, '\0');  // no next IFD
    return segment(0xE1, std::string("Exif\0\0", 6) + tiff);
}

// The Display P3 profile in one APP2 ICC_PROFILE segment.
std::string displayP3Segment()
{
    const QByteArray icc = QColorSpace(QColorSpace::DisplayP3).iccProfile();
    return segment(0xE2, std::string("ICC_PROFILE\0\x01\x01", 14) + icc.toStdString());
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 5 || std::strcmp(argv[3], "--orientation") != 0) {
        std::fprintf(stderr, "usage: phone_photo IN OUT --orientation 1-8 [--display-p3]\n");
        return 2;
    }
    const int orientation = std::atoi(argv[4]);
    const bool displayP3 = argc > 5 && std::strcmp(argv[5], "--display-p3") == 0;
    if (orientation < 1 || orientation > 8) {
        std::fprintf(stderr, "phone_photo: the orientation is 1 to 8\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::string jpeg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (jpeg.size() < 4 || jpeg.compare(0, 2, "\xFF\xD8") != 0) {
        std::fprintf(stderr, "phone_photo: %s is no JPEG\n", argv[1]);
        return 1;
    }
    // After SOI and, when there is one, the JFIF APP0 segment.
    std::size_t at = 2;
    if (jpeg.size() > 6 && static_cast<unsigned char>(jpeg[3]) == 0xE0)
        at = 4 + (static_cast<std::size_t>(static_cast<unsigned char>(jpeg[4])) << 8)
             + static_cast<unsigned char>(jpeg[5]);
    std::string segments = exifOrientation(orientation);
    if (displayP3)
        segments += displayP3Segment();
    jpeg.insert(at, segments);
    std::ofstream out(argv[2], std::ios::binary);
    out.write(jpeg.data(), static_cast<std::streamsize>(jpeg.size()));
    return out ? 0 : 1;
}
