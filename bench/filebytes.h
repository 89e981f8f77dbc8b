// A file's bytes, read whole, for the yardsticks: nothing when it cannot be
// read.
#pragma once

#include <cstdio>
#include <vector>

inline std::vector<unsigned char> readFileBytes(const char* path)
{
    std::vector<unsigned char> bytes;
    FILE* in = std::fopen(path, "rb");
    if (!in)
        return bytes;
    std::fseek(in, 0, SEEK_END);
    bytes.resize(static_cast<std::size_t>(std::ftell(in)));
    std::fseek(in, 0, SEEK_SET);
    if (std::fread(bytes.data(), 1, bytes.size(), in) != bytes.size())
        bytes.clear();
    std::fclose(in);
    return bytes;
}
