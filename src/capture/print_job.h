#pragma once
// PrintJob: the printing window of one print-mode capture. Loading it runs the whole job: the
// temporary print file is loaded, drawn on one page of the default printer and deleted. It is never
// made visible; nothing of the job depends on being seen.
#include <string_view>

#include "core/user_texts.h"
#include "imaging/dib_section.h"
#include "platform/window.h"
#include "services/application.h"
#include "services/file_system.h"
#include "services/message_box.h"
#include "services/message_pump.h"
#include "services/printer.h"

namespace tarnwick {

// Where the picture's top-left corner goes, in printer pixels from the printable area's corner.
inline constexpr int kPrintLeft = 100;
inline constexpr int kPrintTop = 300;

class PrintJob final : public Window {
  public:
    static constexpr const wchar_t* kClassName = L"TarnwickPrint";

    // `app` gives the user's temporary folder, where the print file lies.
    PrintJob(HINSTANCE instance, IPrinter& printer, IFileSystem& files, IMessageBox& messages,
             IMessagePump& pump, IApplication& app)
        : instance_(instance), printer_(printer), files_(files), messages_(messages), pump_(pump), app_(app) {
    }
    ~PrintJob() override;

    // Loads the window, which prints; returns when the job is over: true when its page went to the
    // printer (PrinterName() names it). A window still loaded from before is unloaded first, so
    // every job starts without a picture. However many of its steps fail, the user is told once.
    bool Show();
    // The job of a capture whose print file could not be written: whatever file lies there is not
    // this capture's picture (an older one, kept open by another program), so nothing is loaded or
    // printed; the user is told once that it was not printed.
    void RefuseUnwrittenFile();
    // The printer of the last page sent; empty when the last job sent none.
    const std::wstring& PrinterName() const { return printerName_; }
    // Releases the window and its picture; nothing when it is not loaded.
    void Unload();

    // The picture the job loaded (null when the file could not be loaded or after unloading).
    HBITMAP Picture() const { return picture_.Section(); }

  private:
    bool Load();
    void OnDestroyed() override;

    HINSTANCE instance_;
    IPrinter& printer_;
    IFileSystem& files_;
    IMessageBox& messages_;
    IMessagePump& pump_;
    IApplication& app_;
    DibSection picture_;
    std::wstring printerName_;
};

} // namespace tarnwick
