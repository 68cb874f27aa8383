#pragma once
// CaptureDelivery: the cut-out goes where the mode flags route it (a JPEG file on the desktop or in
// the temporary print file, the clipboard), then the flags of one capture are cleared. It keeps the
// desktop folder as last learnt from the shell for the whole process.
#include <windows.h>

#include <string>
#include <string_view>

#include "capture/desktop_folder.h"
#include "core/capture_mode.h"
#include "core/user_texts.h"
#include "imaging/dib_section.h"
#include "imaging/jpeg_writer.h"
#include "services/application.h"
#include "services/message_box.h"
#include "services/file_system.h"
#include "services/clipboard.h"
#include "services/shell_folders.h"

namespace tarnwick {

// What a failed JPEG write tells the user first, by the writer's result; then kMsgSaveFailed* names
// the file.
inline constexpr int kJpegQuality = 90;
// A desktop name found free can be taken by another program before we create the file; then the
// next free name is tried. More than this many such races in a row means something keeps creating
// our names, and the write is given up as failed.
inline constexpr int kMaxNameRetries = 16;

class CaptureDelivery {
  public:
    // `app` gives the user's temporary folder, where the print file goes.
    CaptureDelivery(IShellFolders& shell, IFileSystem& files, IClipboard& clipboard, IMessageBox& messages,
                    IApplication& app)
        : shell_(shell), files_(files), clipboard_(clipboard), messages_(messages), app_(app) {}
    CaptureDelivery(const CaptureDelivery&) = delete;
    CaptureDelivery& operator=(const CaptureDelivery&) = delete;

    // `picture` is the capture, borrowed: the file is encoded from its memory in place and the
    // clipboard gets a copy. Nothing is returned, since every failure has been told to the user.
    void DeliverCapture(const cDIBSection& picture, ShowInTray& flags);

    const Get_Desktop_Dir& DesktopDirState() const { return desktop_; }

  private:
    void WriteDesktopFile(const cDIBSection& dib);
    void WriteTempPrintFile(const cDIBSection& dib);
    void ShowWriteFailed(const JpegWriteOutcome& outcome, const std::wstring& path);
    void ShowSaveFailed(const std::wstring& path);
    std::wstring EntryName(const std::wstring& path) { return files_.EntryName(path); }

    IShellFolders& shell_;
    IFileSystem& files_;
    IClipboard& clipboard_;
    IMessageBox& messages_;
    IApplication& app_;
    Get_Desktop_Dir desktop_;
};

} // namespace tarnwick
