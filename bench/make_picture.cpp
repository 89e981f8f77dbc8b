// Writes a photo-like JPEG of a given size for the benchmark: smooth shapes
// and gradients with fine grain, so it compresses like a real photograph.
//   make_picture WIDTH HEIGHT FILE [grey]

#include <turbojpeg.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: make_picture WIDTH HEIGHT FILE [grey]\n");
        return 2;
    }
    const int width = std::atoi(argv[1]);
    const int height = std::atoi(argv[2]);
    const bool grey = argc > 4;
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
    FILE* out = std::fopen(argv[3], "wb");
    if (!out || std::fwrite(jpeg, 1, size, out) != size || std::fclose(out) != 0) {
        std::perror(argv[3]);
        return 1;
    }
    tjFree(jpeg);
    tjDestroy(handle);
    return 0;
}
