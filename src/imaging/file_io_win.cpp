#include "imaging/file_io.h"

#include "core/failure_log.h"

namespace tarnwick {

OutputFile::~OutputFile() = default;

OpenOutcome OutputFile::Open(const std::wstring& path, FileMode mode) {
    if (file_)
        return OpenOutcome::Failed;
    const DWORD disposition = mode == FileMode::CreateNew ? CREATE_NEW : CREATE_ALWAYS;
    // DELETE access lets Discard remove the file through this handle, so a failed write can never
    // delete a different file that took the name in the meantime.
    unique_hfile file(::CreateFileW(path.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr,
                                    disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        const DWORD err = ::GetLastError();
        if (mode == FileMode::CreateNew) {
            if (err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS)
                return OpenOutcome::NameTaken;
            // A folder of that name is refused as access denied rather than as an existing file.
            const DWORD attrs = ::GetFileAttributesW(path.c_str());
            if (err == ERROR_ACCESS_DENIED && attrs != INVALID_FILE_ATTRIBUTES &&
                (attrs & FILE_ATTRIBUTE_DIRECTORY))
                return OpenOutcome::NameTaken;
        }
        ReportFailure("picture file", "CreateFileW", err);
        return OpenOutcome::Failed;
    }
    const HANDLE h = file.get();
    // Device names such as NUL open fine but are no file to write a picture into.
    if (::GetFileType(h) != FILE_TYPE_DISK) {
        ReportFailure("picture file", "GetFileType", ::GetFileType(h));
        return OpenOutcome::Failed;
    }
    file_ = std::move(file);
    path_ = path;
    made_ = true;
    return OpenOutcome::Opened;
}

bool OutputFile::Write(const std::uint8_t* data, std::size_t n) {
    if (!file_)
        return false;
    while (n > 0) {
        const DWORD chunk = n > 0x40000000u ? 0x40000000u : static_cast<DWORD>(n);
        DWORD done = 0;
        if (!::WriteFile(file_.get(), data, chunk, &done, nullptr) || done == 0) {
            ReportFailure("picture file", "WriteFile", ::GetLastError());
            return false;
        }
        data += done;
        n -= done;
    }
    return true;
}

bool OutputFile::Close() {
    if (!file_)
        return false;
    if (::CloseHandle(file_.release()))
        return true;
    ReportFailure("picture file", "CloseHandle", ::GetLastError());
    return false;
}

void OutputFile::Discard() {
    if (!made_)
        return;
    made_ = false;
    if (file_) {
        FILE_DISPOSITION_INFO dispose{};
        dispose.DeleteFile = TRUE;
        if (::SetFileInformationByHandle(file_.get(), FileDispositionInfo, &dispose, sizeof(dispose))) {
            file_.reset(); // the file goes with its last handle
            return;
        }
        // Deletion refused through the handle: at least leave no half-written picture under the name.
        LARGE_INTEGER zero{};
        if (::SetFilePointerEx(file_.get(), zero, nullptr, FILE_BEGIN))
            (void)::SetEndOfFile(file_.get());
        file_.reset();
    }
    (void)::DeleteFileW(path_.c_str());
}

InputFile::~InputFile() = default;

bool InputFile::Open(const std::wstring& path) {
    if (file_)
        return false;
    file_.reset(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file_) {
        ReportFailure("jpeg read", "CreateFileW", ::GetLastError());
        return false;
    }
    return true;
}

std::ptrdiff_t InputFile::Read(std::uint8_t* data, std::size_t n) {
    if (!file_)
        return -1;
    const DWORD chunk = n > 0x40000000u ? 0x40000000u : static_cast<DWORD>(n);
    DWORD done = 0;
    if (!::ReadFile(file_.get(), data, chunk, &done, nullptr))
        return -1;
    return static_cast<std::ptrdiff_t>(done);
}

} // namespace tarnwick
