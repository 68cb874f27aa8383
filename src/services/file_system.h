#pragma once
// The file system as the delivery and the print job use it: look-ups and deletion (the files
// themselves are written by the imaging code's own file layer). Tests stand in through IFileSystem.
#include <optional>
#include <string>

namespace tarnwick {

class IFileSystem {
  public:
    virtual ~IFileSystem() = default;
    // The name, as the file system spells it, of whatever entry the path names (file, hidden or
    // system file, folder); an empty text when there is none.
    virtual std::wstring EntryName(const std::wstring& path) = 0;
    // The name (without folder) of the ordinary file the path names, or an empty text when there is
    // none; nullopt when the look-up itself failed.
    virtual std::optional<std::wstring> FindEntry(const std::wstring& path) = 0;
    // Deletes a file; false when it could not be deleted.
    virtual bool Delete(const std::wstring& path) = 0;
    // Whether the path names an existing folder; false (and a trace line) when it names none or
    // cannot be reached.
    virtual bool IsFolder(const std::wstring& path) = 0;
};

class WinFileSystem final : public IFileSystem {
  public:
    std::wstring EntryName(const std::wstring& path) override;
    std::optional<std::wstring> FindEntry(const std::wstring& path) override;
    bool Delete(const std::wstring& path) override;
    bool IsFolder(const std::wstring& path) override;
};

} // namespace tarnwick
