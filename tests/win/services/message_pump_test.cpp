// The message pump: what is pending is dispatched, and the quit is left for the loop.
#include "platform/window.h"
#include "services/message_pump.h"
#include "win/support/tray_fixture.h"

namespace tarnwick::tray_test {
namespace {

class CountingWindow final : public Window {
  public:
    int appMessages = 0;
    bool Load() {
        RegisterWindowClass(::GetModuleHandleW(nullptr), L"Tarnwick.TestCounter", 0, nullptr, nullptr,
                            nullptr);
        return CreateWindowObject(0, L"Tarnwick.TestCounter", L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                                  nullptr, ::GetModuleHandleW(nullptr));
    }

  protected:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (msg == WM_APP) {
            ++appMessages;
            return 0;
        }
        return Window::HandleMessage(msg, wParam, lParam);
    }
};

TEST(MessagePump, DispatchesWhatIsPendingAndLeavesTheQuitForTheLoop) {
    CountingWindow window;
    ASSERT_TRUE(window.Load());
    WinMessagePump pump;
    for (int i = 0; i < 3; ++i)
        ::PostMessageW(window.hwnd(), WM_APP, 0, 0);
    pump.ProcessPending();
    EXPECT_EQ(window.appMessages, 3);

    ::PostMessageW(window.hwnd(), WM_APP, 0, 0);
    ::PostQuitMessage(7);
    pump.ProcessPending();
    EXPECT_EQ(window.appMessages, 4);
    // The quit is still there for the loop, which ends with its code.
    ::PostMessageW(window.hwnd(), WM_APP, 0, 0);
    EXPECT_EQ(pump.Run(), 7);
    EXPECT_FALSE(TakeQuit());
}

} // namespace
} // namespace tarnwick::tray_test
