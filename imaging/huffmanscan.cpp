#include "imaging/huffmanscan.h"

#include <bit>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <system_error>
#include <thread>

namespace tavrel::huffmanscan {

namespace {

// Codes (and, for an AC step, code and value bits together) of up to this
// many bits are looked up in one go.
constexpr int fastBits = 10;
// Two AC steps that fit in this many bits are taken in one go.
constexpr int pairBits = 12;
// Zero bytes after the data: one MCU (10 blocks of at most 64 codes of 16 bits
// and their 15 value bits) never reads further past the data's end, so an MCU
// is checked against the end once it is done.
constexpr std::size_t tailPadding = 4096;
// Data this long is read by two threads, one from its middle.
constexpr std::size_t splitFrom = 256 * 1024;
// Block starts the second thread keeps for the first to meet it on.
constexpr std::size_t meetingPoints = 4096;

// A step: the bits it takes, how far it moves along the block's 64
// coefficients, and whether it ends the block.
constexpr std::uint16_t stepBits = 31;
constexpr int advanceShift = 5;
constexpr std::uint16_t endsBlock = 1u << 10;

struct Decoder {
    // Canonical decoding: maxCode[l] is the largest code of l bits (-1: none),
    // and code + offset[l] the index of its symbol.
    std::array<std::int32_t, 18> maxCode{};
    std::array<std::int32_t, 17> offset{};
    std::array<std::uint8_t, 256> symbols{};
    // For every fastBits-bit look ahead: the whole step when it fits, else 0;
    // and the code's length and symbol when the code fits, else 0.
    std::array<std::uint16_t, 1u << fastBits> steps{};
    std::array<std::uint16_t, 1u << fastBits> codes{};
    // For every pairBits-bit look ahead of an AC table: one step or two that
    // fit, as bits | advance << 4 | pairEnds; 0 when the first does not fit.
    std::array<std::uint16_t, 1u << pairBits> pairs{};
};

constexpr std::uint16_t pairEnds = 1u << 10;

void buildPairs(Decoder& decoder)
{
    constexpr std::uint32_t all = (1u << pairBits) - 1;
    for (std::uint32_t ahead = 0; ahead <= all; ++ahead) {
        const std::uint16_t first = decoder.steps[ahead >> (pairBits - fastBits)];
        if (first == 0)
            continue;
        unsigned bits = first & stepBits, advance = first >> advanceShift & 31;
        bool ends = (first & endsBlock) != 0;
        if (!ends) {
            // The second step, when all its bits are among those looked at.
            const std::uint32_t rest = (ahead << bits) & all;
            const std::uint16_t second = decoder.steps[rest >> (pairBits - fastBits)];
            if (second != 0 && (second & stepBits) <= pairBits - bits) {
                bits += second & stepBits;
                advance += second >> advanceShift & 31;
                ends = (second & endsBlock) != 0;
            }
        }
        decoder.pairs[ahead] = static_cast<std::uint16_t>(bits | advance << 4 | (ends ? pairEnds : 0));
    }
}

bool build(const Table& table, bool dc, Decoder& decoder)
{
    int count = 0;
    for (int length = 1; length <= 16; ++length)
        count += table.counts[length];
    if (count > 256)
        return false;
    std::int32_t code = 0;
    int index = 0;
    for (int length = 1; length <= 16; ++length) {
        const int codes = table.counts[length];
        decoder.maxCode[length] = -1;
        if (codes != 0) {
            decoder.offset[length] = index - code;
            for (int i = 0; i < codes; ++i, ++index, ++code) {
                const std::uint8_t symbol = table.symbols[index];
                if (dc && symbol > 15)
                    return false;
                decoder.symbols[index] = symbol;
                // The all-ones code of a length is never a code.
                if (code + 1 >= (std::int32_t{1} << length))
                    return false;
                if (length > fastBits)
                    continue;
                const int valueBits = symbol & 15, run = symbol >> 4;
                std::uint16_t step = 0;
                if (dc)
                    step = length + valueBits <= fastBits ? length + valueBits : 0;
                else if (valueBits != 0)
                    step = length + valueBits <= fastBits ? (length + valueBits) | (run + 1) << advanceShift : 0;
                else
                    step = run == 15 ? length | 16 << advanceShift : length | endsBlock;
                const int spread = fastBits - length;
                for (std::uint32_t ahead = 0; ahead < (1u << spread); ++ahead) {
                    const std::uint32_t at = (static_cast<std::uint32_t>(code) << spread) | ahead;
                    decoder.steps[at] = step;
                    decoder.codes[at] = static_cast<std::uint16_t>(length << 8 | symbol);
                }
            }
            decoder.maxCode[length] = code - 1;
        }
        code <<= 1;
    }
    decoder.maxCode[17] = std::numeric_limits<std::int32_t>::max();
    if (!dc)
        buildPairs(decoder);
    return true;
}

inline std::uint64_t bigEndianWord(const std::uint8_t* bytes)
{
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    if constexpr (std::endian::native == std::endian::little)
        word = __builtin_bswap64(word);
    return word;
}

// The data's bits, read from the top of a word that is topped up without a
// branch: a word is loaded where its bits run out, and only the bits it
// lacks are taken from it.
struct Bits {
    const std::uint8_t* next = nullptr;  // the next byte not yet in the word
    std::uint64_t word = 0;
    unsigned count = 0;  // bits in the word, 56 to 63 after a top-up

    Bits(const std::uint8_t* plain, std::uint64_t at) : next(plain + (at >> 3))
    {
        topUp();
        take(static_cast<unsigned>(at & 7));
    }
    void topUp()
    {
        word |= bigEndianWord(next) >> count;
        next += (63 - count) >> 3;
        count |= 56;
    }
    void take(unsigned bits)
    {
        word <<= bits;
        count -= bits;
    }
    std::uint64_t at(const std::uint8_t* plain) const { return std::uint64_t(next - plain) * 8 - count; }
};

// The symbol of a code whose step does not fit: its length in bits, or 0
// when the bits are no code of the table.
inline int slowSymbol(const Decoder& decoder, std::uint64_t ahead, std::uint8_t& symbol)
{
    if (const std::uint16_t known = decoder.codes[ahead >> (64 - fastBits)]) {
        symbol = static_cast<std::uint8_t>(known);
        return known >> 8;
    }
    for (int length = fastBits + 1; length <= 16; ++length) {
        const auto code = static_cast<std::int32_t>(ahead >> (64 - length));
        if (code <= decoder.maxCode[length]) {
            symbol = decoder.symbols[static_cast<std::size_t>(code + decoder.offset[length])];
            return length;
        }
    }
    return 0;
}

// One block; false when a code is none of the table's, or the block runs
// past its 64 coefficients. A code and its value bits take at most 31 bits,
// which a topped-up word always holds.
inline bool readBlock(Bits& bits, const Decoder& dc, const Decoder& ac)
{
    bits.topUp();
    if (const std::uint16_t step = dc.steps[bits.word >> (64 - fastBits)]) {
        bits.take(step & stepBits);
    } else {
        std::uint8_t size = 0;
        const int length = slowSymbol(dc, bits.word, size);
        if (length == 0)
            return false;
        bits.take(static_cast<unsigned>(length) + size);
    }
    for (int k = 1; k < 64;) {
        // A topped-up word holds four pairs of steps: only then, or before a
        // single step, is it topped up again.
        bits.topUp();
        std::uint16_t pair = 0;
        for (int inWord = 0; inWord < 4; ++inWord) {
            pair = ac.pairs[bits.word >> (64 - pairBits)];
            const int after = k + (pair >> 4 & 63);
            if (pair == 0 || after >= 64) {
                pair = 0;
                break;
            }
            bits.take(pair & 15);
            if (pair & pairEnds)
                return true;
            k = after;
        }
        if (pair != 0)
            continue;
        // One step at a time: a long code, or steps that reach the block's end.
        bits.topUp();
        if (const std::uint16_t step = ac.steps[bits.word >> (64 - fastBits)]) {
            bits.take(step & stepBits);
            if (step & endsBlock)
                return true;
            k += step >> advanceShift & 31;
            if (k >= 64)
                return k == 64;
            continue;
        }
        std::uint8_t symbol = 0;
        const int length = slowSymbol(ac, bits.word, symbol);
        if (length == 0)
            return false;
        const int run = symbol >> 4, valueBits = symbol & 15;
        bits.take(static_cast<unsigned>(length + valueBits));
        if (valueBits != 0)
            k += run + 1;
        else if (run == 15)
            k += 16;
        else
            break;
        if (k > 64)
            return false;
    }
    return true;
}

struct Scan {
    const std::uint8_t* plain = nullptr;  // the data without its stuffed zero bytes, then tailPadding zeros
    std::uint64_t bits = 0;               // the data's bits, the padding not counted
    std::vector<const Decoder*> dc, ac;   // per block of an MCU
    std::uint64_t blocks = 0;             // in the whole scan

    // Reads the block at phase in its MCU, and moves phase on to the next.
    bool read(std::size_t& phase, Bits& reader) const
    {
        const bool sound = readBlock(reader, *dc[phase], *ac[phase]);
        if (++phase == dc.size())
            phase = 0;
        return sound;
    }
    // Only the padding bits of the last byte are left after at.
    bool endsAt(std::uint64_t at) const { return at <= bits && bits - at < 8; }
};

// Copies data into plain without the zero byte stuffed after each 0xFF, up
// to the data's end or, with toEndMarker, up to the end marker that must
// close it: the bytes copied, or nothing when another marker comes first.
std::optional<std::size_t> unstuff(const std::uint8_t* data, std::size_t size, std::uint8_t* plain, bool toEndMarker)
{
    const std::uint8_t* from = data;
    const std::uint8_t* const end = data + size;
    std::uint8_t* to = plain;
    for (;;) {
        const auto* mark =
            static_cast<const std::uint8_t*>(std::memchr(from, 0xFF, static_cast<std::size_t>(end - from)));
        const std::uint8_t* const upTo = mark != nullptr ? mark : end;
        std::memcpy(to, from, static_cast<std::size_t>(upTo - from));
        to += upTo - from;
        if (mark == nullptr) {
            if (toEndMarker)
                return std::nullopt;
            return static_cast<std::size_t>(to - plain);
        }
        if (end - mark < 2)
            return std::nullopt;
        if (mark[1] != 0x00) {
            if (!toEndMarker || mark[1] != 0xD9)
                return std::nullopt;
            return static_cast<std::size_t>(to - plain);
        }
        *to++ = 0xFF;
        from = mark + 2;
    }
}

// The second thread's look at the scan, from a byte in its middle, as if an
// MCU began there. Where it is right, the first thread meets one of its
// block starts at the same block of an MCU; from there on both would read
// the same, so the first thread stops and takes the rest from it. Its bit
// positions count from the middle.
struct FromTheMiddle {
    std::size_t bytes = 0;                     // of its part, without the stuffed zeros
    bool closed = false;                       // its part ends with the end marker and has no other
    std::vector<std::uint64_t> starts;         // its first block starts, a block of an MCU's first at 0
    std::uint64_t blocks = 0;                  // read in turn, none failing, before it stopped
    std::array<std::uint64_t, 64> lastEnds{};  // the end of block i at i % 64, for the last 64

    void read(const Scan& part)
    {
        std::uint64_t from = 0;
        for (int attempt = 0; attempt < 64 && from < part.bits; ++attempt) {
            starts.clear();
            blocks = 0;
            Bits bits(part.plain, from);
            std::uint64_t at = from;
            std::size_t phase = 0;
            while (blocks < part.blocks) {
                if (blocks < meetingPoints)
                    starts.push_back(at);
                const bool read = part.read(phase, bits);
                at = bits.at(part.plain);
                if (!read || at > part.bits)
                    break;
                lastEnds[blocks % lastEnds.size()] = at;
                ++blocks;
            }
            if (blocks >= meetingPoints || at > part.bits)
                return;
            // It went wrong at once: try again from the next byte.
            from = (at / 8 + 1) * 8;
        }
        starts.clear();
        blocks = 0;
    }

    // True when block `block` of this reading (counted from its first) is
    // known and ends the scan; shift is where the middle is in the scan.
    bool endsScanAt(const Scan& scan, std::uint64_t block, std::uint64_t shift) const
    {
        return block < blocks && blocks - block <= lastEnds.size()
               && scan.endsAt(shift + lastEnds[block % lastEnds.size()]);
    }
};

// Reads on alone from block (at phase in its MCU), which starts at bit at.
bool readAlone(const Scan& scan, std::uint64_t block, std::size_t phase, std::uint64_t at)
{
    Bits bits(scan.plain, at);
    for (; block < scan.blocks; ++block) {
        if (!scan.read(phase, bits))
            return false;
        if (phase == 0 && bits.at(scan.plain) > scan.bits)
            return false;
    }
    return scan.endsAt(bits.at(scan.plain));
}

// Reads the data into plain (size + tailPadding bytes) and its scan, in two
// threads: each unstuffs and reads a half, then the first meets the second.
bool readInTwo(Scan& scan, const std::uint8_t* data, std::size_t size, std::uint8_t* plain)
{
    // Never between a 0xFF and the byte after it.
    std::size_t middle = size / 2;
    while (middle < size && data[middle - 1] == 0xFF)
        ++middle;
    FromTheMiddle second;
    second.starts.reserve(meetingPoints);
    const auto readSecondHalf = [&] {
        const auto bytes = unstuff(data + middle, size - middle, plain + middle, true);
        if (!bytes)
            return;
        std::memset(plain + middle + *bytes, 0, tailPadding);
        second.bytes = *bytes;
        second.closed = true;
        Scan part = scan;
        part.plain = plain + middle;
        part.bits = std::uint64_t{*bytes} * 8;
        second.read(part);
    };
    std::jthread secondThread;
    try {
        secondThread = std::jthread(readSecondHalf);
    } catch (const std::system_error&) {
        readSecondHalf();
    }
    const auto firstBytes = unstuff(data, middle, plain, false);
    std::uint64_t block = 0, at = 0;
    std::size_t phase = 0;
    Bits bits(plain, 0);
    bool sound = firstBytes.has_value();
    if (sound) {
        // Stop well before the first half's end: a block and the word it
        // loads never reach past it.
        const std::uint64_t stopAt = std::uint64_t{*firstBytes} * 8;
        constexpr std::uint64_t blockReach = 64 * 31 + 128;
        while (block < scan.blocks && at + blockReach < stopAt) {
            sound = scan.read(phase, bits);
            if (!sound)
                break;
            at = bits.at(plain);
            ++block;
        }
    }
    if (secondThread.joinable())
        secondThread.join();
    if (!sound || !second.closed)
        return false;
    // The halves, one after the other.
    std::memmove(plain + *firstBytes, plain + middle, second.bytes + tailPadding);
    scan.plain = plain;
    scan.bits = std::uint64_t{*firstBytes + second.bytes} * 8;
    const std::uint64_t shift = std::uint64_t{*firstBytes} * 8;

    // Walk on, block by block, until a block start of the second reading is
    // met at the same block of an MCU.
    const std::size_t perMcu = scan.dc.size();
    for (std::size_t point = 0; point < second.starts.size() && block < scan.blocks;) {
        const std::uint64_t start = shift + second.starts[point];
        if (start < at) {
            ++point;
        } else if (start > at) {
            if (!scan.read(phase, bits))
                return false;
            at = bits.at(plain);
            if (at > scan.bits)
                return false;
            ++block;
        } else if (point % perMcu == phase) {
            return second.endsScanAt(scan, point + (scan.blocks - block) - 1, shift);
        } else {
            ++point;
        }
    }
    return readAlone(scan, block, phase, at);
}

}  // namespace

bool vouches(const Layout& layout, const std::uint8_t* data, std::size_t size)
{
    if (layout.blocks.empty() || layout.blocks.size() > 10 || layout.mcus == 0
        || layout.mcus > std::numeric_limits<std::uint64_t>::max() / 10)
        return false;
    // Only the tables the scan uses: the others are never read.
    std::vector<std::unique_ptr<Decoder>> dcDecoders(layout.dcTables.size()), acDecoders(layout.acTables.size());
    const auto decoderOf = [](const std::vector<Table>& tables, std::vector<std::unique_ptr<Decoder>>& decoders,
                              std::size_t index, bool dc) -> const Decoder* {
        if (index >= tables.size())
            return nullptr;
        if (!decoders[index]) {
            auto decoder = std::make_unique<Decoder>();
            if (!build(tables[index], dc, *decoder))
                return nullptr;
            decoders[index] = std::move(decoder);
        }
        return decoders[index].get();
    };
    Scan scan;
    for (const auto& [dcIndex, acIndex] : layout.blocks) {
        const Decoder* dc = decoderOf(layout.dcTables, dcDecoders, dcIndex, true);
        const Decoder* ac = decoderOf(layout.acTables, acDecoders, acIndex, false);
        if (dc == nullptr || ac == nullptr)
            return false;
        scan.dc.push_back(dc);
        scan.ac.push_back(ac);
    }
    scan.blocks = layout.mcus * layout.blocks.size();

    // Room for the data without its stuffed zeros, and the padding after it.
    // Without the memory, the decoder is left to read it.
    const std::unique_ptr<std::uint8_t[]> plain(new (std::nothrow) std::uint8_t[size + tailPadding]);
    if (!plain)
        return false;
    if (size >= splitFrom)
        return readInTwo(scan, data, size, plain.get());
    const auto bytes = unstuff(data, size, plain.get(), true);
    if (!bytes)
        return false;
    std::memset(plain.get() + *bytes, 0, tailPadding);
    scan.plain = plain.get();
    scan.bits = std::uint64_t{*bytes} * 8;
    return readAlone(scan, 0, 0, 0);
}

}  // namespace tavrel::huffmanscan
