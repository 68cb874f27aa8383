#pragma once
// The clipboard as a capture uses it. Tests stand in through IClipboard.
#include <windows.h>

#include "imaging/dib_section.h"
#include "platform/handles.h"

namespace tarnwick {

class IClipboard {
public:
    virtual ~IClipboard() = default;
    // Empties the clipboard and puts a copy of the picture on it (the caller keeps its section).
    // False for an empty section, and when the clipboard stayed held by another program; the
    // implementation has already retried for about a second by then.
    virtual bool SetPicture(const cDIBSection& picture) = 0;
};

class WinClipboard final : public IClipboard {
  public:
    // How long another program may hold the clipboard open before we give up.
    static constexpr DWORD kOpenTimeoutMs = 1000;
    static constexpr DWORD kOpenRetryMs = 20;

    bool SetPicture(const cDIBSection& picture) override;

  private:
    // The clipboard's owner: a message-only window made on first use and kept, since every
    // EmptyClipboard makes its caller's window the owner.
    HWND Owner();
    // OpenClipboard, retried until the timeout.
    bool OpenWithRetry();

    unique_hwnd owner_;
};

} // namespace tarnwick
