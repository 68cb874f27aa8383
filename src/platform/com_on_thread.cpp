#include "platform/com_on_thread.h"

#include <windows.h>

#include <objbase.h>

#include "platform/system_library.h"
#include "platform/trace.h"

namespace tarnwick {
namespace {

using CoInitializeExFn = HRESULT(WINAPI*)(void*, DWORD);
using CoUninitializeFn = void(WINAPI*)();

} // namespace

ComOnThread::~ComOnThread() {
    if (!started_)
        return;
    // Loaded by the CoInitializeEx that started COM, and never let go: found at once.
    if (const auto uninitialize = SystemProc<CoUninitializeFn>(L"ole32.dll", "CoUninitialize"))
        uninitialize();
}

bool ComOnThread::Start() {
    if (ready_)
        return true;
    const auto initialize = SystemProc<CoInitializeExFn>(L"ole32.dll", "CoInitializeEx");
    if (!initialize) {
        trace::FailureLastError(who_, "ole32 CoInitializeEx");
        return false;
    }
    const HRESULT hr = initialize(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    if (FAILED(hr) && hr != RPC_E_CHANGED_MODE) {
        trace::FailureHr(who_, "CoInitializeEx", hr);
        return false;
    }
    // S_OK and S_FALSE alike are owed a CoUninitialize; RPC_E_CHANGED_MODE is not.
    started_ = SUCCEEDED(hr);
    ready_ = true;
    return true;
}

} // namespace tarnwick
