#include "capture/deliver_capture.h"

#include <string>

#include "core/file_naming.h"
#include "imaging/dib_section.h"
#include "platform/trace.h"
#include "platform/trace_events.h"

namespace tarnwick {
namespace {

const char* WriteResultName(JpegWriteResult result) {
    switch (result) {
    case JpegWriteResult::Written:
        return "written";
    case JpegWriteResult::NameTaken:
        return "name taken";
    case JpegWriteResult::InitFailed:
        return "encoder start";
    case JpegWriteResult::WriteFailed:
        return "file write";
    }
    return "unknown";
}

LocalTime LocalTimeNow() {
    SYSTEMTIME t{};
    ::GetLocalTime(&t);
    return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
}

} // namespace

// Two messages, as the user has always seen them: what went wrong with the JPEG, then which file it
// was.
void CaptureDelivery::ShowWriteFailed(const JpegWriteOutcome& outcome, const std::wstring& path) {
    if (outcome.result == JpegWriteResult::InitFailed)
        messages_.Show(std::wstring(kMsgJpegInitFailed) + std::to_wstring(outcome.libjpegCode),
                       MessageIcon::Warning);
    else
        messages_.Show(kMsgJpegSaveFailed, MessageIcon::Warning);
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
    const std::size_t longestName = options_.dateNames ? DatedName(LocalTime{}, 99, kJpegExtension).size()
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
        if (png) {
            switch (WritePngFile(dib, path, FileMode::CreateNew)) {
            case PngWriteResult::Written:
                trace::Event(trace::kFileClosed);
                return path;
            case PngWriteResult::NameTaken:
                continue;
            case PngWriteResult::InitFailed:
            case PngWriteResult::WriteFailed:
                // The writer has traced the call that failed.
                trace::Failure("save", "png", 0);
                messages_.Show(kMsgPngSaveFailed, MessageIcon::Warning);
                ShowSaveFailed(path);
                return {};
            }
            continue;
        }
        const JpegWriteOutcome written = WriteJpegFile(dib, path, kJpegQuality, FileMode::CreateNew);
        switch (written.result) {
        case JpegWriteResult::Written:
            trace::Event(trace::kFileClosed);
            return path;
        case JpegWriteResult::NameTaken:
            continue;
        case JpegWriteResult::InitFailed:
        case JpegWriteResult::WriteFailed:
            trace::Failure("save", WriteResultName(written.result),
                           static_cast<unsigned long>(written.result));
            ShowWriteFailed(written, path);
            return {};
        }
    }
    // Every name we chose was taken by the time we wrote: nothing went wrong with the encoding, so
    // only the file is named.
    trace::Failure("save", "free name", static_cast<unsigned long>(kMaxNameRetries));
    ShowSaveFailed(path);
    return {};
}

bool CaptureDelivery::WriteTempPrintFile(const DibSection& dib) {
    const std::wstring path = TempPrintFile(app_.TempFolder());
    // The print file is ours alone and is replaced by every print capture. It stays a JPEG whatever
    // the desktop files are: it is read back only to be printed.
    const JpegWriteOutcome written = WriteJpegFile(dib, path, kJpegQuality, FileMode::Replace);
    if (written.result == JpegWriteResult::Written) {
        trace::Event(trace::kFileClosed);
        return true;
    }
    trace::Failure("print file", WriteResultName(written.result), static_cast<unsigned long>(written.result));
    ShowWriteFailed(written, path);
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

DeliveredParts CaptureDelivery::DeliverCapture(const DibSection& picture, CaptureFlags& flags) {
    DeliveredParts parts;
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
            // told "Desktop Directory NOT found"; nothing is written.
            trace::Failure("save", "desktop folder", 0);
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
    flags.ResetAfterDelivery();
    return parts;
}

} // namespace tarnwick
