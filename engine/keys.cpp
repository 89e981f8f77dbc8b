/*
 * Implements the digit scrambler behind the tile key and cuts that key into tile names. decryptsub
 * applies one of four operations chosen by a digit. scrambleOperations folds a scramble key of any
 * length down to at most five operation digits, applyOperations runs them over a key, and decrypt
 * chains the two. slices, candidateNames and tileName cut the 64-digit tile key into equal parts.
 */
#include "engine/keys.h"

#include <algorithm>

namespace tavrel {

namespace {

// Maps each digit 0-9 to an operation 1-4, with 1 to 4 mapping to themselves. Any other value
// falls through, and decryptsub then leaves the key unchanged.
int operationOf(int c)
{
    switch (c) {
    case 5:
    case 0:
        return 1;
    case 7:
        return 2;
    case 9:
        return 3;
    case 8:
    case 6:
        return 4;
    default:
        return c;
    }
}

int digitAt(std::string_view key, std::size_t i)
{
    return key[i] - '0';
}

char digitChar(int value)
{
    return static_cast<char>('0' + value);
}

}  // namespace

std::string decryptsub(int c, std::string_view key)
{
    const std::size_t n = key.size();
    std::string result(key);
    switch (operationOf(c)) {
    case 1:
        std::reverse(result.begin(), result.end());
        break;
    case 2:
        for (char& d : result)
            d = d == '0' ? '9' : static_cast<char>(d - 1);
        break;
    case 3:
        if (n > 0)
            std::rotate(result.begin(), result.begin() + 1, result.end());
        break;
    case 4:
        for (std::size_t i = 0; i < n; ++i)
            result[i] = digitChar((digitAt(key, i) + digitAt(key, (i + 2) % n)) % 10);
        break;
    }
    return result;
}

std::string scrambleOperations(std::string_view key1)
{
    // key1 is read in blocks of five from the left, the last block holding
    // the rest. Innermost first, each block is scrambled by the operations
    // that the blocks after it came to. One pass, in memory proportional to
    // the key, however long it is.
    if (key1.size() <= 5)
        return std::string(key1);
    // Start of the last block, which holds 1 to 5 digits. With 12 digits start is 10 (two digits);
    // the blocks at 5 and then 0 are each scrambled by the operations so far, ending in five
    // digits.
    std::size_t start = (key1.size() - 1) / 5 * 5;
    std::string operations(key1.substr(start));
    while (start > 0) {
        start -= 5;
        std::string block(key1.substr(start, 5));
        for (const char d : operations)
            block = decryptsub(d - '0', block);
        operations = std::move(block);
    }
    return operations;
}

std::string applyOperations(std::string_view operations, std::string key)
{
    for (const char d : operations)
        key = decryptsub(d - '0', key);
    return key;
}

std::string decrypt(std::string key1, std::string key2)
{
    return applyOperations(scrambleOperations(key1), std::move(key2));
}

bool isDigits(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

std::vector<std::string> slices(std::string_view key, std::size_t count)
{
    std::vector<std::string> parts;
    // Any remainder of key.size() / count is dropped.
    const std::size_t length = key.size() / count;
    for (std::size_t i = 0; i < count; ++i)
        parts.emplace_back(key.substr(i * length, length));
    return parts;
}

std::vector<std::string> candidateNames(std::string_view tileKey)
{
    std::vector<std::string> names;
    for (std::size_t count : {1, 2, 4, 8, 16}) {
        auto part = slices(tileKey, count);
        names.insert(names.end(), part.begin(), part.end());
    }
    return names;
}

std::string tileName(std::string_view tileKey, int rows, int cols, int r, int c)
{
    // Uses tileKeyLength, not tileKey's size. Rows 2 and cols 4 give 8-digit slices, and r 2, c 3
    // is slice 6, digits 48 to 55.
    const auto length = tileKeyLength / static_cast<std::size_t>(rows * cols);
    const auto number = static_cast<std::size_t>((r - 1) * cols + c - 1);
    return std::string(tileKey.substr(number * length, length));
}

}  // namespace tavrel
