#include "capture/deliver_capture.h"

#include <string>

#include "core/file_naming.h"
#include "imaging/dib_section.h"
#include "imaging/jpeg_writer.h"
#include "services/trace.h"

namespace tarnwick {
namespace {

void ShowSaveFailed(IMessageBox& messages, const std::wstring& path) {
    std::wstring text(kMsgSaveFailedBefore);
    text += path;
    text += kMsgSaveFailedAfter;
    messages.Show(text, MessageIcon::Warning);
}

// Desktop files are created new, never over an existing one: a name taken between the look-up and
// the creation sends us on to the next free one.
void WriteDesktopFile(const cDIBSection& dib, Get_Desktop_Dir& desktop, const AppServices& services) {
    const auto lookup = [&](const std::wstring& path) { return services.files->EntryName(path); };
    std::wstring path;
    for (int attempt = 0; attempt <= kMaxNameRetries; ++attempt) {
        path = JoinPath(desktop.DesktopDir(), ChooseDesktopFileName(desktop.DesktopDir(), lookup));
        switch (WriteJpegFile(dib, path, kJpegQuality, JpegFileMode::CreateNew, *services.messages)) {
        case JpegWriteResult::Written:
            trace::Event("file closed");
            return;
        case JpegWriteResult::NameTaken:
            continue;
        case JpegWriteResult::InitFailed:
        case JpegWriteResult::WriteFailed:
            ShowSaveFailed(*services.messages, path);
            return;
        }
    }
    // Every name we chose was taken by the time we wrote: the writer has said nothing, we do.
    ShowSaveFailed(*services.messages, path);
}

void WriteTempPrintFile(const cDIBSection& dib, const AppServices& services) {
    const std::wstring path = TempPrintFile(services.app->TempFolder());
    // The print file is ours alone and is replaced by every print capture.
    if (WriteJpegFile(dib, path, kJpegQuality, JpegFileMode::Replace, *services.messages) ==
        JpegWriteResult::Written) {
        trace::Event("file closed");
        return;
    }
    ShowSaveFailed(*services.messages, path);
}

} // namespace

void DeliverCapture(const cDIBSection& picture, ShowInTray& flags, Get_Desktop_Dir& desktop,
                    const AppServices& services) {
    if (flags.WritesFile()) {
        desktop.ReadDesktopDir(*services.shell, *services.messages);
        if (flags.FileIsTempPrintFile()) {
            // The print mode looks the desktop up and picks its free name like the jpg mode, so both
            // modes meet the same shell and folder problems at the same point; the name goes unused.
            [[maybe_unused]] const std::wstring unusedName =
                ChooseDesktopFileName(desktop.DesktopDir(), [&](const std::wstring& path) {
                    return services.files->EntryName(path);
                });
            WriteTempPrintFile(picture, services);
        } else {
            WriteDesktopFile(picture, desktop, services);
        }
    }
    if (flags.WritesClipboard()) {
        if (services.clipboard->SetPicture(picture)) {
            trace::Event("clipboard set");
        } else {
            // The file, if any, stays: only the clipboard step is lost.
            services.messages->Show(kMsgClipboardFailed, MessageIcon::Warning);
        }
    }
    flags.ResetAfterDelivery();
}

} // namespace tarnwick
