#include "services/clipboard_owner.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "imaging/png_writer.h"
#include "platform/handles.h"
#include "platform/trace.h"
#include "platform/trace_events.h"

namespace tarnwick {
namespace {

constexpr char kStep[] = "clipboard png";

// The PNG's bytes straight into clipboard memory, which grows as they come.
class GlobalSink final : public IPngSink {
  public:
    bool Write(const std::uint8_t* data, std::size_t n) override {
        if (size_ + n > capacity_ && !Grow(size_ + n))
            return false;
        auto* out = static_cast<std::uint8_t*>(::GlobalLock(memory_.get()));
        if (!out) {
            trace::FailureLastError(kStep, "GlobalLock");
            return false;
        }
        std::memcpy(out + size_, data, n);
        ::GlobalUnlock(memory_.get());
        size_ += n;
        return true;
    }
    // The memory cut to the bytes written, handed to the caller.
    unique_hglobal Take() {
        if (memory_ && size_ < capacity_) {
            // Shrinking in place cannot fail on the systems we know; should it, the larger block
            // still holds the whole file, and PNG readers stop at its end chunk.
            if (HGLOBAL smaller = ::GlobalReAlloc(memory_.get(), size_, GMEM_MOVEABLE)) {
                [[maybe_unused]] HGLOBAL same = memory_.release();
                memory_.reset(smaller);
            }
        }
        return std::move(memory_);
    }

  private:
    bool Grow(std::size_t needed) {
        std::size_t capacity = capacity_ ? capacity_ : 256 * 1024;
        while (capacity < needed)
            capacity *= 2;
        if (!memory_) {
            memory_.reset(::GlobalAlloc(GMEM_MOVEABLE, capacity));
            if (!memory_) {
                trace::FailureLastError(kStep, "GlobalAlloc");
                return false;
            }
        } else {
            HGLOBAL larger = ::GlobalReAlloc(memory_.get(), capacity, GMEM_MOVEABLE);
            if (!larger) {
                trace::FailureLastError(kStep, "GlobalReAlloc");
                return false;
            }
            // GlobalReAlloc has freed the old block or kept it as the new one: either way the old
            // handle is no longer ours to free.
            [[maybe_unused]] HGLOBAL moved = memory_.release();
            memory_.reset(larger);
        }
        capacity_ = capacity;
        return true;
    }

    unique_hglobal memory_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// Waits up to `ms`, and less when a message is sent to this thread: every sent message pending is
// answered first, and one that comes during the wait ends it.
void AnswerSentMessagesWithin(DWORD ms) {
    MSG msg;
    // PM_QS_SENDMESSAGE: only sent messages are handled; nothing is taken off the queue.
    ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    if (::MsgWaitForMultipleObjects(0, nullptr, FALSE, ms, QS_SENDMESSAGE) == WAIT_OBJECT_0)
        ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
}

} // namespace

ClipboardOwner::~ClipboardOwner() {
    Destroy();
}

bool ClipboardOwner::Make() {
    if (hwnd())
        return true;
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    if (!RegisterWindowClass(instance, kClassName, 0, nullptr, nullptr, nullptr))
        return false;
    // Message-only: never shown, never enumerated with the desktop's windows.
    return CreateWindowObject(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance);
}

UINT ClipboardOwner::PngFormat() {
    if (pngFormat_ == 0) {
        pngFormat_ = ::RegisterClipboardFormatW(kPngFormatName);
        if (pngFormat_ == 0)
            trace::FailureLastError(kStep, "RegisterClipboardFormatW");
    }
    return pngFormat_;
}

bool ClipboardOwner::OpenClipboardWaiting(const char* step) {
    const ULONGLONG deadline = ::GetTickCount64() + kOpenTimeoutMs;
    for (bool first = true;; first = false) {
        if (::OpenClipboard(hwnd()))
            return true;
        const DWORD error = ::GetLastError();
        // Another program holds it open; they usually let go within a few milliseconds.
        if (first)
            trace::Event(trace::kClipboardBusy);
        const ULONGLONG now = ::GetTickCount64();
        if (now >= deadline) {
            trace::Failure(step, "OpenClipboard", error);
            return false;
        }
        AnswerSentMessagesWithin(static_cast<DWORD>(std::min<ULONGLONG>(kOpenRetryMs, deadline - now)));
    }
}

void ClipboardOwner::Keep(std::vector<std::uint8_t> rows, std::int32_t width, std::int32_t height) {
    rows_ = std::move(rows);
    width_ = width;
    height_ = height;
}

void ClipboardOwner::Forget() {
    // Given back to the heap at once, not kept as spare capacity: a 4K capture is 24 MiB.
    std::vector<std::uint8_t>().swap(rows_);
    width_ = 0;
    height_ = 0;
}

void ClipboardOwner::RenderPng() {
    if (!Keeps() || PngFormat() == 0)
        return;
    GlobalSink sink;
    const PngWriteResult encoded = EncodePng(DibRows{rows_.data(), width_, height_}, sink);
    if (encoded != PngWriteResult::Written) {
        // The encoder or the sink has traced the call that failed, with its code; the program
        // asking gets no PNG and can still take the DIB.
        return;
    }
    unique_hglobal png = sink.Take();
    if (!::SetClipboardData(pngFormat_, png.get())) {
        trace::FailureLastError(kStep, "SetClipboardData");
        return;
    }
    // The system owns it now.
    [[maybe_unused]] HGLOBAL handedOver = png.release();
    trace::Event(trace::kClipboardPngRendered);
    // The PNG is on the clipboard for good: the rows are no longer needed.
    Forget();
}

void ClipboardOwner::RenderAllFormats() {
    if (!Keeps())
        return;
    // Unlike WM_RENDERFORMAT, nobody has the clipboard open for us here. Another program may have
    // it open for a moment; a short wait is worth the picture the user copied.
    const ClipboardGuard open(OpenClipboardWaiting(kStep));
    if (!open.is_open()) {
        Forget();
        return;
    }
    // Someone else may have taken the clipboard over since; then its contents are theirs.
    if (::GetClipboardOwner() == hwnd())
        RenderPng();
    Forget();
}

LRESULT ClipboardOwner::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_RENDERFORMAT:
        // A program asks for a format we offered without data; it holds the clipboard open.
        if (static_cast<UINT>(wParam) == pngFormat_ && pngFormat_ != 0)
            RenderPng();
        return 0;
    case WM_RENDERALLFORMATS:
        RenderAllFormats();
        return 0;
    case WM_DESTROYCLIPBOARD:
        Forget();
        return 0;
    default:
        break;
    }
    return Window::HandleMessage(msg, wParam, lParam);
}

} // namespace tarnwick
