#pragma once
// The AutoStart value: "tarnwick" in the user's Run key. Each step opens the key with only the
// rights it needs. The key's place is injectable so tests work under a scratch key.
#include <windows.h>

#include <string>
#include <string_view>

namespace tarnwick {

inline constexpr wchar_t kRunKeyPath[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

class AutoStartKey {
  public:
    explicit AutoStartKey(std::wstring runKeyPath = kRunKeyPath, HKEY root = HKEY_CURRENT_USER);

    enum class Presence { Present, Absent, KeyMissing };
    // Whether a value of that name exists, whatever its type and data.
    [[nodiscard]] Presence Query() const;

    enum class StoreResult { Stored, KeyMissing, NotStored };
    // Creates or replaces the value as REG_SZ.
    [[nodiscard]] StoreResult Store(std::wstring_view data) const;

    enum class RemoveResult { Removed, KeyMissing, ValueMissing };
    [[nodiscard]] RemoveResult Remove() const;

  private:
    std::wstring path_;
    HKEY root_;
};

} // namespace tarnwick
