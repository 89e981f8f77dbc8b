#pragma once
// The tile key and its scrambler. A locked picture's tile files are named by
// slices of a 64-digit tile key KEY3; the page script carries only the
// scramble key KEY1 and the scrambled tile key KEY2, from which the browser
// and the unlock recompute KEY3 = decrypt(KEY1, KEY2). These routines compute
// exactly what the script text's decrypt computes.

#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

inline constexpr std::size_t tileKeyLength = 64;

// The longest scramble key a page script may hold: KeyLength is a 16-bit
// count, so no lock writes a longer one.
inline constexpr std::size_t longestScrambleKey = 32767;

// The longest scramble key a lock draws, whatever KeyLength asks. The page
// script's decrypt calls itself once for every five digits of the key, and a
// browser stops a script that nests calls a few thousand deep (node at about
// 6,000, a key of some 31,000 digits): up to 5,000 digits (1,000 calls) every
// browser shows the picture.
inline constexpr std::size_t longestDrawnScrambleKey = 5000;

// Applies scrambling operation c (a digit 0-9) to a digit string: 5 and 0
// reverse, 7 and 2 decrement every digit, 9 and 3 rotate left by one, 8, 6
// and 4 add to each digit the one two places ahead. Keeps the length.
std::string decryptsub(int c, std::string_view key);

// Scrambles key2 by the operations that key1 names: key1 longer than five
// digits is first reduced to five by decrypt(tail after five, first five),
// as if recursively (computed in one pass, in memory linear in the keys). Returns a text as long as key2; an empty key1
// returns key2. Both keys must be digit strings.
std::string decrypt(std::string key1, std::string key2);

// decrypt in two halves, for many key2 under one key1: the (at most five)
// operation digits that key1 comes to, and those operations applied to key.
std::string scrambleOperations(std::string_view key1);
std::string applyOperations(std::string_view operations, std::string key);

// True when text is made of the digits 0-9 only (an empty text is).
bool isDigits(std::string_view text);

// The count equal slices of key, left to right (count divides key's length).
std::vector<std::string> slices(std::string_view key, std::size_t count);

// The 31 names where a picture's tiles can lie: the whole key, its 2 slices
// of 32, 4 of 16, 8 of 8 and 16 of 4 digits, in that order.
std::vector<std::string> candidateNames(std::string_view tileKey);

// Name of the tile in row r, column c (both from 1, rows from the top) of a
// picture cut into rows x cols tiles: slice number (r-1)*cols + c.
std::string tileName(std::string_view tileKey, int rows, int cols, int r, int c);

}  // namespace tavrel
