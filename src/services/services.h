#pragma once
// The application services the windows and the imaging code rely on, behind narrow interfaces so
// tests can stand in for them (a recorder for message boxes, a fake file system). This header knows
// nothing of Windows; the real implementations are in app_services.h and real_capture_services.h.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick {

inline constexpr std::wstring_view kAppTitle = L"tarnwick";

// The application object.
class IApplication {
public:
    virtual ~IApplication() = default;
    // Another instance of the program runs in this session.
    virtual bool PrevInstance() = 0;
    // The executable's folder, without a trailing backslash (unless it is a drive's root).
    virtual std::wstring Path() = 0;
    // The executable's base name without extension.
    virtual std::wstring EXEName() = 0;
    virtual std::wstring Title() { return std::wstring(kAppTitle); }
    // The user's own temporary folder, without a trailing backslash.
    virtual std::wstring TempFolder() = 0;
};

enum class MessageIcon : std::uint32_t { None = 0, Warning = 48 };

// Modal message boxes with an OK button only; returns when dismissed.
class IMessageBox {
public:
    virtual ~IMessageBox() = default;
    // An empty title shows the application title, tarnwick.
    virtual void Show(std::wstring_view text, MessageIcon icon = MessageIcon::None,
                      std::wstring_view title = {}) = 0;
};


// The file system as the delivery and the printing window use it.
class IFileSystem {
public:
    virtual ~IFileSystem() = default;
    // The name, as the file system spells it, of whatever entry the path names (file, hidden or
    // system file, folder); an empty text when there is none.
    virtual std::wstring EntryName(const std::wstring& path) = 0;
    // The name (without folder) of the ordinary file the path names, or an empty text when there is
    // none; nullopt when the look-up itself failed.
    virtual std::optional<std::wstring> Dir(const std::wstring& path) = 0;
    // Deletes a file; false when it could not be deleted.
    virtual bool Kill(const std::wstring& path) = 0;
};

// Dispatches the pending window messages once, nested inside the caller's handler.
class IMessagePump {
public:
    virtual ~IMessagePump() = default;
    virtual void ProcessPending() = 0;
};

} // namespace tarnwick
