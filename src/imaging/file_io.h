#pragma once
// The thin per-platform file layer under the JPEG and PNG writers and the JPEG reader: wide paths,
// create-new or replace, unbuffered writes, and removal of a file the writer made but could not
// finish. Only the calls the encoders and the decoder need, so the _win and _posix halves stay small.
#include <cstddef>
#include <cstdint>
#include <string>

#include "imaging/file_mode.h"

#ifdef _WIN32
#include "platform/handles.h"
#endif

namespace tarnwick {

enum class OpenOutcome {
    Opened,
    NameTaken, // CreateNew found an entry of that name (a file or a folder)
    Failed,
};

// Where the encoder's bytes go. An interface so a test can make a real file fail part-way.
class IOutputFile {
  public:
    virtual ~IOutputFile() = default;
    [[nodiscard]] virtual OpenOutcome Open(const std::wstring& path, FileMode mode) = 0;
    // All n bytes or false.
    [[nodiscard]] virtual bool Write(const std::uint8_t* data, std::size_t n) = 0;
    // False when the system did not confirm the file as written.
    [[nodiscard]] virtual bool Close() = 0;
    // Closes (when open) and removes the file this object created or truncated; never anything else.
    virtual void Discard() = 0;
};

class OutputFile final : public IOutputFile {
  public:
    OutputFile() = default;
    ~OutputFile() override;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    OpenOutcome Open(const std::wstring& path, FileMode mode) override;
    bool Write(const std::uint8_t* data, std::size_t n) override;
    bool Close() override;
    void Discard() override;

  private:
    std::wstring path_;
    bool made_ = false; // Open succeeded and nothing has been discarded since
#ifdef _WIN32
    unique_hfile file_;
#else
    int fd_ = -1;
    // Identity of the file we made, so Discard never unlinks something that replaced it.
    std::uint64_t dev_ = 0;
    std::uint64_t ino_ = 0;
#endif
};

// A file opened for reading, for the decoder.
class InputFile {
  public:
    InputFile() = default;
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    [[nodiscard]] bool Open(const std::wstring& path);
    // Bytes read, 0 at the end of the file, -1 on an error.
    [[nodiscard]] std::ptrdiff_t Read(std::uint8_t* data, std::size_t n);

  private:
#ifdef _WIN32
    unique_hfile file_;
#else
    int fd_ = -1;
#endif
};

#ifndef _WIN32
// The UTF-8 form of a wide path, as the native file calls take it.
std::string PathToUtf8(const std::wstring& path);
#endif

} // namespace tarnwick
