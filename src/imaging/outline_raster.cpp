#include "imaging/outline_raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/failure_log.h"

// The scan converter is built alone (scripts/setup); its headers then want what FreeType's own
// configuration would have defined, as ftgrays.c defines it for itself.
#define STANDALONE_
#define FT_BEGIN_HEADER
#define FT_END_HEADER
#define FT_STATIC_BYTE_CAST(type, var) (type)(unsigned char)(var)
#include <ftgrays/ftgrays.h>
#undef STANDALONE_

namespace tarnwick {

namespace {

constexpr float kPi = 3.14159265358979f;
// The scan converter counts a contour's points and the contours in 16 bits.
constexpr std::size_t kMaxBatchPoints = 32000;
constexpr std::size_t kMaxBatchContours = 32000;
// The rows filled at a time: the coverage mask is at most this many rows of the fill's width.
constexpr int kStripRows = 256;
// How many rows ahead a steep stroke asks for the picture's memory (InkSegmentRows): a row takes
// about a tenth of a microsecond, a fetch from memory and its page's look-up several times less.
constexpr int kFetchAheadRows = 8;
// A point further off than this is moved in to it, so 26.6 fixed point cannot overflow; nothing
// that far off any picture can be seen.
constexpr float kFarAway = 1 << 20;

// Shoelace sum, in double because products of far-off coordinates would lose digits in float. The
// sign gives the direction of turning: (0,0), (2,0), (2,2), (0,2) gives +4, the same points
// reversed give -4.
float SignedArea(std::span<const PointF> points) {
    double area = 0;
    for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++)
        area +=
            static_cast<double>(points[j].x) * points[i].y - static_cast<double>(points[i].x) * points[j].y;
    return static_cast<float>(area / 2);
}

int CircleSteps(float radius) {
    // Chords no more than a fifth of a pixel inside the circle.
    if (radius <= 0.2f)
        return 8;
    // A chord over this angle lies 0.2 pixels inside the arc at its middle. Radius 10 gives
    // acos(0.98) * 2 = 0.40, so 16 steps. The upper limit of 256 is also the size of AddCircle's
    // ring; from a radius of about 2650 on it makes the chords coarser than a fifth of a pixel.
    const float angle = 2.0f * std::acos(1.0f - 0.2f / radius);
    return std::clamp(static_cast<int>(std::ceil(2.0f * kPi / angle)), 8, 256);
}

// Made on the first call and shared by every OutlineRaster from then on. A failure is kept as null
// and not tried again, so each later outline fill reports it too.
FT_Raster ScanConverter() {
    static FT_Raster raster = [] {
        FT_Raster made = nullptr;
        if (ft_grays_raster.raster_new(nullptr, &made) != 0)
            made = nullptr;
        return made;
    }();
    return raster;
}

// n / 255 for 0 <= n < 65535, without a division: this runs for every pixel of every channel inked.
inline unsigned DivideBy255(unsigned n) {
    return (n + 1 + (n >> 8)) >> 8;
}

std::uint8_t Mix(std::uint8_t from, std::uint8_t to, unsigned amount) {
    // (d * amount +- 127) / 255, rounded half away from zero; without a branch, since under the
    // edges of a stroke over a busy picture its direction is a coin toss from pixel to pixel.
    const int d = static_cast<int>(to) - static_cast<int>(from);
    const int sign = d >> 31; // 0 or -1
    const unsigned magnitude = static_cast<unsigned>((d ^ sign) - sign);
    const int moved = static_cast<int>(DivideBy255(magnitude * amount + 127));
    return static_cast<std::uint8_t>(from + ((moved ^ sign) - sign));
}

} // namespace

namespace {

// A copy of a few bytes, inlined: the journal's are a row's few pixels each, for which a call of
// the runtime's memcpy (under Wine, the C library it brings) costs more than the copy.
inline void CopyFew(std::uint8_t* to, const std::uint8_t* from, std::size_t bytes) {
    if (bytes > 64) {
        std::memcpy(to, from, bytes);
        return;
    }
    for (; bytes >= 8; bytes -= 8, to += 8, from += 8) {
        std::uint64_t eight;
        std::memcpy(&eight, from, sizeof eight);
        std::memcpy(to, &eight, sizeof eight);
    }
    for (; bytes > 0; --bytes)
        *to++ = *from++;
}

} // namespace

void PixelJournal::Keep(std::uint8_t* at, std::size_t bytes) {
    places_.push_back({at, bytes});
    if (used_ + bytes > kept_.size())
        kept_.resize(std::max(2 * kept_.size(), used_ + bytes));
    CopyFew(kept_.data() + used_, at, bytes);
    used_ += bytes;
}

void PixelJournal::PutBack() {
    std::size_t end = used_;
    for (auto it = places_.rbegin(); it != places_.rend(); ++it) {
        end -= it->bytes;
        CopyFew(it->at, kept_.data() + end, it->bytes);
    }
    Clear();
}

void PixelJournal::Clear() {
    places_.clear();
    used_ = 0;
}

RasterTarget TargetOf(DibSection& picture) {
    return TargetOf(picture, picture.Width(), picture.Height());
}

// The given size only crops, keeping the picture's top left corner. The start therefore comes from
// the picture's full height: with 100 rows and a height of 40, row 0 is memory row 99 and row 39
// is memory row 60.
RasterTarget TargetOf(DibSection& picture, int width, int height) {
    if (!picture.Bits() || width <= 0 || height <= 0)
        return {};
    const std::ptrdiff_t stride = picture.BytesPerScanLine();
    // Bottom-up: the picture's top row is the last in memory.
    return {picture.Bits() + stride * (picture.Height() - 1), std::min(width, picture.Width()),
            std::min(height, picture.Height()), -stride};
}

void OutlineRaster::Clear() {
    points_.clear();
    contours_.clear();
    segments_.clear();
    any_ = false;
    anyOutline_ = false;
}

// Grows the bounding box by a square of half-width `by` round p. The limits mean nothing until
// any_ is set, so the first point assigns them instead of comparing.
void OutlineRaster::Include(PointF p, float by) {
    if (!any_) {
        minX_ = p.x - by, maxX_ = p.x + by, minY_ = p.y - by, maxY_ = p.y + by;
        any_ = true;
        return;
    }
    minX_ = std::min(minX_, p.x - by);
    maxX_ = std::max(maxX_, p.x + by);
    minY_ = std::min(minY_, p.y - by);
    maxY_ = std::max(maxY_, p.y + by);
}

void OutlineRaster::AddPolygon(std::span<const PointF> points, bool hole) {
    if (points.size() < 3)
        return;
    const float area = SignedArea(points);
    if (area == 0.0f)
        return;
    const std::size_t first = points_.size();
    // Outlines turn one way (positive area), holes the other.
    if ((area > 0) != hole)
        points_.insert(points_.end(), points.begin(), points.end());
    else
        points_.insert(points_.end(), points.rbegin(), points.rend());
    for (std::size_t i = first; i < points_.size(); ++i) {
        PointF& p = points_[i];
        p.x = std::clamp(p.x, -kFarAway, kFarAway);
        p.y = std::clamp(p.y, -kFarAway, kFarAway);
        Include(p, 0.0f);
        if (!anyOutline_) {
            outlineMinX_ = outlineMaxX_ = p.x;
            outlineMinY_ = outlineMaxY_ = p.y;
            anyOutline_ = true;
        }
        outlineMinX_ = std::min(outlineMinX_, p.x);
        outlineMaxX_ = std::max(outlineMaxX_, p.x);
        outlineMinY_ = std::min(outlineMinY_, p.y);
        outlineMaxY_ = std::max(outlineMaxY_, p.y);
    }
    contours_.push_back({first, points_.size()});
}

void OutlineRaster::AddCircle(PointF centre, float radius, bool hole) {
    if (radius <= 0.0f)
        return;
    const int n = CircleSteps(radius);
    PointF ring[256];
    for (int i = 0; i < n; ++i) {
        const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(n);
        ring[i] = {centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)};
    }
    AddPolygon(std::span<const PointF>(ring, static_cast<std::size_t>(n)), hole);
}

// Each segment is later drawn as a capsule with round ends, so joints and caps come out round
// without code of their own. Four points give three segments, or four when closed.
void OutlineRaster::AddStroke(std::span<const PointF> points, float width, bool closed) {
    if (points.empty() || width <= 0.0f)
        return;
    const float half = width / 2.0f;
    const auto clamp = [](PointF p) {
        return PointF{std::clamp(p.x, -kFarAway, kFarAway), std::clamp(p.y, -kFarAway, kFarAway)};
    };
    // A single point becomes a segment of no length, which is drawn as a dot of the stroke's
    // width.
    if (points.size() == 1) {
        segments_.push_back({clamp(points[0]), clamp(points[0]), half});
        // Coverage reaches half a pixel beyond the stroke's edge, so a margin of one pixel keeps
        // the soft rim inside Bounds.
        Include(clamp(points[0]), half + 1.0f);
        return;
    }
    const std::size_t count = closed ? points.size() : points.size() - 1;
    for (std::size_t i = 0; i < count; ++i) {
        const PointF a = clamp(points[i]);
        const PointF b = clamp(points[(i + 1) % points.size()]);
        segments_.push_back({a, b, half});
        Include(a, half + 1.0f);
        Include(b, half + 1.0f);
    }
}

// In the shapes' own coordinates, before Fill's offset, with right and bottom exclusive. An extent
// from 2.3 to 5.6 gives 2 to 7, one spare column included.
PixelRect OutlineRaster::Bounds() const {
    if (!any_)
        return {};
    return {static_cast<int>(std::floor(minX_)), static_cast<int>(std::floor(minY_)),
            static_cast<int>(std::ceil(maxX_)) + 1, static_cast<int>(std::ceil(maxY_)) + 1};
}

// Widens the row's touched range [from, to). The blending pass visits and clears only this range,
// so a mask write left outside it would show up as stray ink in a later strip.
void OutlineRaster::Touch(int row, int from, int to) {
    rowFrom_[row] = std::min(rowFrom_[row], from);
    rowTo_[row] = std::max(rowTo_[row], to);
}

namespace {

// One pixel of ink at `amount` (of 255).
inline void BlendPixel(std::uint8_t* px, unsigned amount, MarkColor color, InkBlend blend) {
    if (blend == InkBlend::Over && amount == 255) {
        // Covered in full: the colour itself (what Mix gives at 255, without its arithmetic).
        px[0] = color.blue;
        px[1] = color.green;
        px[2] = color.red;
        return;
    }
    if (blend == InkBlend::Over) {
        px[0] = Mix(px[0], color.blue, amount);
        px[1] = Mix(px[1], color.green, amount);
        px[2] = Mix(px[2], color.red, amount);
    } else {
        px[0] = Mix(px[0], static_cast<std::uint8_t>(DivideBy255(px[0] * color.blue + 127u)), amount);
        px[1] = Mix(px[1], static_cast<std::uint8_t>(DivideBy255(px[1] * color.green + 127u)), amount);
        px[2] = Mix(px[2], static_cast<std::uint8_t>(DivideBy255(px[2] * color.red + 127u)), amount);
    }
}

// BlendPixel's arithmetic for a pixel of four bytes, its three colours at once in 16-bit lanes
// (every value on the way stays below 65 536), the fourth byte as it was: the same numbers, fewer
// instructions for the edge pixels every row of a stroke has. At an amount of 0 the pixel stays as
// it is, at 255 it takes the ink.
inline void MixPixel4(std::uint8_t* px, unsigned amount, MarkColor color, InkBlend blend) {
#if defined(__SSE2__)
    const auto divideBy255 = [](__m128i n) {
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(n, _mm_set1_epi16(1)), _mm_srli_epi16(n, 8)), 8);
    };
    const __m128i zero = _mm_setzero_si128();
    std::int32_t word = 0;
    std::memcpy(&word, px, sizeof word);
    const __m128i from = _mm_unpacklo_epi8(_mm_cvtsi32_si128(word), zero);
    __m128i to = _mm_setr_epi16(color.blue, color.green, color.red, 0, 0, 0, 0, 0);
    if (blend == InkBlend::Multiply)
        to = divideBy255(_mm_add_epi16(_mm_mullo_epi16(from, to), _mm_set1_epi16(127)));
    // The fourth lane takes the pixel's own byte, so it moves by nothing.
    to = _mm_or_si128(to, _mm_and_si128(_mm_setr_epi16(0, 0, 0, -1, 0, 0, 0, 0), from));
    // Mix, lane by lane: the difference's size moved by the amount, rounded, its sign put back.
    const __m128i d = _mm_sub_epi16(to, from);
    const __m128i sign = _mm_srai_epi16(d, 15);
    const __m128i magnitude = _mm_sub_epi16(_mm_xor_si128(d, sign), sign);
    const __m128i moved = divideBy255(_mm_add_epi16(
        _mm_mullo_epi16(magnitude, _mm_set1_epi16(static_cast<short>(amount))), _mm_set1_epi16(127)));
    const __m128i result = _mm_add_epi16(from, _mm_sub_epi16(_mm_xor_si128(moved, sign), sign));
    word = _mm_cvtsi128_si32(_mm_packus_epi16(result, zero));
    std::memcpy(px, &word, sizeof word);
#else
    BlendPixel(px, amount, color, blend);
#endif
}

inline void BlendPixel4(std::uint8_t* px, unsigned amount, MarkColor color, InkBlend blend) {
    if (blend == InkBlend::Over && amount == 255) {
        px[0] = color.blue;
        px[1] = color.green;
        px[2] = color.red;
        return;
    }
    MixPixel4(px, amount, color, blend);
}

// What AddSpans receives through the scan converter's user pointer. With `direct` null the spans
// go into the mask and row ranges; otherwise the fields after it say where and how to ink.
struct SpanTarget {
    std::uint8_t* mask;
    int width;
    int* rowFrom;
    int* rowTo;
    // Set when the outlines are the whole fill and come in one batch: their spans are inked at once,
    // with no mask between (nothing else is there to be united with them).
    const RasterTarget* direct;
    // The strip's top left corner in the target, added because spans arrive in strip coordinates.
    PixelPoint at;
    MarkColor color;
    std::uint8_t alpha;
    InkBlend blend;
};

void AddSpans(int y, int count, const FT_Span* spans, void* user) {
    const auto* t = static_cast<const SpanTarget*>(user);
    if (t->direct) {
        for (int i = 0; i < count; ++i) {
            const unsigned amount = DivideBy255(spans[i].coverage * t->alpha + 127u);
            t->direct->WillChange(t->at.x + spans[i].x, t->at.y + y, spans[i].len);
            std::uint8_t* px = t->direct->Pixel(t->at.x + spans[i].x, t->at.y + y);
            const int step = t->direct->pixelBytes;
            for (unsigned n = 0; n < spans[i].len; ++n, px += step)
                BlendPixel(px, amount, t->color, t->blend);
        }
        return;
    }
    std::uint8_t* row = t->mask + static_cast<std::size_t>(y) * static_cast<std::size_t>(t->width);
    for (int i = 0; i < count; ++i) {
        std::uint8_t* p = row + spans[i].x;
        // Across batches the union of two outlines is their larger coverage.
        for (unsigned n = 0; n < spans[i].len; ++n)
            p[n] = std::max(p[n], spans[i].coverage);
        t->rowFrom[y] = std::min<int>(t->rowFrom[y], spans[i].x);
        t->rowTo[y] = std::max<int>(t->rowTo[y], spans[i].x + spans[i].len);
    }
}

} // namespace

void OutlineRaster::FillOutlines(const PixelRect& area, PointF shift, const SpanInk* direct, bool& filled) {
    if (contours_.empty())
        return;
    const FT_Raster raster = ScanConverter();
    if (!raster) {
        ReportFailure("markup fill", "raster_new", 0);
        filled = false;
        return;
    }
    SpanTarget target{mask_.data(),  area.Width(), rowFrom_.data(), rowTo_.data(), nullptr, {}, {}, 0,
                      InkBlend::Over};
    if (direct) {
        target.direct = direct->target;
        target.at = {area.left, area.top};
        target.color = direct->color;
        target.alpha = direct->alpha;
        target.blend = direct->blend;
    }
    // The scan converter works over its clip box in bands: the box is narrowed to the outlines'
    // own bounds, so an arrow's head costs its few pixels in a fill as large as the arrow.
    const FT_BBox clip{
        std::max<FT_Pos>(0, static_cast<FT_Pos>(std::floor(outlineMinX_ + shift.x)) - 1),
        std::max<FT_Pos>(0, static_cast<FT_Pos>(std::floor(outlineMinY_ + shift.y)) - 1),
        std::min<FT_Pos>(area.Width(), static_cast<FT_Pos>(std::ceil(outlineMaxX_ + shift.x)) + 1),
        std::min<FT_Pos>(area.Height(), static_cast<FT_Pos>(std::ceil(outlineMaxY_ + shift.y)) + 1)};
    if (clip.xMin >= clip.xMax || clip.yMin >= clip.yMax)
        return;
    std::vector<FT_Vector> vectors;
    std::vector<char> tags;
    std::vector<short> ends;
    std::size_t next = 0;
    while (next < contours_.size()) {
        vectors.clear();
        ends.clear();
        for (; next < contours_.size(); ++next) {
            const Contour& c = contours_[next];
            const std::size_t count = c.end - c.first;
            if (ends.size() >= kMaxBatchContours ||
                (!ends.empty() && vectors.size() + count > kMaxBatchPoints))
                break;
            // A single outline longer than a batch takes a batch of its own, its points thinned.
            const std::size_t step = (count + kMaxBatchPoints - 1) / kMaxBatchPoints;
            for (std::size_t i = c.first; i < c.end; i += step) {
                const PointF& p = points_[i];
                vectors.push_back({static_cast<FT_Pos>(std::lround((p.x + shift.x) * 64.0f)),
                                   static_cast<FT_Pos>(std::lround((p.y + shift.y) * 64.0f))});
            }
            ends.push_back(static_cast<short>(vectors.size() - 1));
        }
        tags.assign(vectors.size(), FT_CURVE_TAG_ON);
        FT_Outline outline{};
        outline.n_contours = static_cast<short>(ends.size());
        outline.n_points = static_cast<short>(vectors.size());
        outline.points = vectors.data();
        outline.tags = tags.data();
        outline.contours = ends.data();
        outline.flags = FT_OUTLINE_NONE;
        FT_Raster_Params params{};
        params.source = &outline;
        params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
        params.gray_spans = AddSpans;
        params.user = &target;
        params.clip_box = clip;
        const int error = ft_grays_raster.raster_render(raster, &params);
        if (error != 0) {
            ReportFailure("markup fill", "raster_render", static_cast<unsigned long>(error));
            filled = false;
        }
    }
}

namespace {

// Where the rows cross the capsule round the segment a-b: for a row at height py and a radius r,
// the one span of x (the capsule is convex) as the hull of the crossings of its two end discs and
// its middle band. What does not change from row to row is worked out once; the arithmetic of each
// row is the same, step for step, as it has always been (the stroke's pixels must not move).
struct Capsule {
    PointF a, b;
    float dx, dy, l2, l;
    Capsule(PointF from, PointF to)
        : a(from), b(to), dx(to.x - from.x), dy(to.y - from.y), l2(dx * dx + dy * dy),
          l(l2 > 0.0f ? std::sqrt(l2) : 0.0f) {}
    // The span of x, beside the segment and not past its ends, for a row with ry = py - a.y:
    // 0 <= (x - a.x) dx + ry dy <= l2. The same for every radius.
    void Side(float ry, float& sideLo, float& sideHi) const {
        sideLo = -1e30f, sideHi = 1e30f;
        if (dx != 0.0f) {
            float u = -ry * dy / dx, v = (l2 - ry * dy) / dx;
            if (u > v)
                std::swap(u, v);
            sideLo = a.x + u, sideHi = a.x + v;
        } else if (ry * dy < 0.0f || ry * dy > l2) {
            sideLo = 1e30f, sideHi = -1e30f;
        }
    }
    // The span at radius r, given the row's side span; false when the row misses it.
    bool Row(float r, float py, float ry, float sideLo, float sideHi, float& lo, float& hi) const {
        lo = 1e30f, hi = -1e30f;
        const auto disc = [&](PointF c) {
            const float ey = py - c.y;
            if (ey * ey >= r * r)
                return;
            const float w = std::sqrt(r * r - ey * ey);
            lo = std::min(lo, c.x - w);
            hi = std::max(hi, c.x + w);
        };
        disc(a);
        disc(b);
        if (l2 > 0.0f) {
            // Within r of the segment's line: |(x - a.x) dy - ry dx| < r l.
            float bandLo = -1e30f, bandHi = 1e30f;
            if (dy != 0.0f) {
                float u = (ry * dx - r * l) / dy, v = (ry * dx + r * l) / dy;
                if (u > v)
                    std::swap(u, v);
                bandLo = a.x + u, bandHi = a.x + v;
            } else if (std::abs(ry) >= r) {
                bandLo = 1e30f, bandHi = -1e30f;
            }
            const float from = std::max(bandLo, sideLo), to = std::min(bandHi, sideHi);
            if (from < to) {
                lo = std::min(lo, from);
                hi = std::max(hi, to);
            }
        }
        return lo < hi;
    }
    bool Row(float r, float py, float& lo, float& hi) const {
        const float ry = py - a.y;
        float sideLo = 0, sideHi = 0;
        Side(ry, sideLo, sideHi);
        return Row(r, py, ry, sideLo, sideHi, lo, hi);
    }
};

// floor(v) and ceil(v), v first held within [low - 1, high + 1]: without SSE4.1 the library's
// floor is a long sequence, and these run several times in every row of a stroke.
inline int FloorIn(float v, int low, int high) {
    v = std::clamp(v, static_cast<float>(low - 1), static_cast<float>(high + 1));
    const int i = static_cast<int>(v);
    return static_cast<float>(i) > v ? i - 1 : i;
}
inline int CeilIn(float v, int low, int high) {
    v = std::clamp(v, static_cast<float>(low - 1), static_cast<float>(high + 1));
    const int i = static_cast<int>(v);
    return static_cast<float>(i) < v ? i + 1 : i;
}

// A stroke pixel's coverage (of 255) from its distance to the segment: how far inside the line's
// edge its centre lies, up to one pixel; -1 when it lies outside.
struct StrokeCoverage {
    const Capsule& c;
    float reach, reachSquared, inner, inverseLength;
    StrokeCoverage(const Capsule& capsule, float half)
        : c(capsule), reach(half + 0.5f), reachSquared(reach * reach), inner(std::max(0.0f, reach - 1.0f)),
          inverseLength(capsule.l2 > 0.0f ? 1.0f / std::sqrt(capsule.l2) : 0.0f) {}
    // Beside's coverage with no branch, 0 where it gives none, for a stroke whose reach is at least
    // a pixel. The same numbers: inside the core (d <= inner) reach - d is at least
    // reach - inner, which is then 1 exactly, and from reach out it is 0 or less.
    int BesideOrNone(float px, float py) const {
        const float d = std::abs((px - c.a.x) * c.dy - (py - c.a.y) * c.dx) * inverseLength;
        return std::max(0, static_cast<int>(std::min(1.0f, reach - d) * 255.0f + 0.5f));
    }
    // How far along the segment a pixel's centre lies (beside it: between 0 and l2). Along a row it
    // only grows, or only falls: each step of it is a rounded operation, which keeps the order.
    float Along(float px, float py) const { return (px - c.a.x) * c.dx + (py - c.a.y) * c.dy; }
    int At(float px, float py) const {
        const float along = Along(px, py);
        float d = 0.0f;
        if (along > 0.0f && along < c.l2) {
            // Beside the segment: the distance to its line, which is linear along the row.
            d = std::abs((px - c.a.x) * c.dy - (py - c.a.y) * c.dx) * inverseLength;
            if (d >= reach)
                return -1;
        } else {
            // Past an end: the distance to that end.
            const PointF& end = along <= 0.0f ? c.a : c.b;
            const float ex = px - end.x, ey = py - end.y;
            const float d2 = ex * ex + ey * ey;
            if (d2 >= reachSquared)
                return -1;
            d = std::sqrt(d2);
        }
        return d <= inner ? 255 : static_cast<int>(std::min(1.0f, reach - d) * 255.0f + 0.5f);
    }
};

// A stroke segment moved by `shift` into the area, its coverage, and the rows [top, bottom) of
// [rowBegin, rowEnd) within its reach: the same for the rows that go through the mask and for the
// rows inked as they come.
struct PlacedSegment {
    Capsule capsule;
    StrokeCoverage coverage; // holds on to `capsule`: the pair is neither copied nor moved
    int top, bottom;
    PlacedSegment(PointF a, PointF b, float half, PointF shift, int rowBegin, int rowEnd)
        : capsule({a.x + shift.x, a.y + shift.y}, {b.x + shift.x, b.y + shift.y}), coverage(capsule, half),
          top(std::max(rowBegin,
                       static_cast<int>(std::floor(std::min(capsule.a.y, capsule.b.y) - coverage.reach)))),
          bottom(std::min(
              rowEnd, static_cast<int>(std::ceil(std::max(capsule.a.y, capsule.b.y) + coverage.reach)) + 1)) {
    }
    PlacedSegment(const PlacedSegment&) = delete;
    PlacedSegment& operator=(const PlacedSegment&) = delete;
};

} // namespace

void OutlineRaster::FillSegments(const PixelRect& area, PointF shift, int rowBegin, int rowEnd) {
    const int width = area.Width();
    for (const Segment& s : segments_) {
        const PlacedSegment placed(s.a, s.b, s.half, shift, rowBegin, rowEnd);
        const Capsule& capsule = placed.capsule;
        const StrokeCoverage& coverage = placed.coverage;
        const float reach = coverage.reach;
        for (int y = placed.top; y < placed.bottom; ++y) {
            const float py = static_cast<float>(y) + 0.5f;
            float lo = 0, hi = 0;
            if (!capsule.Row(reach, py, lo, hi))
                continue;
            const int left = std::max(0, static_cast<int>(std::floor(lo - 0.5f)));
            const int right = std::min(width, static_cast<int>(std::ceil(hi + 0.5f)) + 1);
            if (left >= right)
                continue;
            std::uint8_t* row = mask_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
            // The row's part well inside the stroke (within `inner` of it) is inked in full without a
            // distance each: on a long thin line that is a third or more of its pixels.
            float coreLo = 0, coreHi = 0;
            const bool core = coverage.inner > 0.0f && capsule.Row(coverage.inner, py, coreLo, coreHi);
            int from = -1, to = -1;
            for (int x = left; x < right; ++x) {
                const float px = static_cast<float>(x) + 0.5f;
                // Inked in full by a neighbouring segment already (the inside of a wide stroke).
                if (row[x] == 255 || (core && px > coreLo && px < coreHi)) {
                    row[x] = 255;
                    if (from < 0)
                        from = x;
                    to = x + 1;
                    continue;
                }
                const int value = coverage.At(px, py);
                if (value < 0)
                    continue;
                if (value > row[x])
                    row[x] = static_cast<std::uint8_t>(value);
                if (from < 0)
                    from = x;
                to = x + 1;
            }
            if (from >= 0)
                Touch(y, from, to);
        }
    }
}

void OutlineRaster::InkSegmentRows(const RasterTarget& target, const PixelRect& area, PointF shift,
                                   int rowBegin, int rowEnd, const SpanInk& ink) {
    const Segment& s = segments_.front();
    const int width = area.Width();
    const PlacedSegment placed(s.a, s.b, s.half, shift, rowBegin, rowEnd);
    const Capsule& capsule = placed.capsule;
    const StrokeCoverage& coverage = placed.coverage;
    const float reach = coverage.reach;
    // How far a pixel's centre may lie outside the row's span and still get ink (a coverage of at
    // least 1 of 255 needs it 1/510 of a pixel inside): the rounding of the span's and of the
    // distance's arithmetic, which grows with the coordinates, with room to spare.
    const float magnitude = std::max(
        {std::abs(capsule.a.x), std::abs(capsule.a.y), std::abs(capsule.b.x), std::abs(capsule.b.y), reach});
    const float slack = 0.02f + 4e-6f * magnitude;
    const unsigned full = DivideBy255(255u * ink.alpha + 127u);
    const int step = target.pixelBytes;
    const bool fourBytes = step == 4 && reach >= 1.0f;
    const auto isBeside = [&](int x, float py) {
        const float along = coverage.Along(static_cast<float>(x) + 0.5f, py);
        return along > 0.0f && along < capsule.l2;
    };
    const auto fillCore = [&](int& x, int to, std::uint8_t*& px) {
        if (ink.blend == InkBlend::Over && full == 255) {
            for (; x < to; ++x, px += step) {
                px[0] = ink.color.blue;
                px[1] = ink.color.green;
                px[2] = ink.color.red;
            }
        } else {
            for (; x < to; ++x, px += step)
                BlendPixel(px, full, ink.color, ink.blend);
        }
    };
    const auto edge = [&](int x, float py, std::uint8_t* px) {
        const int value = coverage.At(static_cast<float>(x) + 0.5f, py);
        if (value <= 0)
            return;
        const unsigned amount = DivideBy255(static_cast<unsigned>(value) * ink.alpha + 127u);
        if (step == 4)
            BlendPixel4(px, amount, ink.color, ink.blend);
        else
            BlendPixel(px, amount, ink.color, ink.blend);
    };
    // A steep stroke's rows each lie on a page of their own, which the processor does not fetch
    // ahead: the row a few below is asked for while this one is worked out, where the line will
    // cross it, so a stroke over a picture not touched for a while waits for its memory once, not
    // once a row.
    const bool steep = std::abs(capsule.dy) > std::abs(capsule.dx) / 64.0f;
    const float columnsPerRow = steep ? capsule.dx / capsule.dy : 0.0f;
    for (int y = placed.top; y < placed.bottom; ++y) {
        if (steep && y + kFetchAheadRows < placed.bottom) {
            const float ahead = static_cast<float>(y + kFetchAheadRows) + 0.5f - capsule.a.y;
            const int column = static_cast<int>(
                std::clamp(capsule.a.x + ahead * columnsPerRow, 0.0f, static_cast<float>(width - 1)));
            __builtin_prefetch(target.Pixel(area.left + column, area.top + y + kFetchAheadRows), 1);
        }
        const float py = static_cast<float>(y) + 0.5f;
        const float ry = py - capsule.a.y;
        float sideLo = 0, sideHi = 0;
        capsule.Side(ry, sideLo, sideHi);
        float lo = 0, hi = 0;
        if (!capsule.Row(reach, py, ry, sideLo, sideHi, lo, hi))
            continue;
        // The pixels whose centres lie within the span (and the slack): those beyond it get no ink
        // (their coverage, if any, is 0), so they are not even measured.
        const int left = std::max(0, FloorIn(lo - 0.5f - slack, -1, width) + 1);
        const int right = std::min(width, CeilIn(hi - 0.5f + slack, 0, width));
        if (left >= right)
            continue;
        // The core: the columns whose centres lie strictly inside the capsule of radius `inner`,
        // found by the same comparison each pixel made of old, so its ends fall where they did.
        int coreFrom = right, coreTo = right;
        float coreLo = 0, coreHi = 0;
        if (coverage.inner > 0.0f && capsule.Row(coverage.inner, py, ry, sideLo, sideHi, coreLo, coreHi)) {
            // The first centre past coreLo, and the one past the last before coreHi, as a first
            // guess; the comparisons below settle it.
            coreFrom = std::clamp(FloorIn(coreLo + 0.5f, left, right), left, right);
            while (coreFrom > left && static_cast<float>(coreFrom - 1) + 0.5f > coreLo)
                --coreFrom;
            while (coreFrom < right && !(static_cast<float>(coreFrom) + 0.5f > coreLo))
                ++coreFrom;
            coreTo = std::clamp(CeilIn(coreHi - 0.5f, left, right), coreFrom, right);
            while (coreTo > coreFrom && !(static_cast<float>(coreTo - 1) + 0.5f < coreHi))
                --coreTo;
            while (coreTo < right && static_cast<float>(coreTo) + 0.5f < coreHi)
                ++coreTo;
        }
        target.WillChange(area.left + left, area.top + y, right - left);
        std::uint8_t* px = target.Pixel(area.left + left, area.top + y);
        int x = left;
        // Where the row's first and last centres lie beside the segment, every one between does
        // (Along keeps its order along a row): its edge pixels are blended with no branch on
        // their coverage, whose turns change from row to row.
        if (fourBytes && isBeside(left, py) && isBeside(right - 1, py)) {
            const auto besideEdge = [&](int to) {
                for (; x < to; ++x, px += 4)
                    MixPixel4(px,
                              DivideBy255(static_cast<unsigned>(
                                              coverage.BesideOrNone(static_cast<float>(x) + 0.5f, py)) *
                                              ink.alpha +
                                          127u),
                              ink.color, ink.blend);
            };
            besideEdge(coreFrom);
            fillCore(x, coreTo, px);
            besideEdge(right);
            continue;
        }
        for (; x < coreFrom; ++x, px += step)
            edge(x, py, px);
        fillCore(x, coreTo, px);
        for (; x < right; ++x, px += step)
            edge(x, py, px);
    }
}

bool OutlineRaster::Fill(const RasterTarget& target, const PixelRect& clip, PointF offset, MarkColor color,
                         std::uint8_t alpha, InkBlend blend) {
    if (IsEmpty() || !target.top || alpha == 0)
        return true;
    const PixelRect shape = Bounds();
    const int ox = static_cast<int>(std::floor(offset.x));
    const int oy = static_cast<int>(std::floor(offset.y));
    const PixelRect area{std::max({shape.left + ox, clip.left, 0}), std::max({shape.top + oy, clip.top, 0}),
                         std::min({shape.right + ox + 1, clip.right, target.width}),
                         std::min({shape.bottom + oy + 1, clip.bottom, target.height})};
    bool filled = true;
    // In strips of rows, so the coverage mask stays small for a mark as large as the band; each
    // strip only as wide as what was added reaches in its rows, so a long diagonal's mask has its
    // rows close together, not one to a page of memory.
    for (int top = area.top; top < area.bottom; top += kStripRows) {
        const int bottom = std::min(area.bottom, top + kStripRows);
        float from = 0, to = 0;
        if (!ColumnsIn(static_cast<float>(top) - offset.y, static_cast<float>(bottom) - offset.y, from, to))
            continue;
        const PixelRect strip{std::max(area.left, static_cast<int>(std::floor(from + offset.x)) - 1), top,
                              std::min(area.right, static_cast<int>(std::ceil(to + offset.x)) + 2), bottom};
        filled = FillStrip(target, strip, offset, color, alpha, blend) && filled;
    }
    return filled;
}

bool OutlineRaster::ColumnsIn(float top, float bottom, float& from, float& to) const {
    bool any = false;
    const auto include = [&](float lo, float hi) {
        from = any ? std::min(from, lo) : lo;
        to = any ? std::max(to, hi) : hi;
        any = true;
    };
    if (anyOutline_ && outlineMaxY_ >= top - 1.0f && outlineMinY_ <= bottom + 1.0f)
        include(outlineMinX_, outlineMaxX_);
    for (const Segment& s : segments_) {
        // The part of the segment within its reach of these rows.
        const float reach = s.half + 1.0f;
        const float dy = s.b.y - s.a.y;
        float t0 = 0.0f, t1 = 1.0f;
        if (dy != 0.0f) {
            t0 = (top - reach - s.a.y) / dy;
            t1 = (bottom + reach - s.a.y) / dy;
            if (t0 > t1)
                std::swap(t0, t1);
            t0 = std::max(t0, 0.0f);
            t1 = std::min(t1, 1.0f);
            if (t0 > t1)
                continue;
        } else if (s.a.y < top - reach || s.a.y > bottom + reach) {
            continue;
        }
        const float x0 = s.a.x + (s.b.x - s.a.x) * t0, x1 = s.a.x + (s.b.x - s.a.x) * t1;
        include(std::min(x0, x1) - reach, std::max(x0, x1) + reach);
    }
    return any;
}

bool OutlineRaster::FillStrip(const RasterTarget& target, const PixelRect& area, PointF offset,
                              MarkColor color, std::uint8_t alpha, InkBlend blend) {
    if (area.IsEmpty())
        return true;
    const PointF shift{offset.x - static_cast<float>(area.left), offset.y - static_cast<float>(area.top)};
    bool filled = true;
    if (segments_.empty() && points_.size() <= kMaxBatchPoints && contours_.size() <= kMaxBatchContours) {
        const SpanInk ink{&target, color, alpha, blend};
        FillOutlines(area, shift, &ink, filled);
        return filled;
    }
    const int height = area.Height();
    // Rows [maskTop, maskBottom) go through the coverage mask, where pieces may overlap; the rest
    // of a single straight stroke (the shaft of an arrow, a line) is inked row by row as it comes,
    // since nothing else there is to be united with it.
    int maskTop = 0, maskBottom = height;
    if (segments_.size() == 1) {
        maskTop = maskBottom = height;
        if (!contours_.empty()) {
            // The rows the scan converter's clip box gives the outlines (FillOutlines).
            maskTop = std::clamp(static_cast<int>(std::floor(outlineMinY_ + shift.y)) - 1, 0, height);
            maskBottom = std::clamp(static_cast<int>(std::ceil(outlineMaxY_ + shift.y)) + 1, maskTop, height);
        }
        const SpanInk ink{&target, color, alpha, blend};
        InkSegmentRows(target, area, shift, 0, maskTop, ink);
        InkSegmentRows(target, area, shift, maskBottom, height, ink);
        if (maskTop >= maskBottom)
            return filled;
    }
    const std::size_t width = static_cast<std::size_t>(area.Width());
    const std::size_t cells = width * static_cast<std::size_t>(height);
    if (mask_.size() < cells)
        mask_.resize(cells, 0);
    rowFrom_.assign(static_cast<std::size_t>(height), area.Width());
    rowTo_.assign(static_cast<std::size_t>(height), 0);
    FillOutlines(area, shift, nullptr, filled);
    FillSegments(area, shift, maskTop, maskBottom);

    for (int y = maskTop; y < maskBottom; ++y) {
        const int from = rowFrom_[y], to = rowTo_[y];
        if (from >= to)
            continue;
        std::uint8_t* coverage = mask_.data() + static_cast<std::size_t>(y) * width;
        target.WillChange(area.left + from, area.top + y, to - from);
        for (int x = from; x < to;) {
            // The inside of an outline (a ring's hole) is skipped eight bytes at a time.
            if (x + 8 <= to) {
                std::uint64_t eight;
                std::memcpy(&eight, coverage + x, sizeof eight);
                if (eight == 0) {
                    x += 8;
                    continue;
                }
            }
            const unsigned c = coverage[x];
            if (c != 0) {
                coverage[x] = 0;
                BlendPixel(target.Pixel(area.left + x, area.top + y), DivideBy255(c * alpha + 127u), color,
                           blend);
            }
            ++x;
        }
    }
    return filled;
}

} // namespace tarnwick
