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
    constexpr std::uintptr_t largePage = std::uintptr_t{2} << 20;
    const auto start = reinterpret_cast<std::uintptr_t>(begin);
    const std::uintptr_t first = (start + largePage - 1) / largePage * largePage;
    const std::uintptr_t end = (start + length) / largePage * largePage;
    if (end > first)
        (void)::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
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
    static const auto pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(begin);
    const std::uintptr_t first = (start + pageSize - 1) / pageSize * pageSize;
    const std::uintptr_t end = (start + length) / pageSize * pageSize;
    if (end > first)
        (void)::madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED);
#else
    (void)begin;
    (void)length;
#endif
}

}  // namespace tavrel
