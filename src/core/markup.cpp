#include "core/markup.h"

#include <algorithm>
#include <cwctype>

namespace tarnwick {

namespace {

constexpr std::array<wchar_t, kMarkToolCount> kLetters = {L'R', L'E', L'A', L'L', L'P',
                                                          L'M', L'T', L'N', L'X', L'B'};

// Sizes at 96 DPI. Colours are palette entries: 0 red, 2 yellow, 6 black.
constexpr std::array<ToolStyleRange, kMarkToolCount> kRanges = {{
    {{0, 3}, 1, 32},   // R
    {{0, 3}, 1, 32},   // E
    {{0, 3}, 1, 32},   // A
    {{0, 3}, 1, 32},   // L
    {{0, 3}, 1, 32},   // P
    {{2, 18}, 4, 96},  // M
    {{0, 18}, 8, 96},  // T
    {{0, 26}, 14, 96}, // N
    {{6, 1}, 1, 1},    // X
    {{6, 10}, 4, 48},  // B
}};

std::size_t IndexOf(MarkTool tool) {
    return static_cast<std::size_t>(tool);
}

bool IsHighSurrogate(wchar_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(wchar_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// A whole number in [min, max] made of decimal digits only, nothing else.
std::optional<int> ParseBounded(std::wstring_view text, int min, int max) {
    if (text.empty() || text.size() > 4)
        return std::nullopt;
    int value = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9')
            return std::nullopt;
        value = value * 10 + (c - L'0');
    }
    if (value < min || value > max)
        return std::nullopt;
    return value;
}

} // namespace

wchar_t ToolLetter(MarkTool tool) {
    return kLetters[IndexOf(tool)];
}

std::optional<MarkTool> ToolForLetter(wchar_t letter) {
    const wchar_t upper =
        (letter >= L'a' && letter <= L'z') ? static_cast<wchar_t>(letter - L'a' + L'A') : letter;
    for (std::size_t i = 0; i < kMarkToolCount; ++i)
        if (kLetters[i] == upper)
            return kMarkTools[i];
    return std::nullopt;
}

bool IsStroke(MarkTool tool) {
    return tool == MarkTool::Pen || tool == MarkTool::Marker;
}
bool IsPlaced(MarkTool tool) {
    return tool == MarkTool::Text || tool == MarkTool::Step;
}
bool IsDraggedShape(MarkTool tool) {
    return !IsStroke(tool) && !IsPlaced(tool);
}
bool IsRedaction(MarkTool tool) {
    return tool == MarkTool::Redact || tool == MarkTool::Mosaic;
}

std::optional<std::size_t> PaletteIndexForKey(wchar_t key) {
    if (key < L'1' || key > L'8')
        return std::nullopt;
    return static_cast<std::size_t>(key - L'1');
}

const ToolStyleRange& StyleRangeOf(MarkTool tool) {
    return kRanges[IndexOf(tool)];
}

int MarkSizeAtDpi(int size, unsigned dpi) {
    const long long scaled = (static_cast<long long>(size) * dpi * 2 + 96) / (2 * 96);
    return static_cast<int>(std::max<long long>(1, scaled));
}

int NextMarkSize(MarkTool tool, int size, int direction) {
    const ToolStyleRange& range = StyleRangeOf(tool);
    // Steps of about an eighth, so small sizes go pixel by pixel and large ones do not take dozens
    // of turns of the wheel.
    const int step = std::max(1, size / 8);
    const int next = direction > 0 ? size + step : direction < 0 ? size - step : size;
    return std::clamp(next, range.minSize, range.maxSize);
}

MarkStyles::MarkStyles() {
    for (std::size_t i = 0; i < kMarkToolCount; ++i)
        styles_[i] = kRanges[i].byDefault;
}

void MarkStyles::Set(MarkTool tool, MarkStyle style) {
    const ToolStyleRange& range = StyleRangeOf(tool);
    style.size = std::clamp(style.size, range.minSize, range.maxSize);
    if (style.colorIndex >= kPaletteSize)
        style.colorIndex = range.byDefault.colorIndex;
    styles_[IndexOf(tool)] = style;
}

MarkStyles MarkStyles::Parse(std::wstring_view text) {
    MarkStyles styles;
    std::array<bool, kMarkToolCount> seen{};
    while (!text.empty()) {
        const std::size_t end = std::min(text.find(L';'), text.size());
        const std::wstring_view entry = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        // "R=1,3": a letter, '=', the palette entry, ',', the size.
        if (entry.size() < 5 || entry[1] != L'=')
            continue;
        const std::optional<MarkTool> tool = ToolForLetter(entry[0]);
        if (!tool || entry[0] != ToolLetter(*tool))
            continue;
        const std::wstring_view values = entry.substr(2);
        const std::size_t comma = values.find(L',');
        if (comma == std::wstring_view::npos)
            continue;
        const ToolStyleRange& range = StyleRangeOf(*tool);
        const auto color = ParseBounded(values.substr(0, comma), 1, static_cast<int>(kPaletteSize));
        const auto size = ParseBounded(values.substr(comma + 1), range.minSize, range.maxSize);
        // A tool named twice is no style the program wrote: the first stays.
        if (!color || !size || seen[IndexOf(*tool)])
            continue;
        seen[IndexOf(*tool)] = true;
        styles.styles_[IndexOf(*tool)] = {static_cast<std::size_t>(*color - 1), *size};
    }
    return styles;
}

std::wstring MarkStyles::Text() const {
    std::wstring text;
    for (std::size_t i = 0; i < kMarkToolCount; ++i) {
        if (!text.empty())
            text += L';';
        text += kLetters[i];
        text += L'=';
        text += std::to_wstring(styles_[i].colorIndex + 1);
        text += L',';
        text += std::to_wstring(styles_[i].size);
    }
    return text;
}

Mark StartMark(MarkTool tool, const MarkStyle& style, unsigned dpi, PixelPoint at) {
    Mark mark;
    mark.tool = tool;
    mark.color = style.Color();
    mark.size = MarkSizeAtDpi(style.size, dpi);
    mark.points.push_back(at);
    if (IsDraggedShape(tool))
        mark.points.push_back(at);
    return mark;
}

bool DragMarkTo(Mark& mark, PixelPoint to) {
    if (mark.points.empty() || IsPlaced(mark.tool))
        return false;
    if (IsDraggedShape(mark.tool)) {
        if (mark.points.size() < 2)
            mark.points.resize(2, mark.points.front());
        if (mark.points[1] == to)
            return false;
        mark.points[1] = to;
        return true;
    }
    if (mark.points.back() == to)
        return false;
    if (mark.points.size() >= kMaxStrokePoints) {
        // Every other point goes, the first and the last kept: the stroke's path stays where it was
        // to within a pixel or two, and it can go on for ever in bounded memory.
        std::size_t kept = 0;
        for (std::size_t i = 0; i < mark.points.size(); i += 2)
            mark.points[kept++] = mark.points[i];
        if ((mark.points.size() - 1) % 2 != 0)
            mark.points[kept++] = mark.points.back();
        mark.points.resize(kept);
    }
    mark.points.push_back(to);
    return true;
}

bool TypeIntoText(Mark& mark, wchar_t unit) {
    if (mark.tool != MarkTool::Text || mark.text.size() >= kMaxTextUnits)
        return false;
    // Controls (Backspace, Enter, Tab, Esc arrive as WM_CHAR too) are not text.
    if (unit < 0x20 || unit == 0x7F || (unit >= 0x80 && unit < 0xA0))
        return false;
    // A low half with no high half before it, or a high half after an unpaired high half, is no
    // character: refused, so the text stays well-formed.
    const bool pendingHigh = !mark.text.empty() && IsHighSurrogate(mark.text.back());
    if (IsLowSurrogate(unit) != pendingHigh)
        return false;
    // The pair's second half may not be refused for length: the text would end in half a character.
    if (IsHighSurrogate(unit) && mark.text.size() + 2 > kMaxTextUnits)
        return false;
    mark.text.push_back(unit);
    return true;
}

bool NewLineInText(Mark& mark) {
    if (mark.tool != MarkTool::Text || mark.text.size() >= kMaxTextUnits)
        return false;
    if (!mark.text.empty() && IsHighSurrogate(mark.text.back()))
        return false;
    mark.text.push_back(L'\n');
    return true;
}

bool EraseLastCharacter(Mark& mark) {
    if (mark.tool != MarkTool::Text || mark.text.empty())
        return false;
    const bool pair = mark.text.size() >= 2 && IsLowSurrogate(mark.text.back()) &&
                      IsHighSurrogate(mark.text[mark.text.size() - 2]);
    mark.text.resize(mark.text.size() - (pair ? 2 : 1));
    return true;
}

bool IsWorthKeeping(const Mark& mark) {
    if (mark.points.empty() || mark.size < 1)
        return false;
    switch (mark.tool) {
    case MarkTool::Rectangle:
    case MarkTool::Ellipse:
    case MarkTool::Redact:
    case MarkTool::Mosaic:
        return mark.points.size() >= 2 && mark.points[0].x != mark.points[1].x &&
               mark.points[0].y != mark.points[1].y;
    case MarkTool::Arrow:
    case MarkTool::Line:
        return mark.points.size() >= 2 && mark.points[0] != mark.points[1];
    case MarkTool::Pen:
    case MarkTool::Marker:
    case MarkTool::Step:
        return true;
    case MarkTool::Text:
        return std::any_of(mark.text.begin(), mark.text.end(),
                           [](wchar_t c) { return c != L' ' && c != L'\n' && c != 0x3000; });
    }
    return false;
}

bool MarkupDocument::Add(Mark mark) {
    if (!IsWorthKeeping(mark) || count_ >= kMaxMarks)
        return false;
    if (mark.tool == MarkTool::Step)
        mark.step = NextStepNumber();
    marks_.resize(count_);
    marks_.push_back(std::move(mark));
    count_ = marks_.size();
    return true;
}

const Mark* MarkupDocument::Undo() {
    if (!CanUndo())
        return nullptr;
    --count_;
    return &marks_[count_];
}

const Mark* MarkupDocument::Redo() {
    if (!CanRedo())
        return nullptr;
    ++count_;
    return &marks_[count_ - 1];
}

int MarkupDocument::NextStepNumber() const {
    int steps = 0;
    for (const Mark& mark : *this)
        steps += mark.tool == MarkTool::Step ? 1 : 0;
    return steps + 1;
}

} // namespace tarnwick
