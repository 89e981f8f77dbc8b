// Writes a photo-like JPEG of a given size for the benchmark: smooth shapes
// and gradients with fine grain, so it compresses like a real photograph.
// As a phone writes it, with an EXIF orientation and a Display P3 colour
// profile, when asked.
//   make_picture WIDTH HEIGHT FILE [grey] [--orientation 1-8] [--display-p3]

#include <QByteArray>
#include <QColorSpace>
#include <turbojpeg.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// A JPEG marker segment: marker, length, content.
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
    if (argc < 4) {
        std::fprintf(stderr, "usage: make_picture WIDTH HEIGHT FILE [grey] [--orientation 1-8] [--display-p3]\n");
        return 2;
    }
    const int width = std::atoi(argv[1]);
    const int height = std::atoi(argv[2]);
    bool grey = false, displayP3 = false;
    int orientation = 0;  // no EXIF
    for (int i = 4; i < argc; ++i) {
        if (std::strcmp(argv[i], "grey") == 0)
            grey = true;
        else if (std::strcmp(argv[i], "--display-p3") == 0)
            displayP3 = true;
        else if (std::strcmp(argv[i], "--orientation") == 0 && i + 1 < argc)
            orientation = std::atoi(argv[++i]);
        else
            orientation = -1;
    }
    if (orientation < 0 || orientation > 8) {
        std::fprintf(stderr, "make_picture: the options are grey, --orientation 1-8 and --display-p3\n");
        return 2;
    }
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 3);
    std::mt19937 random(12345);
    std::normal_distribution<float> grain(0.0f, 6.0f);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const float u = static_cast<float>(x) / width, v = static_cast<float>(y) / height;
            const float shape = std::sin(u * 9.0f + std::cos(v * 7.0f) * 2.0f) * std::cos(v * 11.0f - u * 3.0f);
            const float g = grain(random);
            unsigned char* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 3];
            const auto clamp = [](float value) {
                return static_cast<unsigned char>(std::fmin(255.0f, std::fmax(0.0f, value)));
            };
            p[0] = clamp(120 + 90 * shape + 40 * u + g);
            p[1] = grey ? p[0] : clamp(100 + 70 * std::cos(u * 5.0f + v * 4.0f) + 50 * v + g);
            p[2] = grey ? p[0] : clamp(90 + 80 * std::sin(v * 6.0f - u * 2.0f) + g);
        }
    }
    tjhandle handle = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    if (tjCompress2(handle, pixels.data(), width, 0, height, TJPF_RGB, &jpeg, &size, grey ? TJSAMP_GRAY : TJSAMP_420,
                    92, 0)
        != 0) {
        std::fprintf(stderr, "make_picture: %s\n", tjGetErrorStr2(handle));
        return 1;
    }
    std::string bytes(reinterpret_cast<const char*>(jpeg), size);
    tjFree(jpeg);
    // The segments go after SOI and the JFIF segment, as cameras put them.
    const std::size_t afterJfif =
        4 + (static_cast<unsigned char>(bytes[4]) << 8 | static_cast<unsigned char>(bytes[5]));
    bytes.insert(afterJfif,
                 (orientation > 0 ? exifOrientation(orientation) : "") + (displayP3 ? displayP3Segment() : ""));
    FILE* out = std::fopen(argv[3], "wb");
    if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fclose(out) != 0) {
        std::perror(argv[3]);
        return 1;
    }
    tjDestroy(handle);
    return 0;
}
