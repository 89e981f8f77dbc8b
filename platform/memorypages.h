#pragma once
// Giving memory back to the system before the block that holds it is freed:
// a picture cut band by band needs none of a band's pixels once its tiles
// are written, while the next picture is already being decoded beside it.

#include <cstddef>

namespace tavrel {

// Hands the whole pages inside [begin, begin + length) back to the system;
// their bytes read as zeros afterwards, and the block stays valid to free.
// Does nothing where the platform has no such call.
void giveBackPages(void* begin, std::size_t length);

// Asks for the block [begin, begin + length), large and about to be filled
// at once, to be backed by large pages where the system has them: far fewer
// page faults for a decoded picture. Does nothing elsewhere.
void preferLargePages(void* begin, std::size_t length);

// Has the pages of [begin, begin + length) made ready to be written (their
// fresh zeroes put in) now, on this thread, without touching their bytes:
// the thread that writes them later then finds them ready. Does nothing
// where the platform has no such call.
void prepareForWriting(void* begin, std::size_t length);

// Makes every large block (a picture file's bytes, an encoded tile) come
// from the system and go back to it when freed, instead of staying in the
// heap for later: a batch of large pictures then holds no more memory than
// the pictures it is working on. Called once, first thing in main.
void returnLargeBlocksWhenFreed();

}  // namespace tavrel
