// COM started on first use leaves each thread as it found it: an owner that started it ends it,
// two owners on one thread end it only when both have gone, in either order, and an owner that
// found the thread in the other model does not end what it did not start.
#include <gtest/gtest.h>

#include <windows.h>

#include <objbase.h>

#include <functional>
#include <optional>
#include <thread>

#include "platform/com_on_thread.h"
#include "platform/system_library.h"

namespace tarnwick {
namespace {

using CoInitializeExFn = HRESULT(WINAPI*)(void*, DWORD);
using CoUninitializeFn = void(WINAPI*)();

HRESULT Initialize(DWORD model) {
    return SystemProc<CoInitializeExFn>(L"ole32.dll", "CoInitializeEx")(nullptr, model);
}
void Uninitialize() {
    SystemProc<CoUninitializeFn>(L"ole32.dll", "CoUninitialize")();
}

// Whether COM is started on the calling thread, asked without changing it.
bool ComStartedHere() {
    const HRESULT hr = Initialize(COINIT_APARTMENTTHREADED);
    if (SUCCEEDED(hr))
        Uninitialize(); // S_OK or S_FALSE: either way this look is owed its own end
    return hr != S_OK;
}

// Runs `body` on a new thread, where COM has never been started.
void OnFreshThread(const std::function<void()>& body) {
    std::thread(body).join();
}

TEST(ComOnThreadTest, EndsWhatItStartedAndOnlyWhenItsLastOwnerGoes) {
    for (const bool firstGoesFirst : {true, false}) {
        SCOPED_TRACE(firstGoesFirst ? "the first owner goes first" : "the second owner goes first");
        OnFreshThread([&] {
            ASSERT_FALSE(ComStartedHere());
            std::optional<ComOnThread> first(std::in_place, "first");
            std::optional<ComOnThread> second(std::in_place, "second");
            EXPECT_FALSE(ComStartedHere()) << "nothing is started before the first use";
            ASSERT_TRUE(first->Start());
            ASSERT_TRUE(first->Start()) << "a second use starts nothing more";
            ASSERT_TRUE(second->Start());
            EXPECT_TRUE(ComStartedHere());
            (firstGoesFirst ? first : second).reset();
            EXPECT_TRUE(ComStartedHere()) << "the other owner still uses it";
            (firstGoesFirst ? second : first).reset();
            EXPECT_FALSE(ComStartedHere()) << "both owners gone: the thread is as it was";
        });
    }
}

TEST(ComOnThreadTest, LeavesAThreadOfTheOtherModelAsItFoundIt) {
    OnFreshThread([] {
        ASSERT_EQ(Initialize(COINIT_MULTITHREADED), S_OK);
        {
            ComOnThread com("picker");
            EXPECT_TRUE(com.Start()) << "the shell's objects cope with the other model";
        }
        // Still started: S_FALSE from a look in the thread's own model.
        const HRESULT hr = Initialize(COINIT_MULTITHREADED);
        EXPECT_EQ(hr, S_FALSE);
        if (SUCCEEDED(hr))
            Uninitialize();
        Uninitialize();
    });
}

} // namespace
} // namespace tarnwick
