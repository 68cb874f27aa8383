#pragma once
// ClipboardOwner: the hidden window that owns what the program puts on the clipboard. Every
// EmptyClipboard makes its caller's window the owner, and the owner is the one window the system
// asks for a format offered without data (delayed rendering): the "PNG" format, which costs a
// compression nobody may ever want, is made only when a program asks for it.
//
// It keeps the picture's rows for that until the format is rendered, until the clipboard's
// contents are destroyed (WM_DESTROYCLIPBOARD: someone else copied something, or we did), or until
// the window goes: then WM_RENDERALLFORMATS puts the PNG on the clipboard first, so what the user
// copied stays whole after the program has ended.
#include <windows.h>

#include <cstdint>
#include <vector>

#include "imaging/dib_section.h"
#include "platform/window.h"

namespace tarnwick {

class ClipboardOwner final : public Window {
  public:
    static constexpr const wchar_t* kClassName = L"TarnwickClipboardOwner";
    // The registered format's name, the one browsers, chat and office programs look for.
    static constexpr const wchar_t* kPngFormatName = L"PNG";
    // How long another program may hold the clipboard open before an open is given up, and how
    // often it is tried again meanwhile.
    static constexpr DWORD kOpenTimeoutMs = 1000;
    static constexpr DWORD kOpenRetryMs = 20;

    ClipboardOwner() = default;
    // Destroyed here, while the picture is still kept: the window's end renders it.
    ~ClipboardOwner() override;

    // Makes the message-only window on first use; false (traced) when it cannot be made.
    bool Make();
    // The "PNG" format's number; 0 when it could not be registered.
    UINT PngFormat();

    // OpenClipboard for this window (for no window while it is not made), tried again while another
    // program holds the clipboard, for up to kOpenTimeoutMs. Messages sent to this thread meanwhile
    // are answered as they come: a program that holds the clipboard and asks for our "PNG"
    // (WM_RENDERFORMAT) lets go only once it has its answer. Posted messages and input stay queued
    // for the program's own loop; what else is sent meanwhile (the shell's notifications, say)
    // meets a delivery under way, as inside the delivery's message boxes. False, with a trace line
    // under `step`, when it stayed held; the caller closes the clipboard when true.
    bool OpenClipboardWaiting(const char* step);

    // The picture the PNG is made from, kept until it is rendered or the clipboard changes hands.
    // Called once the clipboard holds our contents; replaces anything kept before.
    void Keep(std::vector<std::uint8_t> rows, std::int32_t width, std::int32_t height);
    bool Keeps() const { return !rows_.empty(); }

  private:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnDestroyed() override { Forget(); }

    // SetClipboardData of the PNG from the kept rows; the clipboard must be open for it already
    // (by the program asking, or by RenderAllFormats).
    void RenderPng();
    void RenderAllFormats();
    void Forget();

    UINT pngFormat_ = 0;
    std::vector<std::uint8_t> rows_;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
};

} // namespace tarnwick
