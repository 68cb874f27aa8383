#pragma once
// The mosaic box's colours. A pixelated box made by averaging the pixels it covers can be read back
// (published tools rebuild pixelated text), so this one never reads them: each cell's colour is a
// blend of the pixels in a thin ring just outside the box's edge, weighted by how near the cell is
// to each side, with a slight fixed checker so it reads as pixelated on a flat background too.
// The ring leaves out what lies off the band and inside another mosaic box, and reads a redaction
// box's pixels as its colour, so no covered pixel reaches a cell through a neighbour either.
#include <cstddef>
#include <functional>
#include <vector>

#include "core/desktop_geometry.h"
#include "core/markup.h"

namespace tarnwick {

// How deep the ring outside the box is read, in pixels.
inline constexpr int kMosaicRingDepth = 2;

// A band pixel as the unmarked picture has it; false when it cannot be read.
using BandPixelReader = std::function<bool(int x, int y, MarkColor& out)>;

// The cells of one mosaic box, row by row from the top-left; the last column and row may be cut
// short by the box's edge.
struct MosaicCells {
    PixelRect box;
    int cell = 1;
    int columns = 0;
    int rows = 0;
    std::vector<MarkColor> colors;
    const MarkColor& At(int column, int row) const {
        return colors[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) +
                      static_cast<std::size_t>(column)];
    }
};

// The cells of the document's mark at `index` (a mosaic box), clipped to the band, from the pixels
// `read` gives for the ring around it. Empty cells (no columns) for a box off the band.
MosaicCells MosaicOf(const MarkupDocument& document, std::size_t index, const BandPixelReader& read);
// The same for a mosaic box not (yet) in the document, as if it were added after its marks (the
// one being dragged).
MosaicCells MosaicOfNew(const MarkupDocument& document, const Mark& mosaic, const BandPixelReader& read);

} // namespace tarnwick
