#pragma once
// The AutoStart value: "tarnwick" in the user's Run key. Each step opens (or makes) the key with
// only the rights it needs, and every failed call leaves a line in the trace. The key's place is
// injectable so tests work under a scratch key.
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

    enum class StoreResult { Stored, NotStored };
    // Creates or replaces the value as REG_SZ, making the key first when it is missing.
    [[nodiscard]] StoreResult Store(std::wstring_view data) const;

    // NotRemoved: the key or the value is there but could not be changed (no access, say).
    enum class RemoveResult { Removed, KeyMissing, ValueMissing, NotRemoved };
    [[nodiscard]] RemoveResult Remove() const;

  private:
    std::wstring path_;
    HKEY root_;
};

} // namespace tarnwick
