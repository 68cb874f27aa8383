#pragma once
// The marks a user draws on the band before it is delivered, as plain values: the tools, one mark
// (tool, colour, size, points in band pixels, text, step number), the document of one capture's
// marks with its undo and redo, and the per-tool styles with their stored text. Plain C++: no
// window system. capture/markup_canvas.h draws them.
//
// Coordinates: band pixels, origin at the band's top-left pixel (the cut-out's first pixel), the
// convention of core/desktop_geometry.h for rectangles. A mark may reach past the band (a stroke
// that leaves it keeps every point); drawing clips it to the band.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/desktop_geometry.h"

namespace tarnwick {

// The tools, in the toolbar's order. Each has the letter of its key and its button.
enum class MarkTool : std::uint8_t {
    Rectangle, // R: an outline
    Ellipse,   // E: an outline
    Arrow,     // A: a line with its head at the drag's end
    Line,      // L
    Pen,       // P: free hand
    Marker,    // M: a wide translucent stroke; what lies under it stays readable
    Text,      // T: typed text in the system's message font
    Step,      // N: a filled circle with the next number
    Redact,    // X: a box of one opaque colour
    Mosaic,    // B: a pixelated box coloured only from the pixels just outside it
};
inline constexpr std::size_t kMarkToolCount = 10;
inline constexpr std::array<MarkTool, kMarkToolCount> kMarkTools = {
    MarkTool::Rectangle, MarkTool::Ellipse, MarkTool::Arrow, MarkTool::Line,   MarkTool::Pen,
    MarkTool::Marker,    MarkTool::Text,    MarkTool::Step,  MarkTool::Redact, MarkTool::Mosaic};

// The tool's key and button letter ('R', 'E', ...).
wchar_t ToolLetter(MarkTool tool);
// The tool of a key's letter, either case; nullopt for any other character.
std::optional<MarkTool> ToolForLetter(wchar_t letter);
// Drawn by dragging from one corner or end to the other (R E A L X B), as a stroke (P M), or
// placed at one point (T N).
bool IsDraggedShape(MarkTool tool);
bool IsStroke(MarkTool tool);
bool IsPlaced(MarkTool tool);
// X and B: they hide what they cover, whatever was drawn before or after them.
bool IsRedaction(MarkTool tool);

struct MarkColor {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool operator==(const MarkColor&) const = default;
};

// Keys 1 to 8 choose these, red first.
inline constexpr std::size_t kPaletteSize = 8;
inline constexpr std::array<MarkColor, kPaletteSize> kMarkPalette = {{
    {230, 25, 25},   // 1 red
    {255, 140, 0},   // 2 orange
    {255, 230, 0},   // 3 yellow
    {20, 170, 50},   // 4 green
    {20, 100, 240},  // 5 blue
    {150, 40, 200},  // 6 purple
    {0, 0, 0},       // 7 black
    {255, 255, 255}, // 8 white
}};
// The palette entry of keys '1' to '8' (0 to 7); nullopt for any other character.
std::optional<std::size_t> PaletteIndexForKey(wchar_t key);

// One tool's remembered style: a palette entry and a size in pixels at 96 DPI (the line's width;
// the marker's width; the text's height; the step circle's diameter; the mosaic's cell side; the
// redaction box has no size but keeps one). MarkSizeAtDpi turns the size into band pixels.
struct MarkStyle {
    std::size_t colorIndex = 0;
    int size = 0;
    MarkColor Color() const { return kMarkPalette[colorIndex < kPaletteSize ? colorIndex : 0]; }
    bool operator==(const MarkStyle&) const = default;
};

// What a tool starts with and the sizes it may take (at 96 DPI).
struct ToolStyleRange {
    MarkStyle byDefault;
    int minSize = 1;
    int maxSize = 1;
};
const ToolStyleRange& StyleRangeOf(MarkTool tool);
// A 96-DPI size at `dpi`, to the nearest pixel (halves up), at least one pixel.
int MarkSizeAtDpi(int size, unsigned dpi);
// One step of the wheel or of [ and ] (direction > 0 larger, < 0 smaller), kept in the tool's range.
int NextMarkSize(MarkTool tool, int size, int direction);

// Every tool's style. Stored as one text, "R=1,3;E=1,3;..." (the tool's letter, the palette entry
// 1 to 8, the size at 96 DPI). Reading it, any entry that is not exactly that, names an unknown
// tool, or holds a value out of range reads as that tool's default; the other tools keep theirs.
class MarkStyles {
  public:
    MarkStyles();
    const MarkStyle& Of(MarkTool tool) const { return styles_[static_cast<std::size_t>(tool)]; }
    // Sets the tool's style, its size kept in the tool's range and its colour in the palette.
    void Set(MarkTool tool, MarkStyle style);
    bool operator==(const MarkStyles&) const = default;

    static MarkStyles Parse(std::wstring_view text);
    std::wstring Text() const;

  private:
    std::array<MarkStyle, kMarkToolCount> styles_;
};

// One mark, in band pixels.
//   dragged shapes (R E A L X B): points[0] the drag's start, points[1] its end;
//   strokes (P M): every point the pointer went through, in order (consecutive ones differ);
//   placed (T N): points[0] where it was placed (the text's top-left, the step circle's centre).
struct Mark {
    MarkTool tool = MarkTool::Rectangle;
    MarkColor color;
    // In band pixels: MarkSizeAtDpi of the style's size on the band's monitor.
    int size = 1;
    std::vector<PixelPoint> points;
    // T: UTF-16 code units as typed (surrogate pairs kept together); '\n' between lines.
    std::wstring text;
    // N: 1, 2, 3... in the order the steps were placed.
    int step = 0;
    bool operator==(const Mark&) const = default;
};

// Bounds that keep a busy or hostile session within its memory and repaint figures.
inline constexpr std::size_t kMaxMarks = 4096;
// A longer stroke keeps every other point of what it has (so its shape stays and its memory does not
// grow), and goes on.
inline constexpr std::size_t kMaxStrokePoints = 16384;
// Typing past this many code units does nothing.
inline constexpr std::size_t kMaxTextUnits = 8192;

// A new mark of `tool` at `at` in the tool's style, its size for a band on a monitor of `dpi`.
Mark StartMark(MarkTool tool, const MarkStyle& style, unsigned dpi, PixelPoint at);
// The pointer moved to `to` while drawing: a dragged shape's end moves there, a stroke gains the
// point (unless it is where the stroke already is). Placed marks do not move. True when the mark
// changed.
bool DragMarkTo(Mark& mark, PixelPoint to);
// Typing into a text mark: one UTF-16 code unit (a surrogate half waits for its pair to be whole
// only in what is drawn), a new line, or the last character taken back (a surrogate pair as one).
// Control characters and units past kMaxTextUnits are refused. True when the text changed.
bool TypeIntoText(Mark& mark, wchar_t unit);
bool NewLineInText(Mark& mark);
bool EraseLastCharacter(Mark& mark);
// Whether the mark would show anything: a dragged shape of some length (a box of some area), a
// stroke with a point, a text with a character that is not a space or line end, a step.
bool IsWorthKeeping(const Mark& mark);

// The marks of one capture, with undo and redo. Undone marks are kept, for redo, until a new mark
// is added; then they are gone.
class MarkupDocument {
  public:
    MarkupDocument() = default;
    // The band's size in pixels: every mark is clipped to {0, 0, width, height}.
    MarkupDocument(int bandWidth, int bandHeight) : band_{0, 0, bandWidth, bandHeight} {}

    const PixelRect& Band() const { return band_; }
    // The marks in effect (the undone ones left out), oldest first.
    std::size_t Count() const { return count_; }
    const Mark& At(std::size_t index) const { return marks_[index]; }
    const Mark* begin() const { return marks_.data(); }
    const Mark* end() const { return marks_.data() + count_; }

    // Adds the mark after the ones in effect and drops whatever was undone. A step takes the next
    // number (its own is overwritten). False, with nothing changed, for a mark not worth keeping or
    // when kMaxMarks are in effect.
    bool Add(Mark mark);
    bool CanUndo() const { return count_ > 0; }
    bool CanRedo() const { return count_ < marks_.size(); }
    // The mark undone or redone, for the repaint of its place; null when there was none.
    const Mark* Undo();
    const Mark* Redo();
    // What the next step would show: one more than the steps in effect.
    int NextStepNumber() const;

  private:
    PixelRect band_{};
    std::vector<Mark> marks_;
    std::size_t count_ = 0;
};

} // namespace tarnwick
