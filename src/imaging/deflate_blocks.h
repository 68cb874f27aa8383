#pragma once
// Finds, to the bit, where the last block of a raw deflate stream begins and where it ends, by
// walking the stream's blocks and their codes without producing any output. The PNG encoder uses it
// to join streams that libdeflate made one at a time into the one stream a PNG file holds.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace tarnwick {

struct DeflateEnd {
    std::size_t lastHeaderBit; // the last block's first bit, its "final" flag
    std::size_t endBit;        // the first bit after its end-of-block code
};

class DeflateBlockWalker {
  public:
    // Readable bytes the walk may look at past the end of the stream (it reads 8 bytes at a time).
    static constexpr std::size_t kSlackBytes = 8;

    DeflateBlockWalker() = default;
    // The code tables (128 KiB); false when there is no memory for them.
    [[nodiscard]] bool Allocate();

    // False when the stream is not a whole, valid deflate stream ending in a final block at or
    // before `size` bytes. `data` must be followed by kSlackBytes readable bytes.
    [[nodiscard]] bool FindEnd(const std::uint8_t* data, std::size_t size, DeflateEnd& end);

  private:
    std::unique_ptr<std::uint16_t[]> tables_; // literal/length codes, then distance codes
};

} // namespace tarnwick
