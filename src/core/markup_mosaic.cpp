/*
 * Computes the flat colours of a mosaic box's cells from the pixels just outside the box. Both
 * entry points end in MosaicFor, which clips the box, sums a thin strip at each end of every
 * column and row through a RingReader, then blends four strip averages into each cell. The
 * RingReader decides pixel by pixel whether the caller's reader is asked at all, since other
 * redaction boxes may lie over the ring. Nothing is kept between calls.
 */
#include "core/markup_mosaic.h"

#include <algorithm>
#include <array>
#include <optional>

#include "core/markup_geometry.h"

namespace tarnwick {

namespace {

// Sums of colours, for averages.
struct ColorSum {
    // The count stays beside the sums because pixels that give no sample are skipped: the divisor
    // is what was read, not the strip's area, and a count of zero tells "no sample" from black.
    long long red = 0, green = 0, blue = 0, count = 0;
    void Add(const MarkColor& c) {
        red += c.red;
        green += c.green;
        blue += c.blue;
        ++count;
    }
    void Add(const ColorSum& s) {
        red += s.red;
        green += s.green;
        blue += s.blue;
        count += s.count;
    }
};

// The ring's pixels as the delivered picture shows them around the box: nothing off the band,
// nothing under another mosaic box (its own covered pixels), a redaction box's colour under one.
class RingReader {
  public:
    // Keeps only the boxes that meet the ring, in document order, so Read's search for each pixel
    // stays short.
    RingReader(const MarkupDocument& document, std::size_t self, const PixelRect& ring,
               const BandPixelReader& read)
        : band_(document.Band()), read_(read) {
        for (std::size_t i = 0; i < document.Count(); ++i) {
            const Mark& mark = document.At(i);
            if (i == self || !IsRedaction(mark.tool))
                continue;
            const PixelRect box = MarkBox(mark);
            if (RectsOverlap(box, ring))
                covers_.push_back({box, mark.tool == MarkTool::Redact, mark.color});
        }
    }

    bool Read(int x, int y, MarkColor& out) const {
        if (x < band_.left || y < band_.top || x >= band_.right || y >= band_.bottom)
            return false;
        // The last box over the pixel is the one drawn on top.
        for (auto it = covers_.rbegin(); it != covers_.rend(); ++it) {
            if (x >= it->box.left && x < it->box.right && y >= it->box.top && y < it->box.bottom) {
                // A mosaic box on top ends the search even when a Redact box lies beneath it,
                // since the mosaic is what shows there.
                if (!it->opaque)
                    return false;
                out = it->color;
                return true;
            }
        }
        return read_(x, y, out);
    }

  private:
    struct Cover {
        PixelRect box;
        bool opaque;
        MarkColor color;
    };
    PixelRect band_;
    // A reference, not a copy: the reader must outlive this object.
    const BandPixelReader& read_;
    std::vector<Cover> covers_;
};

ColorSum SumOver(const RingReader& ring, int left, int top, int right, int bottom) {
    ColorSum sum;
    MarkColor c;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            if (ring.Read(x, y, c))
                sum.Add(c);
    return sum;
}

// The checker can push a channel past either end: 252 + 6 is held at 255 and 3 - 6 at 0, where a
// bare cast would wrap to 2 and 253.
std::uint8_t Channel(long long value) {
    return static_cast<std::uint8_t>(std::clamp<long long>(value, 0, 255));
}

} // namespace

namespace {

// `index`: the mark's own index in the document (its box is not one of its neighbours), or the
// document's count for a mark not in it.
MosaicCells MosaicFor(const MarkupDocument& document, const Mark& mark, std::size_t index,
                      const BandPixelReader& read) {
    MosaicCells cells;
    // Clipped first, so the cell grid starts at the visible corner. On a side the band cuts, the
    // strip then lies off the band and gives no samples.
    cells.box = ClipToBand(MarkBox(mark), document.Band());
    cells.cell = std::max(1, mark.size);
    if (cells.box.IsEmpty())
        return cells;
    const PixelRect& box = cells.box;
    const int cell = cells.cell;
    // Rounded up, so a remainder gets a cell of its own: a width of 50 with cells of 12 gives 61 /
    // 12 = 5 columns, the last 2 pixels wide.
    cells.columns = (box.Width() + cell - 1) / cell;
    cells.rows = (box.Height() + cell - 1) / cell;
    const int d = kMosaicRingDepth;
    // This rectangle only picks the neighbours. It includes the ring's corners, which the strips
    // below do not read.
    const RingReader ring(document, index, {box.left - d, box.top - d, box.right + d, box.bottom + d}, read);

    // Each column's sample above and below the box, each row's left and right of it.
    std::vector<ColorSum> above(cells.columns), below(cells.columns), left(cells.rows), right(cells.rows);
    // All the strips together: the fallback for a cell whose own four strips gave nothing.
    ColorSum all;
    for (int i = 0; i < cells.columns; ++i) {
        const int x0 = box.left + i * cell;
        const int x1 = std::min(box.right, x0 + cell);
        above[i] = SumOver(ring, x0, box.top - d, x1, box.top);
        below[i] = SumOver(ring, x0, box.bottom, x1, box.bottom + d);
        all.Add(above[i]);
        all.Add(below[i]);
    }
    for (int j = 0; j < cells.rows; ++j) {
        const int y0 = box.top + j * cell;
        const int y1 = std::min(box.bottom, y0 + cell);
        left[j] = SumOver(ring, box.left - d, y0, box.left, y1);
        right[j] = SumOver(ring, box.right, y0, box.right + d, y1);
        all.Add(left[j]);
        all.Add(right[j]);
    }

    cells.colors.resize(static_cast<std::size_t>(cells.columns) * static_cast<std::size_t>(cells.rows));
    for (int j = 0; j < cells.rows; ++j) {
        // The cell's centre, held half a pixel inside the box for a cut last cell, so both
        // distances stay positive: with height 50 and cells of 12, row 4 would be centred at 54
        // and takes 49.5.
        const double cy = std::min<double>((j + 0.5) * cell, box.Height() - 0.5);
        for (int i = 0; i < cells.columns; ++i) {
            const double cx = std::min<double>((i + 0.5) * cell, box.Width() - 0.5);
            // Each side's sample weighs by the inverse of the cell's distance from that side.
            const std::array<std::pair<const ColorSum*, double>, 4> sides = {{
                {&above[i], cy},
                {&below[i], box.Height() - cy},
                {&left[j], cx},
                {&right[j], box.Width() - cx},
            }};
            double r = 0, g = 0, b = 0, weights = 0;
            for (const auto& [sum, distance] : sides) {
                // A side without samples drops out of the total weight too, so it does not darken
                // the cell.
                if (sum->count == 0)
                    continue;
                // The floor of half a pixel limits a weight to 2. With cells of 12 in a box 48
                // high, the top row weighs its upper strip 1/6 and its lower one 1/42, seven to
                // one.
                const double w = 1.0 / std::max(0.5, distance);
                r += w * static_cast<double>(sum->red) / static_cast<double>(sum->count);
                g += w * static_cast<double>(sum->green) / static_cast<double>(sum->count);
                b += w * static_cast<double>(sum->blue) / static_cast<double>(sum->count);
                weights += w;
            }
            // Mid grey stays when no ring pixel could be read, as for a box that fills the band.
            MarkColor color{128, 128, 128};
            if (weights > 0) {
                color = {Channel(static_cast<long long>(r / weights + 0.5)),
                         Channel(static_cast<long long>(g / weights + 0.5)),
                         Channel(static_cast<long long>(b / weights + 0.5))};
            } else if (all.count > 0) {
                // Half the count is added first to round to the nearest: a sum of 301 over 2
                // pixels gives 151.
                color = {Channel((all.red + all.count / 2) / all.count),
                         Channel((all.green + all.count / 2) / all.count),
                         Channel((all.blue + all.count / 2) / all.count)};
            }
            // The checker: alternate cells a little lighter and darker.
            const int shade = ((i + j) % 2 == 0) ? 6 : -6;
            color = {Channel(color.red + shade), Channel(color.green + shade), Channel(color.blue + shade)};
            cells.colors[static_cast<std::size_t>(j) * cells.columns + i] = color;
        }
    }
    return cells;
}

} // namespace

MosaicCells MosaicOf(const MarkupDocument& document, std::size_t index, const BandPixelReader& read) {
    return MosaicFor(document, document.At(index), index, read);
}

MosaicCells MosaicOfNew(const MarkupDocument& document, const Mark& mosaic, const BandPixelReader& read) {
    return MosaicFor(document, mosaic, document.Count(), read);
}

} // namespace tarnwick
