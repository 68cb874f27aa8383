#pragma once
// Modal message boxes with an OK button only. Tests stand in for them through IMessageBox, so a
// recorder sees every text, icon and title in order.
#include <cstdint>
#include <string_view>

namespace tarnwick {

enum class MessageIcon : std::uint32_t { None = 0, Warning = 48 };

class IMessageBox {
  public:
    virtual ~IMessageBox() = default;
    // Returns when dismissed. An empty title shows the application title, tarnwick.
    virtual void Show(std::wstring_view text, MessageIcon icon = MessageIcon::None,
                      std::wstring_view title = {}) = 0;
};

class WinMessageBox final : public IMessageBox {
  public:
    void Show(std::wstring_view text, MessageIcon icon = MessageIcon::None,
              std::wstring_view title = {}) override;
};

} // namespace tarnwick
