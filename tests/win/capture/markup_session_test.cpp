// The markup session driven as the overlay drives it: the pointer, the keys and the characters of
// one band, with the repaints it asks for recorded and the styles stored on a scratch key.
#include "capture/markup_session.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "core/output_options.h"
#include "core/stored_settings.h"
#include "imaging/dib_section.h"
#include "platform/handles.h"
#include "services/settings_store.h"
#include "services/user_settings.h"

namespace tarnwick {

// Both printers stand outside the unnamed namespace so that gtest can find them by
// argument-dependent lookup; static keeps them private to this test. A rectangle prints half-open,
// the band as "[200, 150 - 600, 450)".
static std::ostream& operator<<(std::ostream& os, const PixelRect& r) {
    return os << "[" << r.left << ", " << r.top << " - " << r.right << ", " << r.bottom << ")";
}
static std::ostream& operator<<(std::ostream& os, const PixelPoint& p) {
    return os << "(" << p.x << ", " << p.y << ")";
}

namespace {

using Outcome = MarkupSession::Outcome;

// A registry key of this test process's own, gone before and after.
struct ScratchSettings {
    // Deletes first as well, because a run that crashed could have left a key under a process id
    // that is now used again. The path is a member, so it is set before this body runs.
    ScratchSettings() { ::RegDeleteTreeW(HKEY_CURRENT_USER, path.c_str()); }
    ~ScratchSettings() { ::RegDeleteTreeW(HKEY_CURRENT_USER, path.c_str()); }
    // A copy would delete the key in its destructor while the first object still uses it, so
    // copying is forbidden.
    ScratchSettings(const ScratchSettings&) = delete;
    ScratchSettings& operator=(const ScratchSettings&) = delete;
    // The process id keeps test processes running at the same time off each other's key.
    const std::wstring path = L"Software\\tarnwick-markup-test-" + std::to_wstring(::GetCurrentProcessId());
};

constexpr PixelRect kWindow{0, 0, 1024, 768};
// The band, in client pixels; marks are kept in band pixels, from its top-left pixel.
constexpr PixelRect kBand{200, 150, 600, 450};
// Added to band pixels to get client pixels, which is what the session's pointer calls take.
constexpr PixelPoint kOrigin{kBand.left, kBand.top};

// Rectangle within rectangle, where shared edges count as inside since both use the same exclusive
// right and bottom.
bool Inside(const PixelRect& outer, const PixelRect& inner) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// Turns band pixels into client pixels: OnBand(50, 50) is (250, 200). Nothing is clipped.
PixelPoint OnBand(int x, int y) {
    return {kOrigin.x + x, kOrigin.y + y};
}

class Markup : public ::testing::Test {
  protected:
    void Begin(unsigned dpi = 96) {
        repaints.clear();
        session.Begin(kBand, kWindow, {kWindow, dpi}, OnBand(50, 50),
                      [this](std::span<const PixelRect> rects) {
                          repaints.insert(repaints.end(), rects.begin(), rects.end());
                      });
    }
    void TearDown() override { session.End(); }

    // The last argument, false here, marks a key held down and repeating; tests of held keys call
    // KeyDown themselves.
    Outcome Key(WPARAM key, bool shift = false, bool ctrl = false) {
        return session.KeyDown(key, shift, ctrl, false);
    }
    // Press, one move to the halfway point, one to the end, release. A failed ASSERT leaves only
    // this helper, and the calling test goes on.
    void Drag(PixelPoint from, PixelPoint to) {
        ASSERT_EQ(session.LeftDown(from), Outcome::Stay);
        ASSERT_EQ(session.PointerMoved({(from.x + to.x) / 2, (from.y + to.y) / 2}, true), Outcome::Stay);
        ASSERT_EQ(session.PointerMoved(to, true), Outcome::Stay);
        ASSERT_EQ(session.LeftUp(to), Outcome::Stay);
    }
    // Sends one UTF-16 unit per call, so a character beyond the basic plane arrives as two.
    void Type(const std::wstring& units) {
        for (const wchar_t u : units)
            ASSERT_EQ(session.Character(u), Outcome::Stay);
    }

    // The order of these members matters. The store takes the scratch path, the settings take the
    // store and the session takes the settings and options. Destruction runs backwards, so the key
    // is deleted after everything that uses it is gone.
    ScratchSettings scratch;
    RegistrySettingsStore store{scratch.path};
    UserSettings settings{store, L"Tarnwick"};
    OutputOptions options;
    MarkupSession session{settings, options};
    std::vector<PixelRect> repaints;
};

TEST_F(Markup, OpensAtACtrlReleaseOrAtEveryReleaseWithTheTick) {
    EXPECT_FALSE(session.WantedAtRelease(false));
    EXPECT_TRUE(session.WantedAtRelease(true));
    // Set after the session was built and seen by it at once, so the session must read the
    // fixture's options and not a copy taken at construction.
    options.markUp = true;
    EXPECT_TRUE(session.WantedAtRelease(false));
}

TEST_F(Markup, DimsTheWholeWindowOnceThenRepaintsOnlyWhatAMarkTouches) {
    Begin();
    ASSERT_EQ(repaints.size(), 1u);
    EXPECT_EQ(repaints[0], kWindow) << "the dimming, painted once";
    EXPECT_TRUE(session.IsActive());
    EXPECT_TRUE(Inside(kWindow, session.Toolbar().box));
    // The band ends at 450 in a window 768 high, which leaves 318 pixels for the toolbar.
    EXPECT_GE(session.Toolbar().box.top, kBand.bottom) << "below the band, where there is room";

    repaints.clear();
    Key('L');
    EXPECT_EQ(repaints, std::vector<PixelRect>{session.Toolbar().box}) << "another tool: the toolbar alone";
    repaints.clear();
    // The drag covers 30 by 10 pixels. Its halfway move leaves no point in the line, which keeps
    // just its start and end.
    Drag(OnBand(10, 10), OnBand(40, 20));
    ASSERT_EQ(session.Document().Count(), 1u);
    const Mark& line = session.Document().At(0);
    EXPECT_EQ(line.tool, MarkTool::Line);
    EXPECT_EQ(line.points, (std::vector<PixelPoint>{{10, 10}, {40, 20}})) << "in band pixels";
    ASSERT_FALSE(repaints.empty());
    for (const PixelRect& r : repaints) {
        EXPECT_TRUE(Inside(kBand, r)) << r << ": marks are drawn on the band only";
        // The limit of 4800 pixels holds for each rectangle by itself, not for their sum. It
        // leaves room for the line's width but not for repainting the band.
        EXPECT_LT(r.Width() * r.Height(), 80 * 60) << r << ": more than the line could touch";
    }
}

// One key or character and what it leaves: the tool, the tool's colour and size, the outcome.
struct KeyCase {
    // The action is a std::function because cases send keys, characters or wheel turns. The size
    // is given as a direction only, so a case needn't know how large one step is.
    const char* name;
    std::function<Outcome(MarkupSession&)> press;
    MarkTool tool;
    std::size_t color; // of `tool`
    int sizeChange;    // of `tool`, against its default
    Outcome outcome;
};

class MarkupKeys : public Markup, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(MarkupKeys, DoWhatTheyNameAndNothingElse) {
    const KeyCase& c = GetParam();
    Begin();
    // Taken after Begin, when any stored styles have been read, so the comparison below sees just
    // what the key changed.
    const MarkStyles before = session.Styles();
    repaints.clear();
    EXPECT_EQ(c.press(session), c.outcome);
    EXPECT_EQ(session.Tool(), c.tool);
    EXPECT_EQ(session.Styles().Of(c.tool).colorIndex, c.color);
    // Reduced to -1, 0 or 1 before it is compared, so the size of a step may change without
    // touching the cases.
    const int grown = session.Styles().Of(c.tool).size - StyleRangeOf(c.tool).byDefault.size;
    EXPECT_EQ(grown > 0 ? 1 : grown < 0 ? -1 : 0, c.sizeChange);
    EXPECT_EQ(session.Document().Count(), 0u) << "no key draws a mark by itself";
    // Each case starts on an empty scratch key. A changed style must read back from the store
    // equal to the session's, and an unchanged one must leave no value at all. The branch follows
    // what really changed, so a colour key that picks the colour already in use is covered too.
    if (session.Styles() != before)
        EXPECT_EQ(MarkStyles::Parse(settings.Get(kMarkStylesSetting)), session.Styles())
            << "a changed style is stored at once";
    else
        EXPECT_TRUE(settings.Get(kMarkStylesSetting).empty())
            << "nothing stored for a key that changes nothing";
}

// A tool key must change nothing but the tool, so the expected colour is that tool's own default
// and the size change is 0.
KeyCase ToolKey(WPARAM key, MarkTool tool) {
    return {"",   [key](MarkupSession& s) { return s.KeyDown(key, false, false, false); },
            tool, StyleRangeOf(tool).byDefault.colorIndex,
            0,    Outcome::Stay};
}

std::vector<KeyCase> KeyCases() {
    const auto key = [](WPARAM k, bool shift = false, bool ctrl = false) {
        // Captures by value because the returned function runs long after this call's parameters
        // are gone.
        return [=](MarkupSession& s) { return s.KeyDown(k, shift, ctrl, false); };
    };
    const auto character = [](wchar_t u) { return [=](MarkupSession& s) { return s.Character(u); }; };
    // Cases that don't choose a tool expect the rectangle, the tool a new session begins with.
    const MarkTool r = MarkTool::Rectangle;
    // The rectangle's default colour index, looked up so that the cases follow a change of the
    // default.
    const std::size_t red = StyleRangeOf(r).byDefault.colorIndex;
    // Colour keys count from 1 and indices from 0, so '5' gives index 4 and '8' gives 7, while '9'
    // and '0' have no meaning. Sizes are changed by the typed characters ']' and '[' or by the
    // wheel. The last cases must leave tool, style and document alone.
    std::vector<KeyCase> cases = {
        ToolKey('R', MarkTool::Rectangle),
        ToolKey('E', MarkTool::Ellipse),
        ToolKey('A', MarkTool::Arrow),
        ToolKey('L', MarkTool::Line),
        ToolKey('P', MarkTool::Pen),
        ToolKey('M', MarkTool::Marker),
        ToolKey('T', MarkTool::Text),
        ToolKey('N', MarkTool::Step),
        ToolKey('X', MarkTool::Redact),
        ToolKey('B', MarkTool::Mosaic),
        {"Colour1", key('1'), r, 0, 0, Outcome::Stay},
        {"Colour5", key('5'), r, 4, 0, Outcome::Stay},
        {"Colour8", key('8'), r, 7, 0, Outcome::Stay},
        {"Larger", character(L']'), r, red, 1, Outcome::Stay},
        {"Smaller", character(L'['), r, red, -1, Outcome::Stay},
        {"WheelAway", [](MarkupSession& s) { return s.Wheel(2); }, r, red, 1, Outcome::Stay},
        {"WheelBack", [](MarkupSession& s) { return s.Wheel(-1); }, r, red, -1, Outcome::Stay},
        {"EnterDelivers", key(VK_RETURN), r, red, 0, Outcome::Deliver},
        {"EscCancels", key(VK_ESCAPE), r, red, 0, Outcome::Cancel},
        {"HeldEnterOnlyOnce", [](MarkupSession& s) { return s.KeyDown(VK_RETURN, false, false, true); }, r,
         red, 0, Outcome::Stay},
        // Keys with no meaning in markup.
        {"Q", key('Q'), r, red, 0, Outcome::Stay},
        {"Nine", key('9'), r, red, 0, Outcome::Stay},
        {"Zero", key('0'), r, red, 0, Outcome::Stay},
        {"F5", key(VK_F5), r, red, 0, Outcome::Stay},
        {"Delete", key(VK_DELETE), r, red, 0, Outcome::Stay},
        {"CtrlR", key('R', false, true), r, red, 0, Outcome::Stay},
        {"CtrlEnter", key(VK_RETURN, false, true), r, red, 0, Outcome::Stay},
        {"TypedLetterOutsideAText", character(L'x'), r, red, 0, Outcome::Stay},
    };
    for (KeyCase& c : cases)
        if (!*c.name)
            c.name = "Tool";
    return cases;
}

// The index is added because gtest needs unique names and the tool cases share one: Colour1, the
// eleventh case, becomes "Colour110".
INSTANTIATE_TEST_SUITE_P(Cases, MarkupKeys, ::testing::ValuesIn(KeyCases()), [](const auto& info) {
    return std::string(info.param.name) + std::to_string(info.index);
});

TEST_F(Markup, UndoAndRedoKeepTheUndoneUntilANewMark) {
    Begin();
    Key('R');
    Drag(OnBand(10, 10), OnBand(60, 60));
    Drag(OnBand(80, 10), OnBand(120, 60));
    ASSERT_EQ(session.Document().Count(), 2u);
    // Goes one step further back than there are marks, as an undo with nothing left must do no
    // harm.
    Key('Z', false, true);
    EXPECT_EQ(session.Document().Count(), 1u);
    Key('Z', false, true);
    EXPECT_EQ(session.Document().Count(), 0u);
    Key('Z', false, true);
    EXPECT_EQ(session.Document().Count(), 0u) << "nothing left to undo";
    Key('Y', false, true);
    EXPECT_EQ(session.Document().Count(), 1u) << "Ctrl+Y redoes";
    Key('Z', true, true);
    EXPECT_EQ(session.Document().Count(), 2u) << "Ctrl+Shift+Z redoes";
    // The second mark returns to its own place, so redo restores the order as well as the count.
    EXPECT_EQ(session.Document().At(1).points[0], (PixelPoint{80, 10}));
    Key('Z', false, true);
    // One mark is left and one undone here. The new mark makes two and empties the redo list, so
    // the Ctrl+Y after it must not bring a third.
    Drag(OnBand(200, 100), OnBand(220, 140));
    Key('Y', false, true);
    ASSERT_EQ(session.Document().Count(), 2u) << "the new mark dropped what was undone";
    EXPECT_EQ(session.Document().At(1).points[0], (PixelPoint{200, 100}));
    Key('Z', false);
    EXPECT_EQ(session.Document().Count(), 2u) << "Z without Ctrl is no tool and undoes nothing";
}

TEST_F(Markup, StepsCountOnAndUndoTakesTheNumberBack) {
    Begin();
    Key('N');
    // A step is placed by the press alone; no move or release is needed.
    for (const int x : {20, 60, 100})
        ASSERT_EQ(session.LeftDown(OnBand(x, 30)), Outcome::Stay);
    ASSERT_EQ(session.Document().Count(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(session.Document().At(static_cast<std::size_t>(i)).step, i + 1);
    // Undo leaves the steps 1 and 2, so the next one placed is numbered from what is in the
    // document, not from a counter that only grows.
    Key('Z', false, true);
    session.LeftDown(OnBand(140, 30));
    EXPECT_EQ(session.Document().At(2).step, 3) << "the undone 3 is given again";
    EXPECT_EQ(session.Document().At(2).points[0], (PixelPoint{140, 30}));
}

TEST_F(Markup, TextTakesCharactersAndPairsBackspaceAndNewLinesAndEndsByEnterOrAClick) {
    Begin();
    Key('T');
    session.LeftDown(OnBand(30, 40));
    ASSERT_TRUE(session.Typing());
    // Typed keys are characters now: T, R and 1 neither choose a tool nor a colour.
    EXPECT_EQ(Key('R'), Outcome::Stay);
    Type(L"Ab1R");
    // Takes the R off again and leaves "Ab1". Enter with Shift then starts a new line instead of
    // ending the text.
    Key(VK_BACK);
    Key(VK_RETURN, true);
    // The x after the pair gives the next Backspace a single unit to remove. Not being a hex
    // digit, it also ends the escape before it.
    Type(L"\xD83D\xDE00x"); // a face beyond the basic plane, as its surrogate pair
    Key(VK_BACK);
    EXPECT_EQ(session.Tool(), MarkTool::Text);
    EXPECT_EQ(session.Styles().Of(MarkTool::Text).colorIndex,
              StyleRangeOf(MarkTool::Text).byDefault.colorIndex);
    ASSERT_NE(session.InProgress(), nullptr);
    EXPECT_EQ(session.InProgress()->text, L"Ab1\n\xD83D\xDE00");
    // Both units must go together; half a surrogate pair left behind would be broken text.
    Key(VK_BACK);
    EXPECT_EQ(session.InProgress()->text, L"Ab1\n") << "the pair goes as one character";
    EXPECT_EQ(Key(VK_RETURN), Outcome::Stay) << "Enter ends the text, it does not deliver";
    ASSERT_EQ(session.Document().Count(), 1u);
    EXPECT_EQ(session.Document().At(0).points[0], (PixelPoint{30, 40}));
    EXPECT_FALSE(session.Typing());

    // A click elsewhere ends the next one, and places nothing more.
    session.LeftDown(OnBand(100, 100));
    Type(L"cd");
    // The text tool is still chosen, yet this click just ends the text. Were it also to start a
    // new one, Typing would still be true.
    session.LeftDown(OnBand(200, 200));
    EXPECT_FALSE(session.Typing());
    ASSERT_EQ(session.Document().Count(), 2u);
    EXPECT_EQ(session.Document().At(1).text, L"cd");

    // Esc drops only the text being typed; the capture goes on.
    session.LeftDown(OnBand(150, 150));
    Type(L"gone");
    // Esc works in two stages: the first drops the text and stays, the second finds no text and
    // cancels.
    EXPECT_EQ(Key(VK_ESCAPE), Outcome::Stay);
    EXPECT_FALSE(session.Typing());
    EXPECT_EQ(session.Document().Count(), 2u);
    EXPECT_EQ(Key(VK_ESCAPE), Outcome::Cancel) << "with no text typed, Esc cancels the capture";
}

TEST_F(Markup, TheKeyboardAloneDrawsAShapeAndPlacesTextAndSteps) {
    Begin();
    Key('A');
    // Moves the pointer with no button held, which sets the place where Space will begin the
    // arrow.
    session.PointerMoved(OnBand(20, 20), false);
    Key(VK_SPACE);
    ASSERT_NE(session.InProgress(), nullptr);
    // The arrow keys move the pointer (the overlay's part); the shape follows without a button.
    session.PointerMoved(OnBand(21, 20), false);
    session.PointerMoved(OnBand(31, 30), false);
    session.PointerMoved(OnBand(91, 30), false);
    // The held flag is true here. If a repeat counted as a new press, it would finish the arrow
    // while the key was still down.
    EXPECT_EQ(session.KeyDown(VK_SPACE, false, false, true), Outcome::Stay) << "a held Space repeats nothing";
    // The second real press ends the shape at the pointer's last place, (91,30). The moves between
    // leave no points, as an arrow keeps its two ends.
    Key(VK_SPACE);
    ASSERT_EQ(session.Document().Count(), 1u);
    EXPECT_EQ(session.Document().At(0).points, (std::vector<PixelPoint>{{20, 20}, {91, 30}}));

    Key('N');
    // A step needs one press only, so these two place steps at (91,30) and (60,60).
    Key(VK_SPACE);
    session.PointerMoved(OnBand(60, 60), false);
    Key(VK_SPACE);
    ASSERT_EQ(session.Document().Count(), 3u);
    // The third mark bears the number 2, because steps count steps and not all marks.
    EXPECT_EQ(session.Document().At(2).step, 2);
    EXPECT_EQ(session.Document().At(2).points[0], (PixelPoint{60, 60}));

    Key('T');
    Key(VK_SPACE);
    ASSERT_TRUE(session.Typing());
    // The space comes as a character. The key press for Space would start or end a shape, so while
    // typing it must leave the text alone.
    Type(L"Hi ");
    EXPECT_EQ(session.InProgress()->text, L"Hi ") << "Space types a space in a text";
    Key(VK_RETURN);
    EXPECT_EQ(session.Document().At(3).points[0], (PixelPoint{60, 60}));

    // A plain move with no shape begun and no button held draws nothing.
    Key('R');
    // The pointer's move with no button stretches a shape only when Space has begun one.
    session.PointerMoved(OnBand(100, 100), false);
    EXPECT_EQ(session.InProgress(), nullptr);
    EXPECT_EQ(session.Document().Count(), 4u);
}

TEST_F(Markup, TheToolbarsButtonsChooseToolAndColourAndDrawNothing) {
    Begin();
    const MarkupToolbar& bar = session.Toolbar();
    const auto centre = [](const ToolbarButton& b) {
        return PixelPoint{(b.box.left + b.box.right) / 2, (b.box.top + b.box.bottom) / 2};
    };
    // The tool buttons come first, in the order of the tools, so index 2 is the arrow.
    session.LeftDown(centre(bar.buttons[2]));
    session.LeftUp(centre(bar.buttons[2]));
    EXPECT_EQ(session.Tool(), MarkTool::Arrow);
    // The colour buttons follow the kMarkToolCount tool buttons, so adding 3 gives colour index 3.
    // The press is enough to choose it, and it goes to the arrow, the tool now in use.
    session.LeftDown(centre(bar.buttons[kMarkToolCount + 3]));
    EXPECT_EQ(session.Styles().Of(MarkTool::Arrow).colorIndex, 3u);
    EXPECT_EQ(session.Document().Count(), 0u);
    EXPECT_EQ(session.InProgress(), nullptr);
}

TEST_F(Markup, EachToolKeepsItsOwnStyleInTheNextSessionAndNonsenseReadsAsTheDefaults) {
    Begin();
    Key('A');
    Key('5');
    session.Character(L']');
    Key('X');
    Key('8');
    const MarkStyles chosen = session.Styles();
    session.End();

    MarkupSession next(settings, options);
    next.Begin(kBand, kWindow, {kWindow, 96}, OnBand(0, 0), [](std::span<const PixelRect>) {});
    EXPECT_EQ(next.Styles(), chosen);
    EXPECT_EQ(next.Styles().Of(MarkTool::Arrow).colorIndex, 4u);
    EXPECT_EQ(next.Styles().Of(MarkTool::Redact).colorIndex, 7u);
    EXPECT_EQ(next.Styles().Of(MarkTool::Line), StyleRangeOf(MarkTool::Line).byDefault) << "untouched";
    next.End();

    settings.Set(kMarkStylesSetting, L"A=9,999;;garbage\x1F");
    next.Begin(kBand, kWindow, {kWindow, 96}, OnBand(0, 0), [](std::span<const PixelRect>) {});
    EXPECT_EQ(next.Styles(), MarkStyles{});
    next.End();
}

TEST_F(Markup, MarksTakeTheSizeOfTheBandsMonitorsDpi) {
    Begin(192);
    Key('L');
    Drag(OnBand(10, 10), OnBand(50, 10));
    ASSERT_EQ(session.Document().Count(), 1u);
    // The mark holds the size already scaled, while the style keeps the unscaled one. The expected
    // value goes through MarkSizeAtDpi, so it follows the tool's default.
    EXPECT_EQ(session.Document().At(0).size, MarkSizeAtDpi(StyleRangeOf(MarkTool::Line).byDefault.size, 192));
    EXPECT_EQ(session.Toolbar().metrics, ToolbarAtDpi(192));
}

TEST_F(Markup, TheFlattenedPictureHoldsARedactionExactlyAndNothingOutsideItChanges) {
    Begin();
    Key('X');
    Drag(OnBand(40, 30), OnBand(90, 70));
    DibSection picture;
    // The picture must have the band's size, 400 by 300, because marks are kept in band pixels and
    // its (0,0) is the band's top-left corner.
    ASSERT_TRUE(picture.Create(kBand.Width(), kBand.Height()));
    const int stride = picture.BytesPerScanLine();
    // A pattern whose every pixel differs from its neighbours (bottom-up rows).
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x)
            for (int c = 0; c < 3; ++c)
                picture.Bits()[(picture.Height() - 1 - y) * stride + x * 3 + c] =
                    static_cast<std::uint8_t>(x * 7 + y * 3 + c * 50 + 1);
    // Draws the session's own document, here the single redaction dragged above.
    ASSERT_TRUE(session.Flatten(picture));
    // The expected colour is looked up from the tool's default style, which the fresh scratch key
    // leaves in force.
    const MarkColor black = kMarkPalette[StyleRangeOf(MarkTool::Redact).byDefault.colorIndex];
    int wrong = 0;
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x) {
            const std::uint8_t* p = picture.Bits() + (picture.Height() - 1 - y) * stride + x * 3;
            // The drag from (40,30) to (90,70) covers 50 by 40 pixels, with column 90 and row 70
            // already outside.
            const bool inBox = x >= 40 && x < 90 && y >= 30 && y < 70;
            if (inBox)
                wrong += p[0] != black.blue || p[1] != black.green || p[2] != black.red;
            else
                for (int c = 0; c < 3; ++c)
                    wrong += p[c] != static_cast<std::uint8_t>(x * 7 + y * 3 + c * 50 + 1);
        }
    // A wrong pixel in the box counts once and one outside it once per changed channel, so zero
    // means an exact match everywhere.
    EXPECT_EQ(wrong, 0);
}

// The band's pixels as a DC shows them, read back into a 24-bit section of their own.
std::vector<std::uint8_t> BandPixels(HDC from) {
    DibSection copy;
    if (!copy.Create(kBand.Width(), kBand.Height()) ||
        !::BitBlt(copy.MemDC(), 0, 0, kBand.Width(), kBand.Height(), from, kBand.left, kBand.top, SRCCOPY))
        return {};
    ::GdiFlush();
    return std::vector<std::uint8_t>(
        copy.Bits(), copy.Bits() + static_cast<std::size_t>(copy.BytesPerScanLine()) * kBand.Height());
}

TEST_F(Markup, GivenItsWindowADragPaintsItsChangeThereAtOnceAsAPaintWould) {
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSW wc{};
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hInstance = instance;
    wc.lpszClassName = L"TarnwickMarkupSessionTest";
    ::RegisterClassW(&wc);
    HWND window =
        ::CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, wc.lpszClassName, L"", WS_POPUP | WS_VISIBLE, 0,
                          0, kWindow.Width(), kWindow.Height(), nullptr, nullptr, instance, nullptr);
    ASSERT_NE(window, nullptr);
    DibSection snapshot;
    ASSERT_TRUE(snapshot.Create(kWindow.Width(), kWindow.Height()));
    for (int y = 0; y < kWindow.Height(); ++y)
        for (int x = 0; x < kWindow.Width(); ++x)
            for (int c = 0; c < 3; ++c)
                snapshot.Bits()[y * snapshot.BytesPerScanLine() + x * 3 + c] =
                    static_cast<std::uint8_t>(x * 5 + y * 3 + c * 70);
    session.Begin(
        kBand, kWindow, {kWindow, 96}, OnBand(50, 50),
        [this](std::span<const PixelRect> rects) {
            repaints.insert(repaints.end(), rects.begin(), rects.end());
        },
        snapshot.MemDC(), window);
    {
        // The window as its first paint leaves it.
        WindowDC dc(window);
        session.Paint(dc.get(), snapshot.MemDC(), std::vector<PixelRect>{kWindow});
    }
    ::ValidateRect(window, nullptr);
    Key('L');
    ASSERT_EQ(session.LeftDown(OnBand(10, 280)), Outcome::Stay);
    ASSERT_EQ(session.PointerMoved(OnBand(200, 100), true), Outcome::Stay);
    repaints.clear();
    ASSERT_EQ(session.PointerMoved(OnBand(390, 20), true), Outcome::Stay);
    EXPECT_TRUE(repaints.empty()) << "the drag's change asked of the window system";
    RECT left{};
    EXPECT_FALSE(::GetUpdateRect(window, &left, FALSE)) << "something of the window left to paint";

    // What a paint of the whole window shows now, into a picture of the test's own.
    DibSection painted;
    ASSERT_TRUE(painted.Create(kWindow.Width(), kWindow.Height()));
    session.Paint(painted.MemDC(), snapshot.MemDC(), std::vector<PixelRect>{kWindow});
    std::vector<std::uint8_t> shown;
    {
        WindowDC dc(window);
        shown = BandPixels(dc.get());
    }
    const std::vector<std::uint8_t> want = BandPixels(painted.MemDC());
    ASSERT_FALSE(want.empty());
    ASSERT_EQ(shown.size(), want.size());
    long differing = 0;
    for (std::size_t i = 0; i < want.size(); ++i)
        differing += shown[i] != want[i];
    EXPECT_EQ(differing, 0) << "bytes of the band the window shows otherwise than a paint would";
    ASSERT_EQ(session.LeftUp(OnBand(390, 20)), Outcome::Stay);
    session.End();
    ::DestroyWindow(window);
}

} // namespace
} // namespace tarnwick
