#include "capture/print_job.h"

#include <string>

#include "core/file_naming.h"
#include "imaging/jpeg_reader.h"
#include "platform/trace.h"
#include "platform/trace_events.h"

namespace tarnwick {

frmPrint::~frmPrint() {
    Destroy();
}

void frmPrint::Show() {
    Unload();
    if (!RegisterWindowClass(instance_, kClassName, 0, nullptr, nullptr, nullptr))
        return;
    // Borderless, no taskbar button and never shown: it exists so the job has its window, as the
    // rest of the program's windows do, not to be seen.
    if (!CreateWindowObject(WS_EX_TOOLWINDOW, kClassName, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                            instance_))
        return;
    Load();
}

void frmPrint::Unload() {
    Destroy();
    picture_.ClearUp();
}

void frmPrint::OnDestroyed() {
    picture_.ClearUp();
}

void frmPrint::Load() {
    const auto tempPrintFile = [this] { return TempPrintFile(app_.TempFolder()); };
    // The same message for six different steps: the trace line says which one it was, with libjpeg's
    // code for a broken print file (the services below have traced the system call and its code
    // already).
    const auto cantPrint = [this](const char* step, unsigned long code = 0) {
        trace::Failure("print job", step, code);
        messages_.Show(kMsgCantPrint);
    };

    // Each step that fails says so once and the job goes on: a failed print must still delete its
    // file, and the user learns of every part that went wrong.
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

    const std::optional<std::wstring> found = files_.Dir(tempPrintFile());
    if (!found) {
        cantPrint("Dir");
    } else if (found->empty()) {
        return;
    }
    if (!files_.Kill(tempPrintFile()))
        cantPrint("Kill");
}

} // namespace tarnwick
