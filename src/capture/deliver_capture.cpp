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

} // namespace

// Two messages, as the user has always seen them: what went wrong with the encoding, then which
// file it was.
void CaptureDelivery::ShowWriteFailed(const std::wstring& problem, const std::wstring& path) {
    messages_.Show(problem, MessageIcon::Warning);
    ShowSaveFailed(path);
}

void CaptureDelivery::ShowSaveFailed(const std::wstring& path) {
    std::wstring text(kMsgSaveFailedBefore);
    text += path;
    text += kMsgSaveFailedAfter;
    messages_.Show(text, MessageIcon::Warning);
}

// Desktop files are created new, never over an existing one: a name taken between the look-up and
// the creation sends us on to the next free one.
std::wstring CaptureDelivery::WriteDesktopFile(const DibSection& dib) {
    // Read now, not when the capture began: the tick is the user's choice at the moment it lands.
    const bool png = options_.savePng;
    const auto lookup = [this](const std::wstring& path) { return EntryName(path); };
    std::wstring path;
    for (int attempt = 0; attempt <= kMaxNameRetries; ++attempt) {
        path = JoinPath(desktop_.Path(),
                        ChooseDesktopFileName(desktop_.Path(), lookup, png ? kPngExtension : kJpegExtension));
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

DeliveryOutcome CaptureDelivery::DeliverCapture(const DibSection& picture, const CaptureFlags& flags) {
    DeliveryOutcome parts;
    if (flags.WritesFile()) {
        desktop_.ReadFromShell(shell_, messages_);
        if (flags.FileIsTempPrintFile()) {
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
            parts.savedFile = WriteDesktopFile(picture);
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
