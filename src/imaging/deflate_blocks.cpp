/*
 * Walks a raw deflate stream block by block, decoding its Huffman codes only to learn how many
 * bits they take. FindEnd reads a block's header, then either skips stored bytes or fills two
 * tables through FixedCodes or ReadDynamicCodes and lets WalkCodes run to the end-of-block code.
 * One Bits cursor does all the reading, and its positions are the result. The tables belong to the
 * walker and are overwritten by each coded block, so Allocate must succeed first and one walker
 * can't serve two walks at once.
 */
#include "imaging/deflate_blocks.h"

#include <new>

namespace tarnwick {
namespace {

constexpr int kMaxBits = 15;
constexpr std::size_t kTableEntries = std::size_t{1} << kMaxBits;

// Extra bits after the length codes 257 to 285 and after the distance codes 0 to 29.
constexpr std::uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::uint8_t kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                             6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which a dynamic block lists the lengths of its code-length codes.
constexpr std::uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                               11, 4,  12, 3, 13, 2, 14, 1, 15};

class Bits {
  public:
    Bits(const std::uint8_t* data, std::size_t size) : data_(data), limit_(size * 8) {}
    // The next 57 bits or more, the first one lowest (deflate packs from the low bit up).
    std::uint64_t Peek() const {
        if (pos_ > limit_)
            return 0; // never read past the slack; the caller sees Overrun
        const std::uint8_t* p = data_ + (pos_ >> 3);
        std::uint64_t v = 0;
        // With pos_ at limit_ this reads exactly the 8 slack bytes. Shifting out up to 7 used bits
        // leaves 57, more than the 16 that the largest Take needs.
        for (int i = 7; i >= 0; --i)
            v = v << 8 | p[i];
        return v >> (pos_ & 7);
    }
    std::uint32_t Take(int n) {
        const auto v = static_cast<std::uint32_t>(Peek() & ((std::uint64_t{1} << n) - 1));
        pos_ += static_cast<std::size_t>(n);
        return v;
    }
    // Nothing is checked here: the cursor may pass the end, where Peek gives 0 and Overrun turns
    // true.
    void Skip(std::size_t n) { pos_ += n; }
    void AlignToByte() { pos_ = (pos_ + 7) & ~std::size_t{7}; }
    std::size_t pos() const { return pos_; }
    // Past the end: what was read there was slack, not stream.
    bool Overrun() const { return pos_ > limit_; }

  private:
    const std::uint8_t* data_;
    std::size_t limit_;
    std::size_t pos_ = 0;
};

// A lookup table for a canonical Huffman code: indexed by the next `bits` bits of the stream, each
// entry holds the symbol (shifted up by 4) and the code's length (the low 4 bits; 0 for no code).
struct Table {
    std::uint16_t* entries;
    int bits = 0;
};

// Assigns canonical codes, shorter ones first and by symbol within a length. Lengths 2, 1, 3, 3
// give symbol 1 the code 0, symbol 0 the code 10, and symbols 2 and 3 the codes 110 and 111. The
// entries need room for 2 to the power of the longest length.
bool Build(Table& t, const std::uint8_t* lengths, int count) {
    int perLength[kMaxBits + 1] = {};
    int longest = 0;
    for (int s = 0; s < count; ++s) {
        ++perLength[lengths[s]];
        if (lengths[s] > longest)
            longest = lengths[s];
    }
    if (longest == 0)
        return false;
    // Symbols without a code were counted too; left in, they would shift the first code of length
    // 1.
    perLength[0] = 0;
    std::uint32_t next[kMaxBits + 1] = {};
    std::uint32_t code = 0;
    for (int len = 1; len <= kMaxBits; ++len) {
        code = (code + static_cast<std::uint32_t>(perLength[len - 1])) << 1;
        next[len] = code;
    }
    t.bits = longest;
    const std::size_t size = std::size_t{1} << longest;
    for (std::size_t i = 0; i < size; ++i)
        t.entries[i] = 0;
    for (int s = 0; s < count; ++s) {
        const int len = lengths[s];
        if (len == 0)
            continue;
        const std::uint32_t c = next[len]++;
        if (c >= (1u << len))
            return false; // more codes of this length than the lengths allow
        // A code's top bit comes first in the stream, but Peek puts the first bit lowest, so the
        // index is the code reversed.
        std::uint32_t reversed = 0;
        for (int i = 0; i < len; ++i)
            reversed |= ((c >> i) & 1u) << (len - 1 - i);
        // Every index whose low len bits match gets the entry: in a 3-bit table, code 10 reverses
        // to 01 and fills 1 and 5.
        for (std::size_t i = reversed; i < size; i += std::size_t{1} << len)
            t.entries[i] = static_cast<std::uint16_t>(s << 4 | len);
    }
    return true;
}

bool Decode(Bits& in, const Table& t, int& symbol) {
    const std::uint16_t e = t.entries[in.Peek() & ((std::uint64_t{1} << t.bits) - 1)];
    // Build left this entry at 0: the bits match no code.
    if ((e & 15) == 0)
        return false;
    in.Skip(e & 15);
    symbol = e >> 4;
    return true;
}

bool ReadDynamicCodes(Bits& in, Table& literals, Table& distances) {
    const int literalCount = static_cast<int>(in.Take(5)) + 257;
    const int distanceCount = static_cast<int>(in.Take(5)) + 1;
    const int codeLengthCount = static_cast<int>(in.Take(4)) + 4;
    if (literalCount > 286 || distanceCount > 30)
        return false;
    std::uint8_t codeLengthLengths[19] = {};
    for (int i = 0; i < codeLengthCount; ++i)
        codeLengthLengths[kCodeLengthOrder[i]] = static_cast<std::uint8_t>(in.Take(3));
    // These lengths are read as 3-bit numbers, so 7 at most, and 128 entries suffice.
    std::uint16_t codeLengthEntries[1 << 7];
    Table codeLengths{codeLengthEntries};
    if (!Build(codeLengths, codeLengthLengths, 19))
        return false;

    // Both sets of lengths share one array because a repeat may run from the literal lengths into
    // the distance lengths.
    std::uint8_t lengths[286 + 30] = {};
    const int total = literalCount + distanceCount;
    for (int i = 0; i < total;) {
        int symbol = 0;
        if (!Decode(in, codeLengths, symbol))
            return false;
        if (symbol < 16) {
            lengths[i++] = static_cast<std::uint8_t>(symbol);
            continue;
        }
        int repeat = 0;
        std::uint8_t value = 0;
        if (symbol == 16) {
            if (i == 0)
                return false;
            value = lengths[i - 1];
            repeat = 3 + static_cast<int>(in.Take(2));
        } else if (symbol == 17) {
            repeat = 3 + static_cast<int>(in.Take(3));
        } else {
            repeat = 11 + static_cast<int>(in.Take(7));
        }
        if (i + repeat > total)
            return false;
        while (repeat-- > 0)
            lengths[i++] = value;
    }
    if (lengths[256] == 0)
        return false; // no end-of-block code
    return Build(literals, lengths, literalCount) && Build(distances, lengths + literalCount, distanceCount);
}

void FixedCodes(Table& literals, Table& distances) {
    std::uint8_t lengths[288 + 30];
    for (int s = 0; s < 288; ++s)
        lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
    for (int s = 0; s < 30; ++s)
        lengths[288 + s] = 5;
    (void)Build(literals, lengths, 288); // complete codes: they always build
    (void)Build(distances, lengths + 288, 30);
}

bool WalkCodes(Bits& in, const Table& literals, const Table& distances) {
    for (;;) {
        int symbol = 0;
        // Checking Overrun each round ends the loop on a cut-off stream, since every decoded code
        // moves the cursor at least one bit.
        if (!Decode(in, literals, symbol) || in.Overrun())
            return false;
        if (symbol < 256)
            continue;
        if (symbol == 256)
            return true;
        // The fixed code also covers 286 and 287, which lie past the end of kLengthExtra.
        if (symbol > 285)
            return false;
        // Only the number of extra bits matters, not their value: symbol 265 has 1, symbol 285
        // none.
        in.Skip(kLengthExtra[symbol - 257]);
        int distance = 0;
        if (!Decode(in, distances, distance) || distance > 29)
            return false;
        in.Skip(kDistanceExtra[distance]);
    }
}

} // namespace

bool DeflateBlockWalker::Allocate() {
    // The entries start uninitialised; Build clears the part it uses.
    tables_.reset(new (std::nothrow) std::uint16_t[2 * kTableEntries]);
    return tables_ != nullptr;
}

bool DeflateBlockWalker::FindEnd(const std::uint8_t* data, std::size_t size, DeflateEnd& end) {
    if (!tables_)
        return false;
    Table literals{tables_.get()};
    Table distances{tables_.get() + kTableEntries};
    Bits in(data, size);
    for (;;) {
        const std::size_t header = in.pos();
        const bool final = in.Take(1) != 0;
        const std::uint32_t type = in.Take(2);
        if (type == 0) {
            in.AlignToByte();
            const std::uint32_t length = in.Take(16);
            const std::uint32_t complement = in.Take(16);
            // The length comes with its bitwise complement: 5 must be paired with 0xFFFA, and then
            // 40 bits are skipped.
            if ((length ^ 0xFFFFu) != complement)
                return false;
            in.Skip(std::size_t{length} * 8);
        } else if (type == 1 || type == 2) {
            if (type == 1)
                FixedCodes(literals, distances);
            else if (!ReadDynamicCodes(in, literals, distances))
                return false;
            if (!WalkCodes(in, literals, distances))
                return false;
        } else {
            return false;
        }
        // Catches a stored block whose bytes run past the end; stopping exactly at the end is
        // allowed.
        if (in.Overrun())
            return false;
        if (final) {
            // Written only on success; the end may fall inside a byte.
            end = {header, in.pos()};
            return true;
        }
    }
}

} // namespace tarnwick
