#include "platform/monitors.h"

#include <windows.h>

#include "platform/dpi.h"

namespace tarnwick {
namespace {

BOOL CALLBACK AddMonitor(HMONITOR monitor, HDC, RECT* area, LPARAM list) {
    reinterpret_cast<std::vector<DisplayMonitor>*>(list)->push_back(
        {{area->left, area->top, area->right, area->bottom}, MonitorDpi(monitor)});
    return TRUE;
}

} // namespace

std::vector<DisplayMonitor> SystemMonitors::List() const {
    std::vector<DisplayMonitor> monitors;
    // A failed enumeration leaves the list empty, which the caller answers with one monitor.
    ::EnumDisplayMonitors(nullptr, nullptr, &AddMonitor, reinterpret_cast<LPARAM>(&monitors));
    return monitors;
}

} // namespace tarnwick
