#pragma once
// AboutBox, the modeless About box. The template comes from the resources; the box then sets its
// client area and every control in pixels, so the layout holds whatever the dialog font is. The
// pixels are those of a 96-DPI layout scaled to the DPI of the box's monitor, again whenever the
// box moves to a monitor of another DPI (the program is per-monitor DPI aware).
#include <windows.h>

#include "platform/handles.h"

namespace tarnwick {

class AboutBox {
  public:
    explicit AboutBox(HINSTANCE instance) : instance_(instance) {}
    ~AboutBox();
    AboutBox(const AboutBox&) = delete;
    AboutBox& operator=(const AboutBox&) = delete;

    // Opens the box, owned by `owner` so it has no taskbar button; when it is already open it is
    // only brought forward.
    void Show(HWND owner);
    // cmdOK, Enter, Esc and the close box all come here; does nothing when the box is not open.
    void Unload();
    bool IsLoaded() const { return hwnd_ != nullptr; }
    HWND hwnd() const { return hwnd_; }

    // The layout at 96 DPI; at any other DPI every edge, font and line is scaled from it.
    static constexpr int kClientWidth = 382;
    static constexpr int kClientHeight = 270;

    // Where each control stands, in client pixels at 96 DPI.
    struct Place {
        int id;
        int x, y, width, height;
    };
    static const Place kPlaces[7];
    // A place at `dpi`: each edge scaled on its own, so the far edges meet the scaled client edge.
    static RECT PlaceAt(const Place& place, UINT dpi);

    // The separator under the contact line: a white line two pixels high with a grey one over its
    // top row, which reads as an etched groove.
    static constexpr int kLineY = 200;
    static constexpr int kLineLeft = 8;
    static constexpr int kGreyRight = 379; // exclusive, as a line's end point is
    static constexpr int kWhiteRight = 378;

    // The DPI the box is laid out for: its monitor's when it opened, then each WM_DPICHANGED's.
    UINT dpi() const { return dpi_; }

    // The face the title is drawn in: "Matisse ITC" where it is installed, a fallback otherwise.
    static const wchar_t* TitleFace();

  private:
    // Every font the box sets on its controls, made for one DPI.
    struct Fonts {
        unique_hfont title, version, description, credit, contact, disclaimer, button;
    };

    static INT_PTR CALLBACK StaticDialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) noexcept;
    INT_PTR HandleDialogMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    void OnInitDialog();
    // Sizes the box, places the controls and sets their fonts for `dpi`. With no rectangle the box
    // is centred in its monitor's work area; otherwise it keeps that rectangle's top left corner.
    void LayOut(UINT dpi, const RECT* suggested);
    void SetClientSize(int width, int height, const RECT* suggested);
    Fonts MakeFonts(UINT dpi) const;
    void PaintLine(HDC dc) const;
    unique_hfont FitDisclaimerFont(UINT dpi) const;
    static void LoadCommonControls();

    HINSTANCE instance_;
    HWND hwnd_ = nullptr;
    OwnedWindow dialog_;
    UINT dpi_ = 96;
    // The template's dialog font, which the button shows, and the DPI the dialog manager made it
    // for; the button's font at another DPI is this one scaled.
    LOGFONTW buttonFace_{};
    UINT buttonFaceDpi_ = 96;
    Fonts fonts_;
};

} // namespace tarnwick
