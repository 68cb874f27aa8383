#include "capture/print_job.h"

#include <string>

#include "core/file_naming.h"
#include "imaging/jpeg_reader.h"
#include "platform/trace.h"
#include "platform/trace_events.h"

namespace tarnwick {

PrintJob::~PrintJob() {
    Destroy();
}

bool PrintJob::Show() {
    Unload();
    printerName_.clear();
    if (!RegisterWindowClass(instance_, kClassName, 0, nullptr, nullptr, nullptr))
        return false;
    // Borderless, no taskbar button and never shown: it exists so the job has its window, as the
    // rest of the program's windows do, not to be seen.
    if (!CreateWindowObject(WS_EX_TOOLWINDOW, kClassName, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                            instance_))
        return false;
    return Load();
}

void PrintJob::RefuseUnwrittenFile() {
    Unload();
    printerName_.clear();
    // The write's own messages have said which file failed; this one says the page did not go.
    trace::Failure("print job", "print file not written", 0);
    messages_.Show(kMsgCantPrint);
}

void PrintJob::Unload() {
    Destroy();
    picture_.Clear();
}

void PrintJob::OnDestroyed() {
    picture_.Clear();
}

bool PrintJob::Load() {
    const auto tempPrintFile = [this] { return TempPrintFile(app_.TempFolder()); };
    // The same message for six different steps, so the user sees it once per job (with no printer
    // at all, three steps fail alike); the trace has a line for each step that failed, with
    // libjpeg's code for a broken print file (the services below have traced the system call and
    // its code already).
    bool told = false;
    bool allWell = true;
    const auto cantPrint = [this, &told, &allWell](const char* step, unsigned long code = 0) {
        trace::Failure("print job", step, code);
        allWell = false;
        if (!told)
            messages_.Show(kMsgCantPrint);
        told = true;
    };

    // Each step that fails is traced and the job goes on: a failed print must still delete its
    // file.
    if (const JpegReadOutcome read = ReadJpegFile(tempPrintFile(), picture_); !read)
        cantPrint("ReadJpegFile", static_cast<unsigned long>(read.libjpegCode));

    pump_.ProcessPending();

    if (!printer_.SetScaleModePixels())
        cantPrint("SetScaleModePixels");
    // With no picture there is nothing to draw; the missing file has already been reported, and
    // saying it again for the drawing would only repeat the same failure.
    if (picture_.Section() && !printer_.PaintPicture(picture_.Section(), kPrintLeft, kPrintTop))
        cantPrint("PaintPicture");
    if (!printer_.EndDoc())
        cantPrint("EndDoc");
    trace::Event(trace::kPrintJobEnded);
    // Sent: the picture was drawn and the document ended. What follows only tidies up.
    const bool sent = allWell && picture_.Section() != nullptr;
    if (sent)
        printerName_ = printer_.Name();

    const std::optional<std::wstring> found = files_.FindEntry(tempPrintFile());
    if (!found) {
        cantPrint("Dir");
    } else if (found->empty()) {
        return sent;
    }
    if (!files_.Delete(tempPrintFile()))
        cantPrint("Kill");
    return sent;
}

} // namespace tarnwick
