#pragma once
// A registry key of the test's own, for the tests of what Tarnwick stores: raw values written as
// other programs (or a hand edit) would write them, and read back with their types.
#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace tarnwick::tray_test {

// A registry key of its own under HKCU, deleted with everything under it afterwards.
class ScratchKey {
  public:
    ScratchKey() : path_(L"Software\\tarnwick-test-" + std::to_wstring(::GetCurrentProcessId())) {
        ::RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
    }
    ~ScratchKey() { ::RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str()); }
    ScratchKey(const ScratchKey&) = delete;
    ScratchKey& operator=(const ScratchKey&) = delete;
    const std::wstring& path() const { return path_; }
    std::wstring Sub(const std::wstring& sub) const { return path_ + L"\\" + sub; }

    void CreateKey(const std::wstring& sub) const {
        HKEY key = nullptr;
        ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, Sub(sub).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                    nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        ::RegCloseKey(key);
    }
    void DeleteKey(const std::wstring& sub) const { ::RegDeleteTreeW(HKEY_CURRENT_USER, Sub(sub).c_str()); }
    void SetRaw(const std::wstring& sub, const wchar_t* name, DWORD type, const void* data,
                DWORD bytes) const {
        ASSERT_EQ(::RegSetKeyValueW(HKEY_CURRENT_USER, Sub(sub).c_str(), name, type, data, bytes),
                  ERROR_SUCCESS);
    }
    void SetText(const std::wstring& sub, const wchar_t* name, const std::wstring& text) const {
        SetRaw(sub, name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }
    struct Raw {
        DWORD type = 0;
        std::vector<BYTE> bytes;
        bool operator==(const Raw&) const = default;
    };
    std::optional<Raw> GetRaw(const std::wstring& sub, const wchar_t* name) const {
        HKEY key = nullptr;
        if (::RegOpenKeyExW(HKEY_CURRENT_USER, Sub(sub).c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
            return std::nullopt;
        Raw raw;
        DWORD size = 0;
        LSTATUS status = ::RegQueryValueExW(key, name, nullptr, &raw.type, nullptr, &size);
        if (status == ERROR_SUCCESS) {
            raw.bytes.resize(size);
            status = ::RegQueryValueExW(key, name, nullptr, &raw.type, raw.bytes.data(), &size);
            raw.bytes.resize(size);
        }
        ::RegCloseKey(key);
        if (status != ERROR_SUCCESS)
            return std::nullopt;
        return raw;
    }
    // A REG_SZ value's text (without its zero), or nullopt when missing or of another type.
    std::optional<std::wstring> GetText(const std::wstring& sub, const wchar_t* name) const {
        std::optional<Raw> raw = GetRaw(sub, name);
        if (!raw || raw->type != REG_SZ)
            return std::nullopt;
        std::wstring text(reinterpret_cast<const wchar_t*>(raw->bytes.data()),
                          raw->bytes.size() / sizeof(wchar_t));
        if (!text.empty() && text.back() == L'\0')
            text.pop_back();
        return text;
    }

  private:
    std::wstring path_;
};

} // namespace tarnwick::tray_test
