#pragma once
// The clipboard as a capture uses it. Tests stand in through IClipboard.
#include <windows.h>

#include <string_view>

#include "imaging/dib_section.h"
#include "services/clipboard_owner.h"

namespace tarnwick {

class IClipboard {
  public:
    virtual ~IClipboard() = default;
    // Empties the clipboard and puts a copy of the picture on it (the caller keeps its section): a
    // CF_DIB first, then "PNG", made only when a program asks for it. False for an empty section,
    // and when the clipboard stayed held by another program; the implementation has already
    // retried for about a second by then (ClipboardOwner::OpenClipboardWaiting).
    virtual bool SetPicture(const DibSection& picture) = 0;
    // Empties the clipboard and puts the text on it (CF_UNICODETEXT); false as SetPicture.
    virtual bool SetText(std::wstring_view text) = 0;
};

class WinClipboard final : public IClipboard {
  public:
    bool SetPicture(const DibSection& picture) override;
    bool SetText(std::wstring_view text) override;

  private:
    // Made on first use and kept: it renders the PNG and, at the program's end, leaves it behind.
    ClipboardOwner owner_;
};

} // namespace tarnwick
