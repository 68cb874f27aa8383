#include "capture/glyph_cells.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "imaging/dib_section.h"
#include "platform/handles.h"

namespace tarnwick {
namespace {

constexpr std::uint32_t PixelOf(COLORREF c) {
    return static_cast<std::uint32_t>(GetRValue(c)) << 16 | static_cast<std::uint32_t>(GetGValue(c)) << 8 |
           GetBValue(c);
}

// Every ordered pair of the characters side by side at least once (an Euler circuit through all
// pairs, loops included): what a glyph does to its neighbour, either side, shows somewhere in it,
// and the space among them shows what it draws beside nothing.
std::wstring EveryPair(const std::wstring& characters) {
    const std::size_t n = characters.size();
    std::vector<std::size_t> used(n, 0), stack{0};
    std::wstring circuit;
    while (n > 0 && !stack.empty()) {
        const std::size_t v = stack.back();
        if (used[v] < n)
            stack.push_back(used[v]++);
        else {
            circuit += characters[v];
            stack.pop_back();
        }
    }
    return circuit;
}

// Drawn as GDI draws it in `dc`: the font selected, text on background, from the pen's left or
// centred on it.
void SetTextState(HDC dc, COLORREF text, COLORREF background, bool centred) {
    ::SetTextColor(dc, text);
    ::SetBkColor(dc, background);
    ::SetTextAlign(dc, (centred ? TA_CENTER : TA_LEFT) | TA_TOP);
}

} // namespace

bool GlyphCells::Make(HFONT font, COLORREF text, COLORREF background) {
    Release();
    const unique_hdc measure(::CreateCompatibleDC(nullptr));
    if (!font || !measure)
        return false;
    const SelectObjectGuard measureFont(measure.get(), font);
    TEXTMETRICW tm{};
    if (!::GetTextMetricsW(measure.get(), &tm) || tm.tmHeight <= 0)
        return false;
    int widest = 0, total = 0;
    // The characters that get a cell.
    std::wstring kept;
    for (std::size_t i = 0; i < kCount; ++i) {
        const wchar_t c = kCharacters[i];
        INT advance = 0;
        if (!::GetCharWidth32W(measure.get(), c, c, &advance) || advance <= 0)
            return false;
        widest = std::max(widest, advance);
        // A glyph whose outline reaches past its advance on either side may draw into its
        // neighbour's cell: it gets no cell, and lines holding it are GDI's. GDI answers this for
        // outline fonts only; for the others the pixel check below decides.
        ABC abc{};
        if (::GetCharABCWidthsW(measure.get(), c, c, &abc) && (abc.abcA < 0 || abc.abcC < 0))
            advance = 0;
        advance_[i] = advance;
        offset_[i] = total;
        total += advance;
        if (advance > 0)
            kept += c;
    }
    if (kept.empty())
        return false;

    // All cells in one call, a line's height apart, so that what one glyph draws beyond its advance
    // lands in the gap, is left out of its cell, and the check sees it missing.
    const int height = tm.tmHeight;
    const int pitch = widest + height;
    DibSection32 sheet;
    if (!sheet.Create(nullptr, pitch * static_cast<int>(kCount), height))
        return false;
    {
        const SelectObjectGuard sheetFont(sheet.DC(), font);
        SetTextState(sheet.DC(), text, background, false);
        const std::vector<INT> dx(kCount, pitch);
        const RECT all{0, 0, sheet.Width(), height};
        if (!::ExtTextOutW(sheet.DC(), 0, 0, ETO_OPAQUE | ETO_CLIPPED, &all, kCharacters.data(),
                           static_cast<UINT>(kCount), dx.data()))
            return false;
    }
    ::GdiFlush();
    pixels_.resize(static_cast<std::size_t>(total) * height);
    width_ = total;
    height_ = height;
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(sheet.Bits() + y * sheet.Stride());
        for (std::size_t i = 0; i < kCount; ++i)
            for (int x = 0; x < advance_[i]; ++x)
                pixels_[static_cast<std::size_t>(y) * total + offset_[i] + x] =
                    row[static_cast<int>(i) * pitch + x] & 0xFFFFFF;
    }
    sheet.Clear();

    // The same pixels (the same font at the same size) were proven before, at an earlier capture:
    // the verdict holds for them again, and the proof's dozen lines of GDI text are not redrawn.
    std::uint64_t hash = 14695981039346656037ull;
    const auto mix = [&hash](std::uint64_t v) { hash = (hash ^ v) * 1099511628211ull; };
    mix(static_cast<std::uint64_t>(height) << 32 | text);
    mix(background);
    for (const int a : advance_)
        mix(static_cast<std::uint64_t>(a));
    for (const std::uint32_t p : pixels_)
        mix(p);
    if (!verdict_ || verdict_->hash != hash)
        verdict_ = Verdict{hash, Proven(font, text, background, kept, widest)};
    if (!verdict_->same)
        Release();
    return verdict_->same;
}

bool GlyphCells::Proven(HFONT font, COLORREF text, COLORREF background, const std::wstring& kept,
                        int widest) const {
    // Lines of every pair, drawn whole by GDI and from the cells in a band with room round it for
    // ink outside the line (the lines' boxes leave GDI a pixel or two above and below the text);
    // the last two lines centred, as the position strip is placed.
    const std::wstring pairs = EveryPair(kept);
    constexpr std::size_t kChunk = 48;
    std::vector<std::wstring_view> lines;
    for (std::size_t at = 0; at + 1 < pairs.size(); at += kChunk - 1)
        lines.push_back(std::wstring_view(pairs).substr(at, kChunk));
    // Centred, at an even and an odd width where the font has an odd advance: GDI halves the
    // line's width, and either parity must land where it puts it.
    std::wstring longer(lines.front());
    for (const wchar_t c : kept)
        if (advance_[kCharacters.find(c)] % 2 != 0) {
            longer += c;
            break;
        }
    lines.push_back(lines.front());
    lines.push_back(longer);
    const std::size_t centredFrom = lines.size() - 2;
    const int marginY = height_ / 4 + 1;
    const int width = static_cast<int>(kChunk) * widest + 2 * widest;
    const int height = height_ + 2 * marginY;
    DibSection32 gdi;
    if (!gdi.Create(nullptr, width, height))
        return false;
    std::vector<std::uint32_t> ours(static_cast<std::size_t>(width) * height);
    const PixelRows oursRows{ours.data(), width};
    const SelectObjectGuard gdiFont(gdi.DC(), font);
    const RECT all{0, 0, width, height};
    for (std::size_t b = 0; b < lines.size(); ++b) {
        const bool centred = b >= centredFrom;
        const int x = centred ? width / 2 : widest;
        SetTextState(gdi.DC(), text, background, centred);
        std::fill(ours.begin(), ours.end(), PixelOf(background));
        if (!::ExtTextOutW(gdi.DC(), x, marginY, ETO_OPAQUE | ETO_CLIPPED, &all, lines[b].data(),
                           static_cast<UINT>(lines[b].size()), nullptr) ||
            !Draw(oursRows, x, marginY, lines[b], {0, 0, width, height}, centred))
            return false;
        ::GdiFlush();
        for (int y = 0; y < height; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(gdi.Bits() + y * gdi.Stride());
            for (int i = 0; i < width; ++i)
                if ((row[i] & 0xFFFFFF) != oursRows.Row(y)[i])
                    return false;
        }
    }
    return true;
}

void GlyphCells::Release() {
    // Given back, not just emptied: nothing of the cells stays between captures.
    std::vector<std::uint32_t>().swap(pixels_);
    width_ = height_ = 0;
}

bool GlyphCells::Draw(const PixelRows& to, int x, int y, std::wstring_view text, const PixelRect& clip,
                      bool centred) const {
    if (!IsMade())
        return false;
    int width = 0;
    for (const wchar_t c : text) {
        const std::size_t i = kCharacters.find(c);
        if (i == std::wstring_view::npos || advance_[i] == 0)
            return false;
        width += advance_[i];
    }
    // GDI's TA_CENTER: the line's advance halved, rounded down, left of the pen.
    if (centred)
        x -= width / 2;
    const int top = std::max(y, clip.top), bottom = std::min(y + height_, clip.bottom);
    for (const wchar_t c : text) {
        const std::size_t i = kCharacters.find(c);
        const int left = std::max(x, clip.left), right = std::min(x + advance_[i], clip.right);
        for (int row = top; left < right && row < bottom; ++row)
            std::memcpy(to.Row(row) + left,
                        pixels_.data() + static_cast<std::size_t>(row - y) * width_ + offset_[i] + (left - x),
                        sizeof(std::uint32_t) * static_cast<std::size_t>(right - left));
        x += advance_[i];
    }
    return true;
}

} // namespace tarnwick
