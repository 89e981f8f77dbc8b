#include "platform/memorypages.h"

#include <cstdint>

#ifdef __GLIBC__
#include <malloc.h>
#endif
#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace tavrel {

#ifdef __linux__
namespace {

// Gives advice for the whole units (pages, large pages) that lie inside
// [begin, begin + length); a unit only partly inside is left alone.
void adviseWholeUnitsInside(void* begin, std::size_t length, std::uintptr_t unit, int advice)
{
    const auto start = reinterpret_cast<std::uintptr_t>(begin);
    const std::uintptr_t first = (start + unit - 1) / unit * unit;
    const std::uintptr_t end = (start + length) / unit * unit;
    if (end > first)
        (void)::madvise(reinterpret_cast<void*>(first), end - first, advice);
}

}  // namespace
#endif

void returnLargeBlocksWhenFreed()
{
#ifdef __GLIBC__
    // A fixed threshold also stops the allocator from raising it after the
    // first large block is freed, which would keep the next ones.
    (void)::mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
}

void preferLargePages(void* begin, std::size_t length)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    adviseWholeUnitsInside(begin, length, std::uintptr_t{2} << 20, MADV_HUGEPAGE);
#else
    (void)begin;
    (void)length;
#endif
}

void prepareForWriting(void* begin, std::size_t length)
{
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    static const auto pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(begin) / pageSize * pageSize;
    const auto end = reinterpret_cast<std::uintptr_t>(begin) + length;
    if (length > 0)
        (void)::madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
#else
    (void)begin;
    (void)length;
#endif
}

void giveBackPages(void* begin, std::size_t length)
{
#ifdef __linux__
    adviseWholeUnitsInside(begin, length, static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE)), MADV_DONTNEED);
#else
    (void)begin;
    (void)length;
#endif
}

}  // namespace tavrel
