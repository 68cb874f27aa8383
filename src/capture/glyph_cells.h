#pragma once
// The overlay's lines of text (the size label, the magnifier's position strip) drawn by copying
// glyphs that GDI rendered once, instead of one ExtTextOutW per line: under Wine every line of text
// costs about 15 microseconds whatever it holds, a copy of a few cells costs next to nothing.
//
// The cells are worth having only while they give exactly ExtTextOutW's pixels, so Make proves it
// for the font at hand: a line holding every pair of neighbouring characters is drawn both ways and
// compared pixel for pixel (an overhang into a neighbour's cell, kerning, glyphs blended across
// cells all show there). When the proof fails the cells are not made, and Draw refuses, leaving the
// caller to draw the text with GDI as before. A character whose outline GDI says reaches past its
// advance gets no cell at all, so lines holding it are refused too.
#include <windows.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/desktop_geometry.h"

namespace tarnwick {

// 32-bit pixels (0x00RRGGBB) of a picture, row y at first + y * stride.
struct PixelRows {
    std::uint32_t* first = nullptr;
    std::ptrdiff_t stride = 0;
    std::uint32_t* Row(int y) const { return first + y * stride; }
};

class GlyphCells {
  public:
    // Every character the size label and the position strip can hold (core/overlay_aids.h).
    static constexpr std::wstring_view kCharacters = L"0123456789 ,-#ABCDEF\u00D7";

    // Renders the characters in `font`, `text` on `background`, and checks them against GDI's own
    // drawing of whole lines (once for the same pixels: the outcome is kept); false (nothing held)
    // when they cannot stand in for it.
    bool Make(HFONT font, COLORREF text, COLORREF background);
    void Release();
    bool IsMade() const { return !pixels_.empty(); }

    // Copies the cells of `text`, their top at y, starting at x (or centred on x, as TA_CENTER
    // places a line), keeping every write inside `clip`, which must lie within `to`. False, with
    // nothing drawn, when no cells are held or a character has none.
    bool Draw(const PixelRows& to, int x, int y, std::wstring_view text, const PixelRect& clip,
              bool centred = false) const;

  private:
    static constexpr std::size_t kCount = kCharacters.size();
    // Whether lines of these cells are GDI's, pixel for pixel (the cells already made).
    bool Proven(HFONT font, COLORREF text, COLORREF background, const std::wstring& kept, int widest) const;

    // The last proof's outcome, for cells of these pixels: kept across Release, a few bytes.
    struct Verdict {
        std::uint64_t hash;
        bool same;
    };
    std::optional<Verdict> verdict_;
    std::vector<std::uint32_t> pixels_;
    // Cell i: columns offset_[i] to offset_[i] + advance_[i] of pixels_, height_ rows.
    std::array<int, kCount> offset_{};
    std::array<int, kCount> advance_{};
    int width_ = 0;
    int height_ = 0;
};

} // namespace tarnwick
