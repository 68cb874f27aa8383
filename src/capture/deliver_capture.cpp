#include "capture/deliver_capture.h"

#include <string>
#include <utility>

#include "core/file_naming.h"
#include "imaging/dib_section.h"
#include "platform/trace.h"
#include "platform/trace_events.h"

namespace tarnwick {
namespace {

// What one write came to, whichever writer made it: the file is there, its name was taken
// meanwhile (only a new file's), or it failed and `problem` is what the user is told first.
struct FileWrite {
    enum class Result { Written, NameTaken, Failed };
    Result result = Result::Failed;
    std::wstring problem;
};

// The JPEG and PNG writers answer with the same four results.
template <typename WriteResult>
FileWrite ReadWriteResult(WriteResult result, std::wstring problem) {
    if (result == WriteResult::Written)
        return {FileWrite::Result::Written, {}};
    if (result == WriteResult::NameTaken)
        return {FileWrite::Result::NameTaken, {}};
    return {FileWrite::Result::Failed, std::move(problem)};
}

FileWrite WritePicture(const DibSection& dib, const std::wstring& path, bool png, FileMode mode) {
    // The writer traces the call that failed, with its code; only the user is told here.
    if (png)
        return ReadWriteResult(WritePngFile(dib, path, mode), std::wstring(kMsgPngSaveFailed));
    const JpegWriteOutcome written = WriteJpegFile(dib, path, kJpegQuality, mode);
    return ReadWriteResult(written.result,
                           written.result == JpegWriteResult::InitFailed
                               ? std::wstring(kMsgJpegInitFailed) + std::to_wstring(written.libjpegCode)
                               : std::wstring(kMsgJpegSaveFailed));
}

LocalTime LocalTimeNow() {
    SYSTEMTIME t{};
    ::GetLocalTime(&t);
    return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
}

} // namespace

// Two messages, as the user has always seen them: what went wrong with the encoding, then which
// file it was.
void CaptureDelivery::ShowWriteFailed(const std::wstring& problem, const std::wstring& path) {
    messages_.Show(problem, MessageIcon::Warning);
    ShowSaveFailed(path);
}

void CaptureDelivery::ShowFolderUnusable(std::wstring_view folder) {
    std::wstring text(kMsgSaveFolderUnusableBefore);
    text += folder;
    text += kMsgSaveFolderUnusableAfter;
    messages_.Show(text, MessageIcon::Warning);
}

std::wstring CaptureDelivery::WriteChosenFolderFile(const DibSection& dib) {
    // The user's folder or nothing: a file put on the desktop instead would be one the user does
    // not look for. A text that names no folder, a folder that has gone (a removed drive, a share
    // that does not answer) and one whose file's path would pass MAX_PATH are all told alike.
    const std::wstring& chosen = options_.saveFolder;
    const std::wstring_view folder = WithoutTrailingSeparators(chosen);
    // Room for any name a folder of ordinary use takes: a four-digit year and a counter to 99, or
    // the numbered names to 99999.
    const std::size_t longestName = options_.dateNames
                                        ? DatedName(LocalTime{2000, 1, 1, 0, 0, 0}, 99, kJpegExtension).size()
                                        : CandidateName(99999, kJpegExtension).size();
    if (!IsAbsoluteFolderPath(chosen) || folder.size() + 1 + longestName > kMaxFilePath) {
        trace::Failure("save", "stored folder (not an absolute path, or too long for MAX_PATH)", 0);
        ShowFolderUnusable(chosen);
        return {};
    }
    if (!files_.IsFolder(std::wstring(folder))) {
        // The look-up has traced its call and code.
        ShowFolderUnusable(chosen);
        return {};
    }
    return WriteDesktopFile(dib, folder);
}

void CaptureDelivery::ShowSaveFailed(const std::wstring& path) {
    std::wstring text(kMsgSaveFailedBefore);
    text += path;
    text += kMsgSaveFailedAfter;
    messages_.Show(text, MessageIcon::Warning);
}

// Files are created new, never over an existing one: a name taken between the look-up and the
// creation sends us on to the next free one.
std::wstring CaptureDelivery::WriteDesktopFile(const DibSection& dib, std::wstring_view folder) {
    // Read now, not when the capture began: the tick is the user's choice at the moment it lands.
    const bool png = options_.savePng;
    const std::wstring_view extension = png ? kPngExtension : kJpegExtension;
    const auto lookup = [this](const std::wstring& path) { return EntryName(path); };
    // One reading of the clock for the whole capture: a retry after a name taken meanwhile moves on
    // to " (2)", not to the next second's name.
    const LocalTime now = options_.dateNames ? LocalTimeNow() : LocalTime{};
    std::wstring path;
    for (int attempt = 0; attempt <= kMaxNameRetries; ++attempt) {
        path = JoinPath(folder, options_.dateNames ? ChooseDatedFileName(folder, lookup, now, extension)
                                                   : ChooseDesktopFileName(folder, lookup, extension));
        const FileWrite written = WritePicture(dib, path, png, FileMode::CreateNew);
        switch (written.result) {
        case FileWrite::Result::Written:
            trace::Event(trace::kFileClosed);
            return path;
        case FileWrite::Result::NameTaken:
            continue;
        case FileWrite::Result::Failed:
            ShowWriteFailed(written.problem, path);
            return {};
        }
    }
    // Every name we chose was taken by the time we created it: nothing went wrong with the
    // encoding, so only the file is named. The writers trace no line for a name taken (it is
    // routine); the last creation refused is the call that gave up.
    trace::Failure("save", "CreateFileW (CREATE_NEW, every free name taken meanwhile)", ERROR_FILE_EXISTS);
    ShowSaveFailed(path);
    return {};
}

bool CaptureDelivery::WriteTempPrintFile(const DibSection& dib) {
    const std::wstring path = TempPrintFile(app_.TempFolder());
    // The print file is ours alone and is replaced by every print capture. It stays a JPEG whatever
    // the desktop files are: it is read back only to be printed.
    const FileWrite written = WritePicture(dib, path, false, FileMode::Replace);
    if (written.result == FileWrite::Result::Written) {
        trace::Event(trace::kFileClosed);
        return true;
    }
    ShowWriteFailed(written.problem, path);
    return false;
}

bool CaptureDelivery::CopyColour(std::wstring_view colour) {
    if (clipboard_.SetText(colour)) {
        trace::Event(trace::kClipboardSet);
        return true;
    }
    // The clipboard service has traced the call that failed.
    std::wstring text(kMsgColourNotCopiedBefore);
    text += colour;
    text += kMsgColourNotCopiedAfter;
    messages_.Show(text, MessageIcon::Warning);
    return false;
}

DeliveryOutcome CaptureDelivery::DeliverCapture(const DibSection& picture, const CaptureFlags& flags) {
    DeliveryOutcome parts;
    if (flags.WritesFile()) {
        // A folder of the user's own needs nothing of the shell's desktop.
        const bool chosenFolder = !flags.FileIsTempPrintFile() && !options_.saveFolder.empty();
        if (!chosenFolder)
            desktop_.ReadFromShell(shell_, messages_);
        if (chosenFolder) {
            parts.savedFile = WriteChosenFolderFile(picture);
        } else if (flags.FileIsTempPrintFile()) {
            // The print mode looks the desktop up and picks its free name like the jpg mode, so both
            // modes meet the same shell and folder problems at the same point; the name goes unused.
            if (!desktop_.Path().empty()) {
                [[maybe_unused]] const std::wstring unusedName = ChooseDesktopFileName(
                    desktop_.Path(), [this](const std::wstring& path) { return EntryName(path); });
            }
            parts.printFileWritten = WriteTempPrintFile(picture);
        } else if (desktop_.Path().empty()) {
            // The shell has never named the desktop: an empty folder would put the file at the root
            // of the current drive (C:\ when started at logon), where nobody looks. The user has been
            // told "Desktop Directory NOT found", and the shell's refusal (just now, as at every
            // earlier look-up of this run) is in the trace with its code; nothing is written.
        } else {
            parts.savedFile = WriteDesktopFile(picture, desktop_.Path());
        }
    }
    // Whatever became of the file: the clipboard part is the user's other half of "Save and Copy".
    if (flags.WritesClipboard()) {
        if (clipboard_.SetPicture(picture)) {
            trace::Event(trace::kClipboardSet);
            parts.copied = true;
        } else {
            // The file, if any, stays: only the clipboard step is lost. The clipboard service has
            // traced the call that failed.
            messages_.Show(kMsgClipboardFailed, MessageIcon::Warning);
        }
    }
    return parts;
}

} // namespace tarnwick
