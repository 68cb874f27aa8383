#include "tray/autostart_key.h"

#include "platform/handles.h"
#include "services/services.h"

namespace tarnwick {
namespace {

// The value is named by the application title; the view is of a literal, so it ends in a zero.
const wchar_t* ValueName() {
    return kAppTitle.data();
}

unique_hkey OpenKey(HKEY root, const std::wstring& path, REGSAM access) {
    HKEY raw = nullptr;
    if (::RegOpenKeyExW(root, path.c_str(), 0, access, &raw) != ERROR_SUCCESS)
        return unique_hkey();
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
    unique_hkey key = OpenKey(root_, path_, KEY_SET_VALUE);
    if (!key)
        return StoreResult::KeyMissing;
    std::wstring text(data);
    LSTATUS status =
        ::RegSetValueExW(key.get(), ValueName(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                         static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    return status == ERROR_SUCCESS ? StoreResult::Stored : StoreResult::NotStored;
}

AutoStartKey::RemoveResult AutoStartKey::Remove() const {
    unique_hkey key = OpenKey(root_, path_, KEY_SET_VALUE);
    if (!key)
        return RemoveResult::KeyMissing;
    return ::RegDeleteValueW(key.get(), ValueName()) == ERROR_SUCCESS ? RemoveResult::Removed
                                                                      : RemoveResult::ValueMissing;
}

} // namespace tarnwick
