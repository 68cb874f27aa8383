/*
 * Checks the decisions behind the tray icon with tables of plain values, without a window or a
 * shell. A callback value is first cut down to its event by TrayCallbackEvent, and TrayEventReader
 * then turns that event into an action, remembering enough of the last click to drop the
 * notification that follows it. Further tests cover where the menu opens, which mode item is
 * ticked and what text is saved for it. The last ones cover the message about the Print Screen
 * keys and the command stored for starting with Windows.
 */
#include "core/rounding.h"
#include "core/tray_logic.h"
#include "core/user_texts.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace tarnwick {
namespace {

TEST(TrayNotification, OnlyLeftPressCapturesAndOnlyRightReleaseOpensTheMenu) {
    struct Case {
        std::int64_t lParam;
        TrayAction action;
    };
    // Read wants the bare event: 0x10201 has the left press in its low word but gives None,
    // because the bits above are not stripped here. That is the job of TrayCallbackEvent, tested
    // below.
    const Case cases[] = {
        {kTrayMouseMove, TrayAction::None},
        {kTrayLeftDown, TrayAction::StartCapture},
        {kTrayLeftUp, TrayAction::None},
        {kTrayLeftDoubleClick, TrayAction::None},
        {kTrayRightDown, TrayAction::None},
        {kTrayRightUp, TrayAction::ShowMenu},
        {0x206, TrayAction::None}, // right double click
        {0x207, TrayAction::None}, // middle press
        {0x402, TrayAction::None}, // NIN_BALLOONSHOW
        {kTrayBalloonHide, TrayAction::BalloonGone},
        {kTrayBalloonTimeout, TrayAction::BalloonGone},
        {kTrayBalloonClick, TrayAction::BalloonClicked},
        {0x10201, TrayAction::None}, // not the bare message: no capture
        {0, TrayAction::None},
        {-1, TrayAction::None},
    };
    // Each value gets a new reader, so no earlier click can influence the answer.
    for (const Case& c : cases)
        EXPECT_EQ(TrayEventReader().Read(c.lParam), c.action) << "lParam " << std::hex << c.lParam;
}

TEST(TrayNotification, SelectAndContextDoWhatTheButtonsDoUnlessTheyFollowTheirClick) {
    using enum TrayAction;
    struct Case {
        const char* what;
        std::vector<std::int64_t> events;
        // One action per event, in the same order; comparing whole vectors shows which event gave
        // the wrong answer.
        std::vector<TrayAction> actions;
    };
    // A click's own follow-up is dropped once: after press and release the first kTraySelect gives
    // None, the second, from Enter, gives StartCapture. A pointer move in between does not cancel
    // this. The memory is specific to the button: a left release does not swallow kTrayContextMenu
    // or kTrayKeySelect, and a right release does not swallow kTraySelect.
    const Case cases[] = {
        {"a left click", {kTrayLeftDown, kTrayLeftUp, kTraySelect}, {StartCapture, None, None}},
        {"a left click, the pointer moving on",
         {kTrayLeftDown, kTrayLeftUp, kTrayMouseMove, kTraySelect},
         {StartCapture, None, None, None}},
        {"a double click",
         {kTrayLeftDown, kTrayLeftUp, kTraySelect, kTrayLeftDoubleClick, kTrayLeftUp, kTraySelect},
         {StartCapture, None, None, None, None, None}},
        {"a right click", {kTrayRightDown, kTrayRightUp, kTrayContextMenu}, {None, ShowMenu, None}},
        {"Space or Enter", {kTrayKeySelect}, {StartCapture}},
        {"Enter after a click",
         {kTrayLeftDown, kTrayLeftUp, kTraySelect, kTraySelect},
         {StartCapture, None, None, StartCapture}},
        {"Enter on an icon the mouse selected", {kTraySelect}, {StartCapture}},
        {"Space after a left release", {kTrayLeftUp, kTrayKeySelect}, {None, StartCapture}},
        {"Shift+F10 or the menu key", {kTrayContextMenu}, {ShowMenuByKeyboard}},
        {"the menu key after a right click",
         {kTrayRightUp, kTrayContextMenu, kTrayContextMenu},
         {ShowMenu, None, ShowMenuByKeyboard}},
        {"the menu key after a left click",
         {kTrayLeftDown, kTrayLeftUp, kTrayContextMenu},
         {StartCapture, None, ShowMenuByKeyboard}},
        {"Enter after a right click", {kTrayRightUp, kTraySelect}, {ShowMenu, StartCapture}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One reader for the whole row, unlike the single-event test above, since its memory
        // between events is what is being tested.
        TrayEventReader reader;
        std::vector<TrayAction> actions;
        for (std::int64_t event : c.events)
            actions.push_back(reader.Read(event));
        EXPECT_EQ(actions, c.actions);
    }
}

TEST(TrayNotification, TheEventIsTheLowWordInEitherCallbackLayout) {
    struct Case {
        std::int64_t lParam;
        std::int64_t event;
    };
    // For example, 9999 << 16 is 0x270F0000; with the left press 0x201 in the low word, masking to
    // 16 bits gives 0x201 back. The 0xFFFF0201 row checks that a high word with all its bits set
    // does not leak into the event.
    const Case cases[] = {
        {kTrayLeftDown, kTrayLeftDown},                // the older layout: the event alone
        {(9999 << 16) | kTrayLeftDown, kTrayLeftDown}, // the current one: the icon's id above it
        {(9999 << 16) | kTrayRightUp, kTrayRightUp},
        {(9999 << 16) | kTrayBalloonClick, kTrayBalloonClick},
        {0xFFFF0201, kTrayLeftDown},
        {0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TrayCallbackEvent(c.lParam), c.event) << "lParam " << std::hex << c.lParam;
}

TEST(TrayNotification, DoubleClickSequenceStartsOneCapture) {
    // What the shell reports for a double click on the icon.
    const std::int64_t sequence[] = {kTrayLeftDown, kTrayLeftUp, kTrayLeftDoubleClick, kTrayLeftUp};
    // The second press arrives as a double-click message, not as another left press, so just the
    // first event may count. No kTraySelect appears in this sequence; the double click with them
    // is covered above.
    int captures = 0;
    TrayEventReader reader;
    // The comparison adds 1 for a capture and 0 for other actions.
    for (std::int64_t m : sequence)
        captures += reader.Read(m) == TrayAction::StartCapture;
    EXPECT_EQ(captures, 1);
}

TEST(MenuPlacement, TaskbarCornerLiftedBy25) {
    struct Case {
        int right, bottom;
        MenuPoint expected;
    };
    // The x is taken as it is and 25 is subtracted from the y: 768 gives 743. The result is not
    // clamped to the screen, so 0 gives -25.
    const Case cases[] = {
        {1024, 768, {1024, 743}}, // taskbar along the bottom: (0,738)-(1024,768)
        {1024, 30, {1024, 5}},    // taskbar along the top: (0,0)-(1024,30)
        {60, 768, {60, 743}},     // taskbar on the left edge
        {0, 0, {0, -25}},         // empty rectangle: the menu is still asked for
        {-200, 10, {-200, -15}},  // a monitor left of the primary one
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlaceTrayMenu(std::nullopt, c.right, c.bottom), c.expected) << c.right << "," << c.bottom;
    }
}

TEST(MenuPlacement, AnOverlayPressReplacesTheTaskbarCorner) {
    // The press wins over the corner and gets the same lift: 200 - 25 = 175, with 1024 and 768
    // unused.
    EXPECT_EQ(PlaceTrayMenu(PointF{300.0f, 200.0f}, 1024, 768), (MenuPoint{300, 175}));
    EXPECT_EQ(PlaceTrayMenu(std::nullopt, 1024, 768), (MenuPoint{1024, 743}));
}

TEST(MenuPlacement, AnchorIsRoundedHalfToEven) {
    struct Case {
        float x, y;
        MenuPoint expected;
    };
    // Rounding comes before the lift, and the order shows: 200.5 rounds to 200 and gives 175,
    // while lifting first would leave 175.5, which rounds to 176. Likewise -1.5 becomes -2 and
    // then -27.
    const Case cases[] = {
        {300.5f, 200.5f, {300, 175}}, // ties go to the even neighbour
        {301.5f, 201.5f, {302, 177}}, {300.49f, 200.51f, {300, 176}}, {-0.5f, -1.5f, {0, -27}},
        {-2.5f, -3.5f, {-2, -29}},    {-2.6f, 0.4f, {-3, -25}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlaceTrayMenu(PointF{c.x, c.y}, 1024, 768), c.expected) << c.x << "," << c.y;
    }
}

TEST(MenuPlacement, WithoutATaskbarOnlyAPressInTheOverlayOpensTheMenuAtItsPoint) {
    struct Case {
        const char* name;
        // Empty when there is no taskbar to take a corner from, which is different from a corner
        // at 0, 0.
        std::optional<MenuPoint> taskbarCorner;
        bool anchor;
        // Empty means that no menu is opened, as there is no point to open it at.
        std::optional<MenuPoint> expected;
    };
    const Case cases[] = {
        {"taskbar, no anchor", MenuPoint{1024, 768}, false, MenuPoint{1024, 743}},
        {"taskbar and an anchor", MenuPoint{1024, 768}, true, MenuPoint{300, 175}},
        // No shell: a capture from the Print Screen key, then a right press in the overlay.
        {"no taskbar, an anchor", std::nullopt, true, MenuPoint{300, 175}},
        {"no taskbar, no anchor", std::nullopt, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<PointF> press =
            c.anchor ? std::optional<PointF>(PointF{300.0f, 200.0f}) : std::nullopt;
        EXPECT_EQ(TrayMenuPoint(press, c.taskbarCorner), c.expected);
    }
}

TEST(MenuPlacement, FarAnchorsSaturateInsteadOfOverflowing) {
    // Converting a float outside the range of int is undefined in C++, so the value has to be
    // limited first. The y is the harder case: it is already at the smallest int, and taking 25
    // off must not wrap it round to a large positive number.
    MenuPoint p = PlaceTrayMenu(PointF{1e20f, -1e20f}, 0, 0);
    EXPECT_EQ(p.x, std::numeric_limits<int>::max());
    EXPECT_EQ(p.y, std::numeric_limits<int>::min());
}

TEST(ModeTicks, EachModeTicksOnlyItsOwnItemAndItsSavedTextTicksItAgain) {
    // The menu's mode items as the user sees them: the text each saves, its ticks afterwards in the
    // order (Send to ClipBoard, Send to Printer, Save to Desktop, Save and Copy).
    struct Case {
        CaptureMode mode;
        const wchar_t* saved;
        ModeTicks ticks;
    };
    // Exactly one tick per mode, at the position of its item. Changing one of these texts would
    // make a mode that users have already saved unreadable.
    const Case cases[] = {
        {CaptureMode::Copy, L"copy", {true, false, false, false}},
        {CaptureMode::Print, L"print", {false, true, false, false}},
        {CaptureMode::Jpg, L"jpg", {false, false, true, false}},
        {CaptureMode::Both, L"both", {false, false, false, true}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ModeText(c.mode), c.saved);
        EXPECT_EQ(TicksForMode(c.mode), c.ticks);
        // What the item saves is what the next start-up ticks.
        EXPECT_EQ(TicksForMode(ModeFromText(ModeText(c.mode))), c.ticks);
    }
    // An absent mode must give no ticks at all, not those of a default mode.
    EXPECT_EQ(TicksForMode(std::nullopt), ModeTicks{}) << "no mode, no tick";
}

TEST(ModeTicks, SavedTextsOutsideTheFourTickNothing) {
    // The match is on the whole text and its exact case: a space at either end, a line break or a
    // longer word that begins with a valid one is not a mode.
    const wchar_t* texts[] = {L"JPG",    L"Jpg",    L" jpg",         L"jpg ", L"",
                              L"copy\n", L"prints", L"jpgjpgjpgjpg", L"Both"};
    for (const wchar_t* text : texts) {
        // Printed as a quoted, escaped string, so that the spaces and the line break are visible
        // in a failure.
        SCOPED_TRACE(testing::PrintToString(std::wstring(text)));
        EXPECT_EQ(TicksForMode(ModeFromText(text)), ModeTicks{});
    }
}

TEST(PrintScreenKeyMessage, NamesTheKeyThatIsNotOursAndWhereWindowsKeepsPrintScreen) {
    struct Case {
        PrintScreenKeys ours;
        bool snippingTool;
        std::optional<std::wstring_view> message;
    };
    // snippingTool changes the message only when Print Screen itself is not ours. With {false,
    // true} it selects between kMsgPrintScreenInUse and kMsgPrintScreenSnipping; with {true,
    // false} both values give the same text about Shift.
    const Case cases[] = {
        {{true, true}, false, std::nullopt},
        {{true, true}, true, std::nullopt},
        {{true, false}, false, kMsgShiftPrintScreenInUse},
        {{true, false}, true, kMsgShiftPrintScreenInUse}, // Print Screen is ours: Windows keeps nothing
        {{false, true}, false, kMsgPrintScreenInUse},
        {{false, true}, true, kMsgPrintScreenSnipping},
        {{false, false}, false, kMsgPrintScreenKeysInUse},
        {{false, false}, true, kMsgPrintScreenSnippingShiftInUse},
    };
    // A failure prints the three flags as digits: 010 means Print Screen missing, the last-region
    // key ours, no Snipping Tool.
    for (const Case& c : cases)
        EXPECT_EQ(PrintScreenKeyMessage(c.ours, c.snippingTool), c.message)
            << c.ours.printScreen << c.ours.lastRegion << c.snippingTool;
}

TEST(AutoStartValue, FullPathInQuotesJoinedPlainly) {
    struct Case {
        const wchar_t* folder;
        const wchar_t* exe;
        const wchar_t* data;
    };
    // The function adds the backslash, the .exe and the quotes, so exe is given without its
    // extension. The quotes keep a path with spaces, such as the one under Program Files, together
    // as one program name when Windows runs the command.
    const Case cases[] = {
        {L"C:\\Tools", L"snap", L"\"C:\\Tools\\snap.exe\""},
        {L"C:\\Program Files\\Tarnwick", L"tarnwick", L"\"C:\\Program Files\\Tarnwick\\tarnwick.exe\""},
        // A drive's root already ends in a backslash: the plain join doubles it, which Windows
        // reads as the same path.
        {L"D:\\", L"tarnwick", L"\"D:\\\\tarnwick.exe\""},
        {L"\\\\server\\share", L"t w", L"\"\\\\server\\share\\t w.exe\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AutoStartData(c.folder, c.exe), c.data);
    // C:\Tools\snap.exe is 17 characters; the quotes make 19 (the registry stores 20 with the zero).
    EXPECT_EQ(AutoStartData(L"C:\\Tools", L"snap").size(), 19u);
}

} // namespace
} // namespace tarnwick
