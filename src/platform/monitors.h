#pragma once
// The monitors the overlay lays its aids out over: where each one is and the DPI it is drawn at.
// Behind an interface so a test can stand in for a desk of monitors this machine does not have.
#include <vector>

#include "core/desktop_geometry.h"

namespace tarnwick {

class IDisplayMonitors {
  public:
    virtual ~IDisplayMonitors() = default;
    // Every monitor, in screen pixels, with its DPI; empty when the system names none.
    virtual std::vector<DisplayMonitor> List() const = 0;
};

class SystemMonitors final : public IDisplayMonitors {
  public:
    std::vector<DisplayMonitor> List() const override;
};

} // namespace tarnwick
