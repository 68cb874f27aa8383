/*
 * Checks the model behind the marks drawn on a picture: tool keys and colours, sizes per DPI,
 * styles stored as text, undo and redo, and the editing of one mark. StartMark makes a mark from a
 * tool, a style, a DPI and a point, and DragMarkTo or the text functions then change it in place.
 * MarkupDocument::Add decides whether to keep the finished mark and numbers the steps. Each test
 * builds its own marks and documents, so no state passes between tests.
 */
#include "core/markup.h"

#include <gtest/gtest.h>

#include <string>

namespace tarnwick {
namespace {

Mark Shape(MarkTool tool, PixelPoint from, PixelPoint to, int size = 3) {
    Mark mark = StartMark(tool, {0, size}, 96, from);
    DragMarkTo(mark, to);
    return mark;
}

Mark Step(PixelPoint at) {
    return StartMark(MarkTool::Step, StyleRangeOf(MarkTool::Step).byDefault, 96, at);
}

TEST(MarkToolTest, EveryToolHasItsKeyInEitherCaseAndNoOtherCharacterIsATool) {
    // The order must be that of kMarkTools, since both are read with the same index. The size
    // check comes first so that the index stays inside the string.
    const std::wstring letters = L"REALPMTNXB";
    ASSERT_EQ(letters.size(), kMarkToolCount);
    for (std::size_t i = 0; i < kMarkToolCount; ++i) {
        EXPECT_EQ(ToolLetter(kMarkTools[i]), letters[i]);
        EXPECT_EQ(ToolForLetter(letters[i]), kMarkTools[i]);
        EXPECT_EQ(ToolForLetter(static_cast<wchar_t>(letters[i] - L'A' + L'a')), kMarkTools[i]);
    }
    // The sixteen capitals that are no tool's key, then some digits and signs, and two letters
    // beyond ASCII. The last, U+0410, looks like a Latin A, which is a tool's key, but must not
    // count as one.
    for (wchar_t other : std::wstring(L"CDFGHIJKOQSUVWYZ19 [];\x00C9\x0410"))
        EXPECT_FALSE(ToolForLetter(other).has_value()) << static_cast<int>(other);
}

TEST(MarkToolTest, PaletteKeysAreOneToEightRedFirst) {
    EXPECT_EQ(PaletteIndexForKey(L'1'), 0u);
    EXPECT_EQ(PaletteIndexForKey(L'8'), 7u);
    for (wchar_t other : std::wstring(L"09a "))
        EXPECT_FALSE(PaletteIndexForKey(other).has_value());
    const MarkColor red = kMarkPalette[0];
    EXPECT_GT(red.red, 200);
    EXPECT_LT(red.green, 60);
    EXPECT_LT(red.blue, 60);
    // The redaction box is black unless chosen otherwise.
    EXPECT_EQ(MarkStyles().Of(MarkTool::Redact).Color(), (MarkColor{0, 0, 0}));
}

TEST(MarkSizeTest, SizesScaleWithTheMonitorsDpiAndStayInTheToolsRange) {
    struct Case {
        int size;
        unsigned dpi;
        int pixels;
    };
    // Halves round up: 3 at 144 DPI is 4.5 and gives 5, 18 at 120 DPI is 22.5 and gives 23. A size
    // of 1 at 24 DPI comes to 0.25, which would round to nothing, so the result is held at one
    // pixel.
    for (const Case& c : {Case{3, 96, 3}, Case{3, 192, 6}, Case{3, 144, 5}, Case{18, 120, 23}, Case{1, 48, 1},
                          Case{1, 24, 1}})
        EXPECT_EQ(MarkSizeAtDpi(c.size, c.dpi), c.pixels) << c.size << " at " << c.dpi;
    for (MarkTool tool : kMarkTools) {
        const ToolStyleRange& range = StyleRangeOf(tool);
        EXPECT_EQ(NextMarkSize(tool, range.maxSize, +1), range.maxSize);
        EXPECT_EQ(NextMarkSize(tool, range.minSize, -1), range.minSize);
        // A tool whose range is a single size has no step to take. For the others the default must
        // lie strictly between the ends, or one of the two steps could not move.
        if (range.maxSize > range.minSize) {
            EXPECT_GT(NextMarkSize(tool, range.byDefault.size, +1), range.byDefault.size);
            EXPECT_LT(NextMarkSize(tool, range.byDefault.size, -1), range.byDefault.size);
        }
    }
    // The default sizes follow the DPI: twice as large at 200 %.
    const Mark at96 = StartMark(MarkTool::Text, MarkStyles().Of(MarkTool::Text), 96, {0, 0});
    const Mark at192 = StartMark(MarkTool::Text, MarkStyles().Of(MarkTool::Text), 192, {0, 0});
    EXPECT_EQ(at192.size, 2 * at96.size);
}

TEST(MarkStylesTest, StoredTextReadsBackAndNonsenseReadsAsTheDefaults) {
    MarkStyles chosen;
    chosen.Set(MarkTool::Arrow, {4, 9});
    chosen.Set(MarkTool::Marker, {7, 40});
    const std::wstring stored = chosen.Text();
    EXPECT_EQ(MarkStyles::Parse(stored), chosen);

    const MarkStyles defaults;
    struct Case {
        const wchar_t* text;
        const char* why;
    };
    // The result is compared as a whole, so a bad entry must neither change its own tool nor leak
    // into another. The twenty-digit number is larger than 64 bits can hold, so the reader has to
    // survive overflow as well.
    for (const Case& c :
         {Case{L"", "nothing stored"}, Case{L"garbage", "no entry"},
          Case{L"A=9,3", "colour past the palette"}, Case{L"A=0,3", "colour before it"},
          Case{L"A=1,0", "size below the range"}, Case{L"A=1,999", "size above it"},
          Case{L"A=1,-3", "a sign"}, Case{L"a=1,3x", "trailing text"}, Case{L"A= 1,3", "a space"},
          Case{L"Q=1,3", "no such tool"}, Case{L"A=1;3", "no comma"}, Case{L";;;=,", "separators"},
          Case{L"A=99999999999999999999,3", "a huge number"}}) {
        EXPECT_EQ(MarkStyles::Parse(c.text), defaults) << c.why;
    }
    // One bad entry costs only its own tool its style.
    const MarkStyles mixed = MarkStyles::Parse(L"R=2,5;E=zz;A=3,7;L=1,500");
    // Stored colours count from one and indices from zero, so the 2 reads as index 1. The
    // unreadable E entry and the oversized L entry leave their tools at the defaults, and the
    // entries around them still count.
    EXPECT_EQ(mixed.Of(MarkTool::Rectangle), (MarkStyle{1, 5}));
    EXPECT_EQ(mixed.Of(MarkTool::Ellipse), defaults.Of(MarkTool::Ellipse));
    EXPECT_EQ(mixed.Of(MarkTool::Arrow), (MarkStyle{2, 7}));
    EXPECT_EQ(mixed.Of(MarkTool::Line), defaults.Of(MarkTool::Line));
    // A tool named twice keeps the first.
    EXPECT_EQ(MarkStyles::Parse(L"R=2,5;R=3,6").Of(MarkTool::Rectangle), (MarkStyle{1, 5}));
    // Set keeps a style in range, whatever it is given.
    MarkStyles set;
    // Set treats the two values differently: colour 42 is outside the palette and falls back to
    // the tool's default, while size 1000 is cut to the largest. Parse gives up the whole entry
    // for an oversized value, as A=1,999 above shows.
    set.Set(MarkTool::Pen, {42, 1000});
    EXPECT_EQ(set.Of(MarkTool::Pen), (MarkStyle{StyleRangeOf(MarkTool::Pen).byDefault.colorIndex,
                                                StyleRangeOf(MarkTool::Pen).maxSize}));
}

TEST(MarkupDocumentTest, UndoAndRedoWalkTheMarksAndANewMarkDropsWhatWasUndone) {
    MarkupDocument document(100, 100);
    const Mark a = Shape(MarkTool::Line, {1, 1}, {50, 50});
    const Mark b = Shape(MarkTool::Rectangle, {10, 10}, {20, 20});
    const Mark c = Shape(MarkTool::Arrow, {5, 90}, {90, 5});
    ASSERT_TRUE(document.Add(a));
    ASSERT_TRUE(document.Add(b));
    ASSERT_TRUE(document.Add(c));
    EXPECT_EQ(document.Count(), 3u);

    // Undo returns the mark it takes off, or null when none is left. The document keeps that mark
    // for Redo but leaves it out of Count.
    const Mark* undone = document.Undo();
    ASSERT_NE(undone, nullptr);
    EXPECT_EQ(*undone, c);
    EXPECT_EQ(document.Count(), 2u);
    EXPECT_TRUE(document.CanRedo());
    const Mark* redone = document.Redo();
    ASSERT_NE(redone, nullptr);
    EXPECT_EQ(*redone, c);
    EXPECT_EQ(document.Count(), 3u);
    EXPECT_EQ(document.Redo(), nullptr);

    // Undo kept until a new mark is made.
    document.Undo();
    document.Undo();
    EXPECT_EQ(document.Count(), 1u);
    const Mark d = Shape(MarkTool::Ellipse, {30, 30}, {60, 70});
    ASSERT_TRUE(document.Add(d));
    EXPECT_FALSE(document.CanRedo());
    ASSERT_EQ(document.Count(), 2u);
    EXPECT_EQ(document.At(0), a);
    EXPECT_EQ(document.At(1), d);

    document.Undo();
    document.Undo();
    EXPECT_EQ(document.Undo(), nullptr);
    EXPECT_EQ(document.Count(), 0u);
    EXPECT_EQ(document.begin(), document.end());
}

TEST(MarkupDocumentTest, StepsAreNumberedInOrderAndUndoTakesTheNumberBack) {
    MarkupDocument document(100, 100);
    EXPECT_EQ(document.NextStepNumber(), 1);
    document.Add(Step({10, 10}));
    document.Add(Shape(MarkTool::Line, {0, 0}, {5, 5}));
    document.Add(Step({20, 20}));
    document.Add(Step({30, 30}));
    // The line at index 1 takes no number, so the step at index 2 is the second.
    EXPECT_EQ(document.At(0).step, 1);
    EXPECT_EQ(document.At(2).step, 2);
    EXPECT_EQ(document.At(3).step, 3);

    document.Undo();
    EXPECT_EQ(document.NextStepNumber(), 3);
    document.Redo();
    EXPECT_EQ(document.At(3).step, 3);
    document.Undo();
    document.Undo();
    document.Undo();
    EXPECT_EQ(document.NextStepNumber(), 2);
    Mark placed = Step({40, 40});
    // A number set by the caller is overwritten: Add assigns 2, the next one free.
    placed.step = 77;
    ASSERT_TRUE(document.Add(placed));
    EXPECT_EQ(document.At(1).step, 2);
}

TEST(MarkupDocumentTest, MarksThatShowNothingAreNotKeptAndTheCountIsBounded) {
    MarkupDocument document(100, 100);
    struct Case {
        Mark mark;
        bool kept;
        const char* what;
    };
    Mark blankText = StartMark(MarkTool::Text, {0, 18}, 96, {5, 5});
    TypeIntoText(blankText, L' ');
    NewLineInText(blankText);
    Mark text = blankText;
    TypeIntoText(text, L'A');
    // What counts as visible depends on the tool: a line needs one pixel of length, a box needs
    // both width and height, a pen's single point is a dot, and a text needs something besides
    // spaces and line ends.
    const Case cases[] = {
        {Shape(MarkTool::Line, {5, 5}, {5, 5}), false, "a line of no length"},
        {Shape(MarkTool::Line, {5, 5}, {5, 6}), true, "a line one pixel long"},
        {Shape(MarkTool::Rectangle, {5, 5}, {40, 5}), false, "a box of no height"},
        {Shape(MarkTool::Redact, {5, 5}, {5, 40}), false, "a redaction of no width"},
        {Shape(MarkTool::Mosaic, {5, 5}, {6, 6}), true, "a one-pixel mosaic"},
        {StartMark(MarkTool::Pen, {0, 3}, 96, {7, 7}), true, "a pen's dot"},
        {blankText, false, "a text of spaces and line ends"},
        {text, true, "a text with a letter"},
        {Step({1, 1}), true, "a step"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(document.Add(c.mark), c.kept) << c.what;

    MarkupDocument full(10, 10);
    for (std::size_t i = 0; i < kMaxMarks; ++i)
        ASSERT_TRUE(full.Add(Step({1, 1})));
    EXPECT_FALSE(full.Add(Step({1, 1})));
    EXPECT_EQ(full.Count(), kMaxMarks);
}

TEST(MarkEditingTest, AStrokeKeepsItsEndsAndStaysBoundedHoweverLong) {
    Mark pen = StartMark(MarkTool::Pen, {0, 3}, 96, {0, 0});
    EXPECT_FALSE(DragMarkTo(pen, {0, 0})) << "the same point again";
    // The points run in rows 3000 wide, so each differs from the one before and none is dropped as
    // a repeat. The last, for 50000, is (2000, 16). Thinning the stroke must keep that end and
    // more than half the points allowed.
    for (int i = 1; i <= 50000; ++i)
        DragMarkTo(pen, {i % 3000, i / 3000});
    EXPECT_LE(pen.points.size(), kMaxStrokePoints);
    EXPECT_GT(pen.points.size(), kMaxStrokePoints / 2);
    EXPECT_EQ(pen.points.front(), (PixelPoint{0, 0}));
    EXPECT_EQ(pen.points.back(), (PixelPoint{50000 % 3000, 50000 / 3000}));
    // Placed marks do not move; a dragged shape moves its end only.
    Mark step = Step({3, 3});
    EXPECT_FALSE(DragMarkTo(step, {9, 9}));
    Mark box = Shape(MarkTool::Redact, {2, 2}, {8, 8});
    EXPECT_TRUE(DragMarkTo(box, {-5, 100}));
    EXPECT_EQ(box.points, (std::vector<PixelPoint>{{2, 2}, {-5, 100}}));
}

TEST(MarkEditingTest, TypingKeepsSurrogatePairsWholeRefusesControlsAndStopsAtTheLimit) {
    Mark text = StartMark(MarkTool::Text, {0, 18}, 96, {0, 0});
    EXPECT_TRUE(TypeIntoText(text, L'A'));
    EXPECT_FALSE(TypeIntoText(text, L'\b'));
    EXPECT_FALSE(TypeIntoText(text, L'\r'));
    EXPECT_FALSE(TypeIntoText(text, 0x1B));
    EXPECT_FALSE(TypeIntoText(text, static_cast<wchar_t>(0xDE00))) << "a low half alone";
    // The two UTF-16 halves of U+1F600 arrive in separate calls. After the first, the text waits
    // for the low half and refuses a letter or a line end, so no half is left alone in the middle
    // of the text.
    EXPECT_TRUE(TypeIntoText(text, static_cast<wchar_t>(0xD83D)));
    EXPECT_FALSE(NewLineInText(text)) << "a line end inside a pair";
    EXPECT_FALSE(TypeIntoText(text, L'b')) << "a letter inside a pair";
    EXPECT_TRUE(TypeIntoText(text, static_cast<wchar_t>(0xDE00)));
    EXPECT_TRUE(NewLineInText(text));
    EXPECT_TRUE(TypeIntoText(text, 0x00E9));
    EXPECT_EQ(text.text, (std::wstring{L'A', static_cast<wchar_t>(0xD83D), static_cast<wchar_t>(0xDE00),
                                       L'\n', static_cast<wchar_t>(0x00E9)}));

    EXPECT_TRUE(EraseLastCharacter(text));
    EXPECT_TRUE(EraseLastCharacter(text));
    EXPECT_TRUE(EraseLastCharacter(text)) << "the pair goes as one";
    EXPECT_EQ(text.text, L"A");
    EXPECT_TRUE(EraseLastCharacter(text));
    EXPECT_FALSE(EraseLastCharacter(text));

    Mark notText = Shape(MarkTool::Line, {0, 0}, {3, 3});
    EXPECT_FALSE(TypeIntoText(notText, L'a'));

    Mark longText = StartMark(MarkTool::Text, {0, 18}, 96, {0, 0});
    for (std::size_t i = 0; i < kMaxTextUnits + 500; ++i)
        TypeIntoText(longText, static_cast<wchar_t>(L'a' + i % 26));
    EXPECT_EQ(longText.text.size(), kMaxTextUnits);
    // A pair that would not fit whole is refused whole.
    EraseLastCharacter(longText);
    // One unit is free after the erase. The high half alone would fit but its partner would not,
    // so the refusal has to come at the first half; a plain letter still goes in.
    EXPECT_FALSE(TypeIntoText(longText, static_cast<wchar_t>(0xD83D)));
    EXPECT_TRUE(TypeIntoText(longText, L'z'));
}

} // namespace
} // namespace tarnwick
