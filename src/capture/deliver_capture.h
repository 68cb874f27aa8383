#pragma once
// CaptureDelivery: the cut-out goes where the mode flags route it: a file (on the desktop or in the
// folder the user chose, JPEG or PNG, numbered or by date and time, or the JPEG temporary print
// file) and the clipboard. Each part is tried whatever became of the other: a file that cannot be
// written still leaves the picture on the clipboard, and the other way round. It keeps the desktop
// folder as last learnt from the shell for the whole process. The flags are the caller's to reset
// (CaptureOutput).
#include <windows.h>

#include <string>
#include <string_view>

#include "capture/desktop_folder.h"
#include "core/capture_mode.h"
#include "core/output_options.h"
#include "core/user_texts.h"
#include "imaging/dib_section.h"
#include "imaging/jpeg_writer.h"
#include "imaging/png_writer.h"
#include "services/application.h"
#include "services/clipboard.h"
#include "services/file_system.h"
#include "services/message_box.h"
#include "services/shell_folders.h"

namespace tarnwick {

inline constexpr int kJpegQuality = 90;
// A desktop name found free can be taken by another program before we create the file; then the
// next free name is tried. More than this many such races in a row means something keeps creating
// our names, and the write is given up as failed.
inline constexpr int kMaxNameRetries = 16;

// What one delivery made; every failure has been told to the user already.
struct DeliveryOutcome {
    // The desktop file's full path; empty when none was written.
    std::wstring savedFile;
    bool copied = false;
    // This capture's own picture is in the temporary print file: only then may it be printed.
    bool printFileWritten = false;
};

class CaptureDelivery {
  public:
    // `app` gives the user's temporary folder, where the print file goes; `options` are read at
    // every delivery (the tray changes them).
    CaptureDelivery(IShellFolders& shell, IFileSystem& files, IClipboard& clipboard, IMessageBox& messages,
                    IApplication& app, const OutputOptions& options)
        : shell_(shell), files_(files), clipboard_(clipboard), messages_(messages), app_(app),
          options_(options) {}
    CaptureDelivery(const CaptureDelivery&) = delete;
    CaptureDelivery& operator=(const CaptureDelivery&) = delete;

    // `picture` is the capture, borrowed: the file is encoded from its memory in place and the
    // clipboard gets a copy. `flags` route it as they stood when the capture ended.
    DeliveryOutcome DeliverCapture(const DibSection& picture, const CaptureFlags& flags);

    const KnownDesktopFolder& Desktop() const { return desktop_; }

    // The colour's text on the clipboard; false, told to the user, when it could not go there.
    bool CopyColour(std::wstring_view colour);

  private:
    // The full path written in `folder`, or empty.
    std::wstring WriteDesktopFile(const DibSection& dib, std::wstring_view folder);
    // The same in the folder chosen with "Save Folder…", after checking it can take a file.
    std::wstring WriteChosenFolderFile(const DibSection& dib);
    void ShowFolderUnusable(std::wstring_view folder);
    bool WriteTempPrintFile(const DibSection& dib);
    // `problem` is what went wrong with the encoding, from the writer's result.
    void ShowWriteFailed(const std::wstring& problem, const std::wstring& path);
    void ShowSaveFailed(const std::wstring& path);
    std::wstring EntryName(const std::wstring& path) { return files_.EntryName(path); }

    IShellFolders& shell_;
    IFileSystem& files_;
    IClipboard& clipboard_;
    IMessageBox& messages_;
    IApplication& app_;
    const OutputOptions& options_;
    KnownDesktopFolder desktop_;
};

} // namespace tarnwick
