// The window base owns its window through the live-handle counts: a window it made counts while it
// exists, whoever destroys it, and stops counting exactly once.
#include <gtest/gtest.h>

#include <windows.h>

#include "platform/handles.h"
#include "platform/window.h"

namespace tarnwick {
namespace {

class Probe final : public Window {
  public:
    static constexpr wchar_t kClass[] = L"TarnwickWindowTestProbe";
    bool Load(HWND parent = nullptr) {
        if (!RegisterWindowClass(::GetModuleHandleW(nullptr), kClass, 0, nullptr, nullptr, nullptr))
            return false;
        const DWORD style = parent ? WS_CHILD : WS_OVERLAPPED;
        return CreateWindowObject(0, kClass, L"", style, 0, 0, 10, 10, parent, nullptr,
                                  ::GetModuleHandleW(nullptr));
    }
    int destroyed = 0;

  protected:
    void OnDestroyed() override { ++destroyed; }
};

struct Case {
    const char* name;
    // How the window goes: 0 our Destroy, 1 a DestroyWindow of someone else, 2 its parent's end.
    int how;
};

TEST(WindowTest, AWindowCountsWhileItExistsWhoeverDestroysIt) {
    for (const Case c :
         {Case{"Destroy", 0}, Case{"DestroyWindow from outside", 1}, Case{"parent destroyed", 2}}) {
        SCOPED_TRACE(c.name);
        const long before = g_liveHandles.user;
        Probe parent;
        Probe child;
        ASSERT_TRUE(parent.Load());
        ASSERT_TRUE(child.Load(parent.hwnd()));
        EXPECT_EQ(g_liveHandles.user, before + 2);
        const HWND childWindow = child.hwnd();
        switch (c.how) {
        case 0:
            child.Destroy();
            break;
        case 1:
            ASSERT_TRUE(::DestroyWindow(childWindow));
            break;
        case 2:
            parent.Destroy();
            break;
        }
        EXPECT_FALSE(child.IsLoaded());
        EXPECT_FALSE(::IsWindow(childWindow));
        EXPECT_EQ(child.destroyed, 1);
        // Destroying again is harmless and counts nothing twice.
        child.Destroy();
        parent.Destroy();
        EXPECT_EQ(g_liveHandles.user, before);
    }
}

} // namespace
} // namespace tarnwick
