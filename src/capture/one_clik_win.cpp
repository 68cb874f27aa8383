// Placeholder until the overlay lands: opening it does nothing yet.
#include "capture/one_clik.h"

namespace tarnwick {

OneClik::OneClik(AppContext& context) : context_(context) {}
OneClik::~OneClik() = default;
void OneClik::Open(bool) { context_.showInTray->ApplyOverlayDefault(); }
void OneClik::Unload() { Destroy(); }
void OneClik::UnloadPrintWindow() {}

} // namespace tarnwick
