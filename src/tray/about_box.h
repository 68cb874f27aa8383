#pragma once
// frmAbout, the modeless About box. The template comes from the resources; the box then sets its
// client area and every control in pixels, so the layout holds whatever the dialog font is.
#include <windows.h>

#include "platform/handles.h"

namespace tarnwick {

class FrmAbout {
  public:
    explicit FrmAbout(HINSTANCE instance) : instance_(instance) {}
    ~FrmAbout();
    FrmAbout(const FrmAbout&) = delete;
    FrmAbout& operator=(const FrmAbout&) = delete;

    // Opens the box, owned by `owner` so it has no taskbar button; when it is already open it is
    // only brought forward.
    void Show(HWND owner);
    // cmdOK, Enter, Esc and the close box all come here; does nothing when the box is not open.
    void Unload();
    bool IsLoaded() const { return hwnd_ != nullptr; }
    HWND hwnd() const { return hwnd_; }

    static constexpr int kClientWidth = 382;
    static constexpr int kClientHeight = 270;

    // Where each control stands, in client pixels.
    struct Place {
        int id;
        int x, y, width, height;
    };
    static const Place kPlaces[7];

    // The separator under the contact line: a white line two pixels high with a grey one over its
    // top row, which reads as an etched groove.
    static constexpr int kLineY = 200;
    static constexpr int kLineLeft = 8;
    static constexpr int kGreyRight = 379; // exclusive, as a line's end point is
    static constexpr int kWhiteRight = 378;

    // The face the title is drawn in: "Matisse ITC" where it is installed, a fallback otherwise.
    static const wchar_t* TitleFace();

  private:
    static INT_PTR CALLBACK StaticDialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) noexcept;
    INT_PTR HandleDialogMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    void OnInitDialog();
    void PaintLine(HDC dc) const;
    unique_hfont FitDisclaimerFont() const;
    static void LoadCommonControls();
    void ReleaseFonts();

    HINSTANCE instance_;
    HWND hwnd_ = nullptr;
    unique_hfont titleFont_;
    unique_hfont versionFont_;
    unique_hfont descriptionFont_;
    unique_hfont creditFont_;
    unique_hfont contactFont_;
    unique_hfont disclaimerFont_;
};

} // namespace tarnwick
