// The tray icon's life on its own, over a recording shell and two real windows that stand where
// TrayWindow and TrayCallbackWindow stand: the retries while the shell refuses the icon, its return after a
// shell restart, the display changes it follows or ignores, and its delete.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "core/capture_mode.h"
#include "platform/window.h"
#include "tray/tray_icon.h"
#include "tray/tray_icon_shell.h"
#include "win/support/icon_pixels.h"

namespace tarnwick {
namespace {

using CallLog = std::vector<std::string>;

// Names every record by its call, the mode whose icon it carries and that icon's size ("add
// jpg@16"), so a wrong icon, a stale handle or a wrong size shows in the log; "version" is the
// callback layout asked for, "balloon" a balloon that leaves the icon alone. A record naming
// another window than the owner says so.
class ScriptedShell final : public ITrayIconShell {
  public:
    // Answers for NIM_ADD and NIM_MODIFY only; the layout request and the delete are accepted
    // whatever these say. A balloon travels as NIM_MODIFY, so modifyOk decides it too.
    bool addOk = true;
    bool modifyOk = true;
    CallLog calls;
    // Copies, one for each Notify. PopTip adds to calls alone, so the two lists share indexes only
    // as long as no tip was popped.
    std::vector<NOTIFYICONDATAW> records;
    // Set after construction, because the icon is itself built over this shell. It must be set
    // before the first add: Describe goes through it without a null check.
    const TrayIcon* icon = nullptr;
    HWND owner = nullptr;

    // No expected log holds this entry, so a step that reached here would fail its case.
    bool PopTip() override {
        calls.push_back("pop tip");
        return false;
    }
    bool Notify(DWORD message, const NOTIFYICONDATAW& record) override {
        // A balloon and a change of the icon share NIM_MODIFY; NIF_INFO tells them apart.
        const bool balloon = message == NIM_MODIFY && (record.uFlags & NIF_INFO);
        std::string name = balloon                     ? "balloon"
                           : message == NIM_ADD        ? "add"
                           : message == NIM_MODIFY     ? "modify"
                           : message == NIM_SETVERSION ? "version"
                                                       : "delete";
        // The handle is named during the call, while it can still be matched: after a reload at
        // another DPI the icon holds other handles, and the same record would read "stale icon".
        if (message == NIM_ADD || (message == NIM_MODIFY && !balloon))
            name.append(" ").append(Describe(record.hIcon));
        // The expected layout stays a bare "version"; another one shows its number, so a request
        // for 3 would read "version 3" and match no expected log.
        if (message == NIM_SETVERSION && record.uVersion != NOTIFYICON_VERSION_4)
            name.append(" ").append(std::to_string(record.uVersion));
        if (balloon && (record.uFlags & NIF_ICON))
            name.append(" with an icon");
        if (record.hWnd != owner)
            name.append(" elsewhere");
        calls.push_back(name);
        records.push_back(record);
        return message == NIM_ADD ? addOk : message == NIM_MODIFY ? modifyOk : true;
    }

  private:
    // Compares the handle with those the icon holds at this moment, then measures the handle
    // itself: the copy icon at 192 DPI gives "copy@32". A null handle, or one of no listed mode,
    // gives "stale icon".
    std::string Describe(HICON handle) const {
        const std::pair<CaptureMode, const char*> modes[] = {
            {CaptureMode::Jpg, "jpg"}, {CaptureMode::Copy, "copy"}, {CaptureMode::Print, "print"}};
        for (const auto& [mode, text] : modes) {
            if (handle && handle == icon->ModeIcon(mode))
                return std::string(text).append("@").append(std::to_string(IconSize(handle).cx));
        }
        return "stale icon";
    }
};

// A hidden top-level window that hands its messages to the icon first, as TrayWindow does, with a child
// window that owns the icon, as TrayCallbackWindow does.
class IconHost final : public Window {
  public:
    explicit IconHost(TrayIcon& icon) : icon_(icon) {}
    // Within this body the object is still an IconHost, so messages sent while the window goes can
    // reach the override below. In the base's destructor they no longer could.
    ~IconHost() override { Destroy(); }
    // Runs for a new host in every case, so registering the same class name has to succeed each
    // time within one process.
    bool Load() {
        HINSTANCE instance = ::GetModuleHandleW(nullptr);
        if (!RegisterWindowClass(instance, L"Tarnwick.TrayIconTest", 0, nullptr, nullptr, nullptr) ||
            !CreateWindowObject(0, L"Tarnwick.TrayIconTest", L"", WS_OVERLAPPED, 0, 0, 100, 100, nullptr,
                                nullptr, instance))
            return false;
        // Destroyed with its parent.
        owner_ =
            ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 32, 32, hwnd(), nullptr, instance, nullptr);
        return owner_ != nullptr;
    }
    HWND owner() const { return owner_; }

  protected:
    // A message the icon claims ends here with 0; the others get the base's handling.
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (icon_.OnWindowMessage(msg, wParam, lParam))
            return 0;
        return Window::HandleMessage(msg, wParam, lParam);
    }

  private:
    TrayIcon& icon_;
    HWND owner_ = nullptr;
};

// Refuse, ModifyOnly and Accept only set the shell's next answers and log nothing themselves;
// entries come from the steps that drive the icon.
enum class Do {
    Add,
    Refuse,     // the shell refuses every add and modify from now on
    ModifyOnly, // it refuses adds but takes modifies, as after an add that timed out yet arrived
    Accept,     // it takes everything
    Tick,       // the retry timer fires
    SwitchCopy,
    SwitchPrint,
    Restart, // the shell announces itself again ("TaskbarCreated")
    Dpi96,
    Dpi192,
    DisplayChange,
    IconMetrics, // WM_SETTINGCHANGE for the icon metrics
    Balloon,
    Delete,
};

// The log is compared whole and in order, so a step that should stay silent is tested by adding no
// entry. inTray and retrying are read after the last step.
struct Case {
    const char* name;
    std::vector<Do> steps;
    CallLog calls;
    bool inTray;
    bool retrying; // the retry timer still runs at the end
};

// In the first case Add logs one refused add. Each of the next two ticks tries an add and then a
// modify; the second modify is taken, so "version" follows and the third tick adds nothing. Only a
// tick falls back to a modify: a refused Add or Restart logs its add alone. A delete is sent even
// after a refused add, since that add may have arrived all the same.
TEST(TrayIconTest, ItsLifeFromAddToDelete) {
    const Case cases[] = {
        {"a refused add is asked for again until an add that timed out is taken as a modify",
         {Do::Refuse, Do::Add, Do::Tick, Do::ModifyOnly, Do::Tick, Do::Tick},
         {"add jpg@16", "add jpg@16", "modify jpg@16", "add jpg@16", "modify jpg@16", "version"},
         true,
         false},
        {"the retry brings the mode switched to meanwhile",
         {Do::Refuse, Do::Add, Do::SwitchCopy, Do::Accept, Do::Tick},
         {"add jpg@16", "modify copy@16", "add copy@16", "version"},
         true,
         false},
        {"a switch the shell takes ends the retries, and the icon it finds gets the layout",
         {Do::Refuse, Do::Add, Do::Accept, Do::SwitchPrint, Do::Tick},
         {"add jpg@16", "modify print@16", "version"},
         true,
         false},
        {"a shell restart adds the icon again in its mode, with the layout it forgot",
         {Do::Add, Do::SwitchPrint, Do::Restart},
         {"add jpg@16", "version", "modify print@16", "add print@16", "version"},
         true,
         false},
        {"a shell restart during the retries ends them",
         {Do::Refuse, Do::Add, Do::Accept, Do::Restart, Do::Tick},
         {"add jpg@16", "add jpg@16", "version"},
         true,
         false},
        {"a refused add after a shell restart starts the retries",
         {Do::Add, Do::Refuse, Do::Restart},
         {"add jpg@16", "version", "add jpg@16"},
         false,
         true},
        {"display and setting changes that keep the icon size reload nothing",
         {Do::Add, Do::SwitchCopy, Do::Dpi96, Do::DisplayChange, Do::IconMetrics},
         {"add jpg@16", "version", "modify copy@16"},
         true,
         false},
        {"a new DPI gives the shell the icon at its size at once",
         {Do::Add, Do::SwitchCopy, Do::Dpi192, Do::Dpi192},
         {"add jpg@16", "version", "modify copy@16", "modify copy@32"},
         true,
         false},
        {"a new DPI while the shell refuses the icon waits for the next retry",
         {Do::Refuse, Do::Add, Do::Dpi192, Do::Accept, Do::Tick},
         {"add jpg@16", "add jpg@32", "version"},
         true,
         false},
        {"delete names the window of the add, once, and afterwards nothing reaches the shell",
         {Do::Add, Do::Restart, Do::Delete, Do::Delete, Do::SwitchCopy, Do::Tick, Do::Restart, Do::Dpi192,
          Do::Balloon},
         {"add jpg@16", "version", "add jpg@16", "version", "delete"},
         false,
         false},
        {"delete during the retries stops them",
         {Do::Refuse, Do::Add, Do::Delete, Do::Tick},
         {"add jpg@16", "delete"},
         false,
         false},
        {"a switch before the add only chooses the icon the add brings",
         {Do::SwitchCopy, Do::Add},
         {"add copy@16", "version"},
         true,
         false},
        {"an icon never added is not deleted", {Do::SwitchCopy, Do::Delete}, {}, false, false},
        {"a balloon leaves the icon and its mode as they are",
         {Do::Add, Do::SwitchCopy, Do::Balloon, Do::Balloon, Do::SwitchCopy, Do::Restart},
         {"add jpg@16", "version", "modify copy@16", "balloon", "balloon", "add copy@16", "version"},
         true,
         false},
        {"no balloon while the shell refuses the icon, nor before the add",
         {Do::Balloon, Do::Refuse, Do::Add, Do::Balloon},
         {"add jpg@16"},
         false,
         true},
    };
    // Windows gives every caller the same number for the same string, so this equals what the icon
    // gets if it registers that name too.
    const UINT taskbarCreated = ::RegisterWindowMessageW(L"TaskbarCreated");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so no mode, timer or log carries over. The order matters at the
        // end as well: the host goes first, while the icon its messages are handed to still lives,
        // and the shell goes last.
        ScriptedShell shell;
        TrayIcon icon(::GetModuleHandleW(nullptr), shell);
        IconHost host(icon);
        ASSERT_TRUE(host.Load());
        shell.icon = &icon;
        shell.owner = host.owner();
        // The first window is the one the records must name; the second receives the messages and
        // carries the retry timer, which is why the check at the end looks for the timer there.
        icon.Attach(host.owner(), host.hwnd());
        ASSERT_EQ(TrayIcons::SmallIconSize(96), 16);
        // Every "@16" in the logs rests on this. On a desktop at 192 DPI the first add would
        // already read "@32".
        ASSERT_EQ(IconSize(icon.ModeIcon(CaptureMode::Jpg)).cx, 16) << "the test desktop runs at 96 DPI";
        // SendMessage returns only after the window has handled the message, so a step's calls are
        // logged before the next step starts. lParam is 0 throughout, so a DPI change brings no
        // suggested rectangle and its DPI comes from wParam alone.
        const auto send = [&](UINT msg, WPARAM wParam) { ::SendMessageW(host.hwnd(), msg, wParam, 0); };
        for (Do step : c.steps) {
            switch (step) {
            case Do::Add:
                icon.Add();
                break;
            case Do::Refuse:
                shell.addOk = shell.modifyOk = false;
                break;
            case Do::ModifyOnly:
                shell.addOk = false;
                shell.modifyOk = true;
                break;
            case Do::Accept:
                shell.addOk = shell.modifyOk = true;
                break;
            case Do::Tick:
                // Sent whether or not the timer is set: after the retries have ended, a tick must
                // log nothing. The loop dispatches no queued messages, so the real timer adds no
                // ticks of its own.
                send(WM_TIMER, TrayIcon::kRetryTimer);
                break;
            case Do::SwitchCopy:
                icon.Switch(CaptureMode::Copy);
                break;
            case Do::SwitchPrint:
                icon.Switch(CaptureMode::Print);
                break;
            case Do::Restart:
                send(taskbarCreated, 0);
                break;
            case Do::Dpi96:
                send(WM_DPICHANGED, MAKEWPARAM(96, 96));
                break;
            case Do::Dpi192:
                // Small icons go from 16 to 32 pixels here. A second such step finds the size
                // unchanged and logs nothing.
                send(WM_DPICHANGED, MAKEWPARAM(192, 192));
                break;
            case Do::DisplayChange:
                send(WM_DISPLAYCHANGE, 24);
                break;
            case Do::IconMetrics:
                send(WM_SETTINGCHANGE, SPI_SETICONMETRICS);
                break;
            case Do::Balloon:
                // Refused or not asked for, it says so; the log shows which.
                (void)icon.ShowBalloon(L"Tarnwick", L"Saved Tarnwick.jpg on the Desktop.");
                break;
            case Do::Delete:
                icon.Delete();
                break;
            }
        }
        EXPECT_EQ(shell.calls, c.calls);
        EXPECT_EQ(icon.InTray(), c.inTray);
        // KillTimer succeeds only if the timer exists, so it answers the question and stops a
        // timer still running.
        EXPECT_EQ(::KillTimer(host.hwnd(), TrayIcon::kRetryTimer) != FALSE, c.retrying);
        // After the comparisons, so that this delete is not counted in the case's log.
        icon.Delete();
    }
}

TEST(TrayIconTest, ABalloonIsTheInfoIconWithoutSoundShownNowOrNeverAndCutToFit) {
    ScriptedShell shell;
    TrayIcon icon(::GetModuleHandleW(nullptr), shell);
    IconHost host(icon);
    ASSERT_TRUE(host.Load());
    shell.icon = &icon;
    shell.owner = host.owner();
    icon.Attach(host.owner(), host.hwnd());
    EXPECT_FALSE(icon.ShowBalloon(L"Tarnwick", L"before the add")) << "no icon, no balloon";
    icon.Add();
    ASSERT_TRUE(icon.InTray());

    ASSERT_TRUE(icon.ShowBalloon(L"Tarnwick", L"Copied 320 \u00D7 240 pixels to the clipboard."));
    // A reference into the vector, good only until the next record is pushed; it is not used after
    // the next ShowBalloon.
    const NOTIFYICONDATAW& balloon = shell.records.back();
    EXPECT_EQ(shell.calls.back(), "balloon");
    EXPECT_EQ(balloon.cbSize, sizeof(NOTIFYICONDATAW));
    EXPECT_EQ(balloon.uID, 9999u);
    // Compared exactly, so an icon, tip or callback flag slipping in would fail. NIF_REALTIME has
    // the shell discard a balloon it can't show at once.
    EXPECT_EQ(balloon.uFlags, static_cast<UINT>(NIF_INFO | NIF_REALTIME));
    EXPECT_EQ(balloon.dwInfoFlags, static_cast<DWORD>(NIIF_INFO | NIIF_NOSOUND | NIIF_RESPECT_QUIET_TIME));
    EXPECT_STREQ(balloon.szInfoTitle, L"Tarnwick");
    EXPECT_STREQ(balloon.szInfo, L"Copied 320 \u00D7 240 pixels to the clipboard.");

    // A printer's name can be long: the text is cut at the field's end, never past it.
    const std::wstring longText(400, L'x');
    // Both texts exceed their fields: szInfo holds 256 characters and szInfoTitle 64, so 255 and
    // 63 remain, each followed by the terminating null.
    const std::wstring longTitle(100, L'T');
    ASSERT_TRUE(icon.ShowBalloon(longTitle, longText));
    const NOTIFYICONDATAW& cut = shell.records.back();
    // The string is read up to its null, so equality shows both that the field is filled and that
    // its last place holds the terminator.
    EXPECT_EQ(std::wstring(cut.szInfo), std::wstring(std::size(cut.szInfo) - 1, L'x'));
    EXPECT_EQ(std::wstring(cut.szInfoTitle), std::wstring(std::size(cut.szInfoTitle) - 1, L'T'));

    // From here the balloon's NIM_MODIFY is refused while the icon stays added; InTray must not
    // follow that answer.
    shell.modifyOk = false;
    EXPECT_FALSE(icon.ShowBalloon(L"Tarnwick", L"refused")) << "the shell's refusal is told";
    EXPECT_TRUE(icon.InTray()) << "a refused balloon says nothing about the icon";
    icon.Delete();
}

} // namespace
} // namespace tarnwick
