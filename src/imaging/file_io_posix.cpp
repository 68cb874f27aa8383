#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "imaging/file_io.h"

namespace tarnwick {

std::string PathToUtf8(const std::wstring& path) {
    std::string out;
    out.reserve(path.size());
    for (wchar_t wc : path) {
        auto cp = static_cast<std::uint32_t>(wc);
        // wchar_t holds whole code points here; lone surrogates and values past Unicode have no
        // UTF-8 form and become the replacement character.
        if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
            cp = 0xFFFD;
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

OutputFile::~OutputFile() {
    if (fd_ >= 0)
        ::close(fd_);
}

OpenOutcome OutputFile::Open(const std::wstring& path, FileMode mode) {
    if (fd_ >= 0)
        return OpenOutcome::Failed;
    const std::string native = PathToUtf8(path);
    // O_NONBLOCK keeps a FIFO without a reader from hanging the open; it is cleared again below.
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    flags |= mode == FileMode::CreateNew ? O_EXCL : O_TRUNC;
    const int fd = ::open(native.c_str(), flags, 0666);
    if (fd < 0)
        return mode == FileMode::CreateNew && errno == EEXIST ? OpenOutcome::NameTaken : OpenOutcome::Failed;
    struct stat st {};
    // Only ordinary files: a device or FIFO is never written to, and so never removed either.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return OpenOutcome::Failed;
    }
    fd_ = fd;
    path_ = path;
    dev_ = st.st_dev;
    ino_ = st.st_ino;
    made_ = true;
    return OpenOutcome::Opened;
}

bool OutputFile::Write(const std::uint8_t* data, std::size_t n) {
    if (fd_ < 0)
        return false;
    while (n > 0) {
        const ssize_t done = ::write(fd_, data, n);
        if (done < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += done;
        n -= static_cast<std::size_t>(done);
    }
    return true;
}

bool OutputFile::Close() {
    if (fd_ < 0)
        return false;
    // Linux closes the descriptor even when close reports an error, so it is never retried; the
    // error still means the data may not have reached the file.
    const int rc = ::close(fd_);
    fd_ = -1;
    return rc == 0;
}

void OutputFile::Discard() {
    if (!made_)
        return;
    made_ = false;
    const std::string native = PathToUtf8(path_);
    struct stat st {};
    const bool ours = ::lstat(native.c_str(), &st) == 0 && static_cast<std::uint64_t>(st.st_dev) == dev_ &&
                      static_cast<std::uint64_t>(st.st_ino) == ino_;
    if (ours) {
        ::unlink(native.c_str());
    } else if (fd_ >= 0) {
        // The name now leads elsewhere (a symbolic link followed by Replace, or a file put there
        // since): leave the name alone but leave no half-written picture behind in our file.
        (void)::ftruncate(fd_, 0);
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

InputFile::~InputFile() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool InputFile::Open(const std::wstring& path) {
    if (fd_ >= 0)
        return false;
    fd_ = ::open(PathToUtf8(path).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    return fd_ >= 0;
}

std::ptrdiff_t InputFile::Read(std::uint8_t* data, std::size_t n) {
    if (fd_ < 0)
        return -1;
    for (;;) {
        const ssize_t done = ::read(fd_, data, n);
        if (done < 0 && errno == EINTR)
            continue;
        return done;
    }
}

} // namespace tarnwick
