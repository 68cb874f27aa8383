#include "services/settings_store.h"

#include <vector>

#include "platform/handles.h"
#include "platform/trace.h"

namespace tarnwick {
namespace {

constexpr char kSettingsStep[] = "save setting";

} // namespace

RegistrySettingsStore::RegistrySettingsStore(std::wstring basePath, HKEY root)
    : basePath_(std::move(basePath)), root_(root) {}

std::wstring RegistrySettingsStore::KeyPath(std::wstring_view app, std::wstring_view section) const {
    std::wstring path = basePath_;
    path += L'\\';
    path += app;
    path += L'\\';
    path += section;
    return path;
}

std::wstring RegistrySettingsStore::Read(std::wstring_view app, std::wstring_view section,
                                         std::wstring_view key, std::wstring_view defaultText) {
    HKEY raw = nullptr;
    if (::RegOpenKeyExW(root_, KeyPath(app, section).c_str(), 0, KEY_QUERY_VALUE, &raw) != ERROR_SUCCESS)
        return std::wstring(defaultText);
    unique_hkey hkey(raw);
    std::wstring name(key);
    DWORD type = 0;
    DWORD bytes = 0;
    LSTATUS status = ::RegQueryValueExW(hkey.get(), name.c_str(), nullptr, &type, nullptr, &bytes);
    if (status == ERROR_FILE_NOT_FOUND)
        return std::wstring(defaultText);
    if (status != ERROR_SUCCESS || type != REG_SZ || bytes > (kMaxTextLength + 1) * sizeof(wchar_t))
        return {};
    // One spare character: REG_SZ data need not end in a zero, nor have an even length.
    std::vector<wchar_t> data(bytes / sizeof(wchar_t) + 2, L'\0');
    DWORD size = static_cast<DWORD>((data.size() - 1) * sizeof(wchar_t));
    status = ::RegQueryValueExW(hkey.get(), name.c_str(), nullptr, &type,
                                reinterpret_cast<BYTE*>(data.data()), &size);
    // The value can change between the two calls; a changed one is as unrecognised as a bad one.
    if (status != ERROR_SUCCESS || type != REG_SZ)
        return {};
    std::wstring text(data.data(), size / sizeof(wchar_t));
    // The text ends at its first zero, as every string call of Windows reads it.
    if (std::size_t zero = text.find(L'\0'); zero != std::wstring::npos)
        text.resize(zero);
    if (text.size() > kMaxTextLength)
        return {};
    return text;
}

void RegistrySettingsStore::Save(std::wstring_view app, std::wstring_view section, std::wstring_view key,
                                 std::wstring_view text) {
    HKEY raw = nullptr;
    // Neither failure is told to the user (the next start falls back to the default mode and the
    // callers go on with the mode chosen), but the user does lose the setting, so both are traced.
    const LSTATUS created = ::RegCreateKeyExW(root_, KeyPath(app, section).c_str(), 0, nullptr, 0,
                                              KEY_SET_VALUE, nullptr, &raw, nullptr);
    if (created != ERROR_SUCCESS) {
        trace::Failure(kSettingsStep, "RegCreateKeyExW", static_cast<unsigned long>(created));
        return;
    }
    unique_hkey hkey(raw);
    std::wstring name(key);
    std::wstring data(text);
    const LSTATUS set =
        ::RegSetValueExW(hkey.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                         static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
    if (set != ERROR_SUCCESS)
        trace::Failure(kSettingsStep, "RegSetValueExW", static_cast<unsigned long>(set));
}

} // namespace tarnwick
