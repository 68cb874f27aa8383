#include "tray/autostart_key.h"

#include "platform/handles.h"
#include "platform/trace.h"
#include "services/application.h"

namespace tarnwick {
namespace {

// The value is named by the application title; the view is of a literal, so it ends in a zero.
const wchar_t* ValueName() {
    return kAppTitle.data();
}

unique_hkey OpenKey(HKEY root, const std::wstring& path, REGSAM access, LSTATUS* statusOut = nullptr) {
    HKEY raw = nullptr;
    const LSTATUS status = ::RegOpenKeyExW(root, path.c_str(), 0, access, &raw);
    if (statusOut)
        *statusOut = status;
    if (status != ERROR_SUCCESS) {
        trace::Failure("autostart", "RegOpenKeyExW", static_cast<unsigned long>(status));
        return unique_hkey();
    }
    return unique_hkey(raw);
}

} // namespace

AutoStartKey::AutoStartKey(std::wstring runKeyPath, HKEY root) : path_(std::move(runKeyPath)), root_(root) {}

AutoStartKey::Presence AutoStartKey::Query() const {
    unique_hkey key = OpenKey(root_, path_, KEY_QUERY_VALUE);
    if (!key)
        return Presence::KeyMissing;
    DWORD type = 0;
    DWORD size = 0;
    return ::RegQueryValueExW(key.get(), ValueName(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS
               ? Presence::Present
               : Presence::Absent;
}

AutoStartKey::StoreResult AutoStartKey::Store(std::wstring_view data) const {
    // A fresh profile may have no Run key yet; it is made with no more rights than the write needs.
    HKEY raw = nullptr;
    LSTATUS status =
        ::RegCreateKeyExW(root_, path_.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &raw, nullptr);
    if (status != ERROR_SUCCESS) {
        trace::Failure("autostart", "RegCreateKeyExW", static_cast<unsigned long>(status));
        return StoreResult::NotStored;
    }
    unique_hkey key(raw);
    std::wstring text(data);
    status = ::RegSetValueExW(key.get(), ValueName(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                              static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    if (status != ERROR_SUCCESS) {
        trace::Failure("autostart", "RegSetValueExW", static_cast<unsigned long>(status));
        return StoreResult::NotStored;
    }
    return StoreResult::Stored;
}

AutoStartKey::RemoveResult AutoStartKey::Remove() const {
    LSTATUS status = ERROR_SUCCESS;
    unique_hkey key = OpenKey(root_, path_, KEY_SET_VALUE, &status);
    if (!key) {
        // Only a key that is not there means AutoStart is off; one we may not open still holds it.
        return status == ERROR_FILE_NOT_FOUND ? RemoveResult::KeyMissing : RemoveResult::NotRemoved;
    }
    status = ::RegDeleteValueW(key.get(), ValueName());
    if (status == ERROR_SUCCESS)
        return RemoveResult::Removed;
    trace::Failure("autostart", "RegDeleteValueW", static_cast<unsigned long>(status));
    return status == ERROR_FILE_NOT_FOUND ? RemoveResult::ValueMissing : RemoveResult::NotRemoved;
}

} // namespace tarnwick
