// The baseline for the program's idle footprint: a Win32 program that owns one hidden window and
// does nothing but wait in its message loop. Started the same way as the program, its private bytes
// are what the runtime and the window system cost any process, so the difference is ours.
//
//   bare_loop.exe           (ends on WM_CLOSE to its window, or when the process is ended)
#include <windows.h>

#include "platform/window.h"

namespace {

using namespace tarnwick;

constexpr wchar_t kClassName[] = L"TarnwickBareLoop";

class BareWindow final : public Window {
  public:
    bool Create(HINSTANCE instance) {
        if (!RegisterWindowClass(instance, kClassName, 0, nullptr, nullptr, nullptr))
            return false;
        return CreateWindowObject(0, kClassName, L"bare loop", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance);
    }

  private:
    void OnDestroyed() override { ::PostQuitMessage(0); }
};

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
    BareWindow window;
    if (!window.Create(instance))
        return 1;
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    return 0;
}
