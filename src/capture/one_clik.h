#pragma once
// OneClik, the capture overlay: loaded for one capture and unloaded at its end.
#include "platform/window.h"
#include "services/app_context.h"

namespace tarnwick {

class OneClik final : public Window, public IOverlay {
public:
    explicit OneClik(AppContext& context);
    ~OneClik() override;

    // IOverlay
    void Open(bool focusAndProcessMessages) override;
    void Unload() override;
    bool IsLoaded() const override { return Window::IsLoaded(); }
    void UnloadPrintWindow() override;

private:
    AppContext& context_;
};

} // namespace tarnwick
