/*
 * Follows rich text from RTF bytes into a RichTextDocument, on through RichTextLayout, which
 * splits it into runs and lines, and into RichTextEditor, which changes it by key, mouse and
 * clipboard. Formats are mostly checked as strings with one mark per character, and coordinates
 * through measurers with fixed character sizes, so that expected values can be worked out by hand.
 * Text positions count UTF-16 units and ranges exclude their end. The editor tests share a fixture
 * that owns one measurer, layout and editor. Several tests replace the contents of the system
 * clipboard.
 */
#include <gtest/gtest.h>

#include <richedit.h>

#include <random>

#include "tests/fixtures/vesk/window/gui_driver.h"
#include "vesk/controls/rich_text_editor.h"
#include "vesk/controls/rtf.h"
#include "vesk/window/clipboard.h"

namespace vesk {
namespace {

constexpr COLORREF Red = RGB(255, 0, 0);

/// Every character is one unit wide and two high.
class GridMeasurer : public TextMeasurer {
    void SetFont(const FontSpec&) override {}
    float Ascent() override { return 1.5f; }
    float Descent() override { return 0.5f; }
    SizeF Measure(std::wstring_view) override { return {1, 2}; }
};

/// A 'B' for each bold character and a dot for the others.
std::string Boldness(const RichTextDocument& document) {
    // Spans are appended in order without looking at their positions, so a gap between spans shows
    // as a string shorter than the text and an overlap as a longer one.
    std::string marks;
    for (const FormatSpan& span : document.Spans()) marks.append(span.end - span.start, span.format.bold ? 'B' : '.');
    return marks;
}

// A failed read is recorded, but the test goes on with whatever was read, so later expectations
// may fail as a consequence.
RichTextDocument Parsed(std::string_view rtf) {
    RichTextDocument document;
    EXPECT_TRUE(ReadRtf(rtf, document)) << rtf;
    return document;
}

// The starting text is "abcde" with the marks ".BB..", and each edit runs on a fresh copy.
TEST(RichTextDocument, EditsKeepTheFormatOfTheOtherCharacters) {
    // Inserted text takes the format of the character before it: x at 2 follows the bold b, x at 1
    // the plain a. A count or position past the end is cut to the text, so {3, 99} removes only
    // "de" and an insertion at 99 appends.
    const struct {
        int position;
        int count;
        std::wstring_view text;
        std::string_view boldness;
    } edits[] = {{0, 1, L"", "BB.."}, {1, 2, L"", "..."},     {2, 0, L"x", ".BBB.."}, {1, 0, L"x", "..BB.."},
                 {0, 2, L"", "B.."},  {2, 2, L"xy", ".BBB."}, {3, 99, L"", ".BB"},    {99, 0, L"x", ".BB..."}};
    for (const auto& edit : edits) {
        RichTextDocument document = Parsed(R"(\b0 a\b bc\b0 de)");
        document.ReplaceText(edit.position, edit.count, edit.text);
        EXPECT_EQ(Boldness(document), edit.boldness) << edit.position << ' ' << edit.count;
    }
}

// The text starts as ".BBBB". Clearing 1 to 3 must leave d and e bold, which takes a format change
// at position 3. Clearing up to 5, the text's length, leaves no character to restore, so no change
// may remain there.
TEST(RichTextDocument, RemovingFormatsCarriesTheLastOneToTheRangesEndUnlessThatIsTheTextsEnd) {
    for (const auto& [end, boldness, changesAtEnd] : {std::tuple{3, "...BB", 1}, {5, ".....", 0}}) {
        RichTextDocument document = Parsed(R"(\b0 a\b bcde)");
        document.RemoveFormatsInRange(1, end);
        EXPECT_EQ(Boldness(document), boldness) << end;
        EXPECT_EQ(std::ranges::count(document.Formats(), end, &FormatChange::position), changesAtEnd) << end;
    }
}

TEST(RichTextDocument, PastedFormatsStayInThePastedPart) {
    RichTextDocument document = Parsed(R"(\b0 abc\b de)");
    // The four pasted characters replace "bc" and stand at 1 to 4, which moves d from 3 to 5. The
    // source's colour and font indexes refer to its own tables, so the checks below compare the
    // colour and name they lead to instead of the numbers.
    document.PasteDocument(1, 2, Parsed(R"({\colortbl;\red255;}\cf1\f70000 wxyz)"));
    EXPECT_EQ(document.Text(), L"awxyzde");
    EXPECT_EQ(Boldness(document), ".....BB");
    EXPECT_EQ(document.Colour(document.FormatAt(4).colour), Red);
    // A face outside the source's table is carried over as it reads there: empty.
    EXPECT_EQ(document.FontName(document.FormatAt(4).font), L"");
    // Copies z and d, the two sides of the paste's end, so a format running over that border would
    // show here.
    EXPECT_EQ(Boldness(document.CopyRange(4, 6)), ".B");
    // The text after the pasted part gets its whole format back, the colour last, after its own bold change.
    std::vector<FormatKind> restored;
    for (const FormatChange& change : document.Formats()) {
        if (change.position == 5) restored.push_back(change.kind);
    }
    EXPECT_EQ(restored, (std::vector{FormatKind::Bold, FormatKind::Font, FormatKind::Size, FormatKind::Bold,
                                     FormatKind::Italic, FormatKind::Underline, FormatKind::Colour}));
}

// The default document already holds Arial at index 0, and the lower-case spelling gets an entry
// of its own.
TEST(RichTextDocument, FaceNamesAreMatchedExactlyAndKeptToTheirBuffer) {
    RichTextDocument document = RichTextDocument::WithDefaultFormat();
    EXPECT_EQ(document.FindOrAddFont(L"Arial"), 0);
    EXPECT_EQ(document.FindOrAddFont(L"arial"), 1);
    const WideString longName(300, L'x');
    const int index = document.FindOrAddFont(longName);
    EXPECT_EQ(document.FontName(index), WideString(259, L'x'));
    // The name is stored with 259 of its 300 characters, so a search has to compare the shortened
    // form. Comparing the full name would add a new entry at each call.
    EXPECT_EQ(document.FindOrAddFont(longName), index);
    // Writing to index 5 skips indexes that were not filled before, and the skipped index 4 reads
    // as an empty name.
    document.SetFont(5, longName);
    EXPECT_EQ(document.FontName(5).size(), 259u);
    EXPECT_EQ(document.FontName(4), L"");
}

// U+B2ED ends in a double consonant, rieul and kiyeok, and U+AC00 starts with kiyeok. Inserting
// the second after the first moves that kiyeok over: the final's index falls from 9 to 8, which
// makes U+B2EC, so an insertion can change the character before it.
TEST(RichTextDocument, HangulSyllableGivesUpTheConsonantThatStartsTheNext) {
    RichTextDocument document;
    document.ReplaceText(0, 0, L"\uB2ED");
    document.ReplaceText(1, 0, L"\uAC00");
    EXPECT_EQ(document.Text(), L"\uB2EC\uAC00");
}

TEST(Rtf, ReadsTheCommonSubset) {
    const std::pair<std::string_view, std::wstring_view> cases[] = {
        {"{\\rtf1 Hello\\par\r\nworld}", L"Hello\nworld"},
        {R"(\u8364?\uc1\u8364 E\u-1279?)", L"€€E\uFB01"},
        {R"({\*\generator x;}{\pict 00ff\'zz}{\stylesheet{y;}}\{\ldblquote\tab)", L"{\u201C\t"},
        {R"({\fonttbl{\f0\fcharset0 A;}{\f1\fcharset204 B;}}\f0\'e9\f1\'c6\'f3)", L"é\u0416\u0443"},
        // A bare \f in the font table leaves the entry being described as it was.
        {R"({\fonttbl{\f0\fcharset0 A;}{\f1\f\fcharset204 B;}}\f1\'c6)", L"\u0416"},
        // Line breaks are ignored inside a hexadecimal escape and between the escapes of one character.
        {"{\\fonttbl{\\f0\\fcharset0 A;}}\\f0\\'e\r\n9\\'\n4\r1", L"\u00e9A"},
        {"{\\fonttbl{\\f0\\fcharset128 J;}}\\f0\\'82\r\n\\'a0", L"\u3042"}};
    for (const auto& [rtf, text] : cases) EXPECT_EQ(Parsed(rtf).Text(), text);
    // A closing brace brings back the format from before its group, so c is plain without a \b0.
    EXPECT_EQ(Boldness(Parsed(R"(a{\b b}c)")), ".B.");

    // A million open groups must end in an ordinary failure. A reader that called itself for each
    // brace without a limit would run out of stack.
    const std::string nested = "ok" + std::string(1'000'000, '{');
    // Covers a brace too many, a lone backslash, a bad and a cut-off hexadecimal escape, and a
    // number too long for an int. A failed read keeps the text from before the damage and adds
    // nothing after it, and pasting relies on that.
    for (const std::string_view broken : std::initializer_list<std::string_view>{"ok}x", "ok\\", "ok\\'g0", "ok\\'4",
                                                                                 "ok\\b12345678901234567890", nested}) {
        RichTextDocument document;
        EXPECT_FALSE(ReadRtf(broken, document)) << broken;
        EXPECT_EQ(document.Text(), L"ok");
    }
}

TEST(Rtf, ReadsFontsAndSwitchesAsWritten) {
    const RichTextDocument hello = Parsed(R"({\rtf1{\fonttbl{\f0\fcharset0 Arial;}{\f1 ;}}\f0\fs24 Hello\par world})");
    EXPECT_EQ(hello.Text(), L"Hello\nworld");
    // Position 7 is the o of "world", so the font and size set before "Hello" must last across the
    // paragraph break. The size keeps its RTF unit, the half point: 24 is 12 points.
    EXPECT_EQ(hello.FontName(hello.FormatAt(7).font), L"Arial");
    EXPECT_EQ(hello.FormatAt(7).size, 24);
    EXPECT_EQ(hello.FontName(1), L"Arial");  // An entry without a name.
    // The first space after a control word only ends it.
    EXPECT_EQ(Boldness(Parsed(R"(\b bold\b0  next)")), "BBBB.....");
}

TEST(Rtf, WritesTheBodyEscaped) {
    const std::pair<std::wstring_view, std::string_view> cases[] = {
        {L"a{b}", R"(a\{b\})"},
        {L"\u00e9\u00e9", R"(\uc0\u233 \u233 )"},
        {L"a\r\nb\nc\r", R"(a\par bc\par )"},  // The first line break seen is the paragraph mark.
        {L"a\nb\r\n", R"(a\par b\par )"}};
    for (const auto& [text, body] : cases) {
        RichTextDocument document;
        document.ReplaceText(0, 0, text);
        const ByteString rtf = WriteRtf(document);
        EXPECT_EQ(rtf, "{\\rtf1\\deff0 " + ByteString(body) + "}");
    }
}

TEST(Rtf, ClipboardBytesEndAtTheirFirstNulOrBeforeTheBlocksLastByte) {
    gui::TestWindow window;
    // The length 5 is given because a view made from the bare literal would stop at the inner NUL.
    // Without a NUL the block's last byte is taken for the terminator and lost, so "{a}" is read
    // as "{a".
    const std::pair<std::string_view, std::string_view> cases[] = {{std::string_view("{a}\0b", 5), "{a}"},
                                                                   {"{a}", "{a"}};
    for (const auto& [block, read] : cases) {
        ASSERT_TRUE(SetClipboardBytes(window, L"Rich Text Format", AsBytes(block)));
        EXPECT_EQ(ReadClipboardRtf(window), ByteString(read)) << block;
    }
    // Setting plain text replaces the whole clipboard, so the RTF of the last round must be gone.
    ASSERT_TRUE(SetClipboardText(window, L"x"));
    EXPECT_EQ(ReadClipboardRtf(window), std::nullopt);
    EXPECT_EQ(ReadClipboardText(), L"x");
}

TEST(Rtf, TravelsThroughTheSystemsRichEditAndBack) {
    RichTextLayout layout;
    // The text mixes RTF's special characters, a question mark, a line feed, and Latin and
    // Cyrillic letters, which no single Windows code page for those scripts need cover.
    layout.Document().ReplaceText(0, 0, L"Café? {€}\\\n\u0416\u0443\u043A");
    layout.ApplyFormat({.face = L"Courier New", .size = 30, .bold = true, .colour = Red}, 1, 3);
    const ByteString written = WriteRtf(layout.Document());
    EXPECT_EQ(Parsed(written).Text(), layout.Document().Text());

    gui::TestWindow window;
    // Loading the library registers the window class, so this has to come before the control is
    // created.
    ASSERT_TRUE(LoadLibraryW(L"msftedit.dll"));
    const NativeWindow edit = window.CreateChildControl(100, MSFTEDIT_CLASS, {}, ES_MULTILINE);
    SETTEXTEX how{ST_DEFAULT, CP_ACP};
    edit.Send(EM_SETTEXTEX, &how, written.c_str());
    ByteString returned;
    // The first member is handed to the callback as its first argument and carries the address of
    // the string that collects the output. The callback must report through taken how many bytes
    // it used, and returning 0 asks the control to go on.
    EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(&returned), 0,
                      [](DWORD_PTR out, BYTE* bytes, LONG size, LONG* taken) -> DWORD {
                          reinterpret_cast<ByteString*>(out)->append(bytes, bytes + (*taken = size));
                          return 0;
                      }};
    edit.Send(EM_STREAMOUT, SF_RTF, &stream);

    const RichTextDocument back = Parsed(returned);
    // The control ends its text with a paragraph of its own, which is trimmed before comparing.
    EXPECT_EQ(TrimEnd(back.Text()), layout.Document().Text()) << returned;
    // The format was applied from 1 to 3, which is the "af" of the first word.
    EXPECT_EQ(Boldness(back).substr(0, 5), ".BB..");
    EXPECT_EQ(back.FormatAt(1).size, 30);
    EXPECT_EQ(back.Colour(back.FormatAt(1).colour), Red);
    EXPECT_EQ(back.FontName(back.FormatAt(1).font), L"Courier New");
}

TEST(Rtf, WhateverIsReadCanBePastedAndLaidOut) {
    const std::string_view pieces[] = {
        "{",   "}",  "\\f2147483648", "\\f-1", "\\cf99", "\\fs-5", "\\fonttbl", "\\colortbl",    ";",
        "\\'", "e9", "\\u-10179",     "\\u0",  "\\par ", "ab ",    "\\b",       "\\fcharset128", "\\"};
    // The fixed seed and the plain remainder give the same inputs on every run and library,
    // whereas the standard distributions may differ between libraries.
    std::mt19937 random(1);
    GridMeasurer measurer;
    for (int round = 0; round < 500; ++round) {
        // Four open groups let a few closing braces pass before the reader meets one too many.
        ByteString rtf = "{{{{";
        for (int count = 0; count < 30; ++count) rtf += pieces[random() % std::size(pieces)];
        RichTextDocument pasted;
        // The result does not matter, since a document from a failed read must be just as usable.
        // The checks below want the runs to reach the end of the text and every font size to be
        // above zero, even after \fs-5.
        static_cast<void>(ReadRtf(rtf, pasted));
        RichTextLayout layout(measurer);
        layout.Document().PasteDocument(0, 0, pasted);
        layout.Layout(3, 10);
        ASSERT_EQ(layout.Runs().empty() ? 0 : layout.Runs().back().end, pasted.Length()) << rtf;
        for (const RichTextRun& run : layout.Runs()) ASSERT_GT(layout.FontOf(run.format).size, 0) << rtf;
    }
}

TEST(RichTextLayout, LaysOutAgainOnlyForAChangeOfTextOrOfAnEighthOfAPoint) {
    struct CountingMeasurer : GridMeasurer {
        SizeF Measure(std::wstring_view) override {
            ++count;
            return {1, 2};
        }
        int count = 0;
    } measurer;
    RichTextLayout layout(measurer);
    layout.SetAlignment(RichTextAlignment::Start, RichTextAlignment::Start);
    layout.Document().ReplaceText(0, 0, L"ab\n");
    layout.Layout(10, 10);
    const int measured = measurer.count;
    // The height changes as well and must not cause measuring by itself. The limit for the width
    // lies between 10.04 and 10.05, counted from the first layout at 10.
    layout.Layout(10.04f, 30);
    EXPECT_EQ(measurer.count, measured);
    layout.Layout(10.05f, 30);
    EXPECT_GT(measurer.count, measured);

    // The caret after a closing line feed stands on a line of its own.
    EXPECT_EQ(layout.Lines().size(), 2u);
    // Caret points give the lower end of the caret: the second line spans 2 to 4, hence 4.
    EXPECT_EQ(layout.GetCaretPoint(3), (PointF{0, 4}));
}

// A run's style value turns its style on only when it is 1; a font index outside the table gives the default face.
TEST(RichTextLayout, ARunsFontTakesItsStylesOnlyFromTheValueOne) {
    RichTextLayout layout(TextMeasurer::Shared());
    RunFormat format;
    format.font = 99;
    format.size = 20;
    const struct {
        int value;
        bool on;
    } cases[] = {{0, false}, {1, true}, {2, false}, {-1, false}};
    for (const auto& c : cases) {
        // All three styles get the same value in each round, so every one of them is tried with 0,
        // 1, 2 and -1.
        format.bold = format.italic = format.underline = c.value;
        const FontSpec font = layout.FontOf(format);
        EXPECT_EQ(font.Has(FontStyle::Bold), c.on) << c.value;
        EXPECT_EQ(font.Has(FontStyle::Italic), c.on) << c.value;
        EXPECT_EQ(font.Has(FontStyle::Underline), c.on) << c.value;
        EXPECT_EQ(font.face, L"") << "an empty face name is drawn in the default face";
    }
}

TEST(RichTextLayout, ALineFeedsFontCountsForItsLineAndTheLineAfterALastOneIsAsTallAsTheOneBefore) {
    // Characters as high as their font.
    struct SizedMeasurer : GridMeasurer {
        void SetFont(const FontSpec& font) override { height = font.size; }
        SizeF Measure(std::wstring_view) override { return {1, height}; }
        float height = 0;
    } measurer;
    RichTextLayout layout(measurer);
    layout.SetUnitsPerPoint(1);
    layout.SetAlignment(RichTextAlignment::Start, RichTextAlignment::Start);
    RichTextDocument& document = layout.Document();
    // Sizes are in half points, so at one unit per point a size of 40 measures 20 units. The
    // tallest character, line feed included, sets the line's height.
    document.ReplaceText(0, 0, L"ab\nc\n");
    document.SetFormat(0, 2, {.size = 40});  // "ab" 20 high,
    document.SetFormat(2, 3, {.size = 60});  // the first line feed 30,
    document.SetFormat(3, 4, {.size = 80});  // "c" 40; the last line feed keeps 12.
    layout.Layout(10, 10);
    std::vector<float> heights;
    for (const RichTextLine& line : layout.Lines()) heights.push_back(line.bottom - line.top);
    EXPECT_EQ(heights, (std::vector<float>{30, 40, 40}));
    // The three lines add up to 110, the lower edge of the empty last one.
    EXPECT_EQ(layout.GetCaretPoint(5), (PointF{0, 110}));
}

class RichTextEditing : public testing::Test {
protected:
    void Start(std::wstring_view text, float width) {
        editor.SetBox({0, 0, width, 20});
        editor.SetText(
            text, {.horizontalAlignment = RichTextAlignment::Start, .verticalAlignment = RichTextAlignment::Start});
    }

    // Joins the text of the laid-out lines with bars, so a bar at the end stands for an empty last
    // line.
    WideString Lines() const {
        StringList lines;
        for (const RichTextLine& line : layout.Lines()) {
            // An empty line has its last run before its first. It must be caught here, because an
            // empty text has one line but no runs to index.
            if (line.lastRun < line.firstRun) {
                lines.push_back(L"");
                continue;
            }
            const int first = layout.Runs()[line.firstRun].first;
            lines.push_back(editor.Text().substr(first, layout.Runs()[line.lastRun].end - first));
        }
        return Join(lines, L"|");
    }

    // Each member is built from the one above it, so the order of declaration matters.
    GridMeasurer measurer;
    RichTextLayout layout{measurer};
    RichTextEditor editor{layout};
};

TEST_F(RichTextEditing, BreaksLinesAfterSpacesOrElseAnywhere) {
    // Spaces stay on the line they end, even two of them. A word wider than the box is cut
    // anywhere, and a line takes at least one character, so a box of 0.5 still gives "a|b".
    const std::tuple<std::wstring_view, float, std::wstring_view> cases[] = {
        {L"abc def", 5, L"abc |def"}, {L"abc  def", 6, L"abc  |def"}, {L"abcdefg", 3, L"abc|def|g"},
        {L"ab", 0.5f, L"a|b"},        {L"a\n\nb\n", 9, L"a||b|"},     {L"", 9, L""}};
    for (const auto& [text, width, lines] : cases) {
        Start(text, width);
        EXPECT_EQ(Lines(), lines);
    }
}

TEST_F(RichTextEditing, CaretAndClicksFollowTheAlignment) {
    // The box is 10 by 10 and the default alignment centres the text, which is 4 wide and 2 high.
    // It therefore spans 3 to 7 across and 4 to 6 down, with the caret after a at 4. Caret points
    // are relative to the box, while mouse points include its offset of 100.
    editor.SetBox({100, 100, 110, 110});
    editor.SetText(L"abcd", {});
    EXPECT_EQ(layout.GetCaretPoint(1), (PointF{4, 6}));
    // The press falls 0.6 into b and still counts as before it, while the move ends 0.75 into c
    // and counts as after it. A point far below the text is taken to its last line.
    editor.MouseDown({104.6f, 105});
    editor.MouseMove({105.75f, 500});
    EXPECT_EQ(editor.SelectionStart(), 1);
    EXPECT_EQ(editor.SelectionEnd(), 3);
    // Without a text the caret stands at the top, where the alignment puts an empty line.
    editor.SetText(L"", {});
    EXPECT_EQ(layout.GetCaretPoint(0), (PointF{5, 0}));
    // Its one line holds no run; a click anywhere, Home, End and the arrows all stay at 0.
    ASSERT_EQ(layout.Lines().size(), 1u);
    EXPECT_TRUE(layout.Runs().empty());
    EXPECT_EQ(layout.HitTest({50, 50}), 0);
    for (const KeyCode key : {VK_HOME, VK_END, VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT}) {
        editor.OnKey(key);
        EXPECT_EQ(editor.Caret(), 0) << key;
    }
}

TEST_F(RichTextEditing, KeysMoveTheCaret) {
    Start(L"one two\nx\nthree four", 20);
    // The caret starts at the end, 20, and the last line begins at 10. From 16, column 6, Up is
    // held at 9 by the short line "x", yet the next Up reaches 6 because the wanted column is
    // remembered. On the first line Up is handled but does not move.
    const std::pair<KeyCode, int> steps[] = {{CtrlKey | VK_LEFT, 16},
                                             {VK_UP, 9},
                                             {VK_UP, 6},
                                             {VK_UP, 6},
                                             {VK_HOME, 0},
                                             {CtrlKey | VK_RIGHT, 4},
                                             {VK_END, 7},
                                             {VK_RIGHT, 8},
                                             {CtrlKey | VK_END, 20}};
    for (const auto& [key, caret] : steps) {
        EXPECT_TRUE(editor.OnKey(key));
        EXPECT_EQ(editor.Caret(), caret) << key;
    }
    EXPECT_FALSE(editor.OnKey(ShiftKey | VK_TAB));
    editor.OnKey(CtrlKey | VK_BACK);
    // The musical symbol takes two UTF-16 units, and deleting backwards must remove both, or half
    // a pair would stay in the text.
    editor.ReplaceSelection(L"\U0001D11E");
    EXPECT_EQ(editor.Delete(true), 2);
    EXPECT_EQ(editor.Text(), L"one two\nx\nthree ");
}

TEST_F(RichTextEditing, EnterAtTheEndOpensAnEmptyLastLineWithTheCaretOnIt) {
    Start(L"ab\ncd", 20);
    EXPECT_TRUE(editor.OnKey(VK_RETURN));
    EXPECT_EQ(Lines(), L"ab|cd|");
    // The line feed lies at 5, so the caret after it is at 6, on a third line that has no
    // characters.
    EXPECT_EQ(editor.Caret(), 6);
    EXPECT_EQ(layout.GetRunAt(editor.Caret()).line, 2);
    EXPECT_GT(layout.GetCaretPoint(6).y, layout.GetCaretPoint(5).y);
    // Up goes back to the column that the caret had, Down keeps it.
    EXPECT_TRUE(editor.OnKey(VK_UP));
    EXPECT_EQ(editor.Caret(), 3);
    editor.OnKey(VK_END);
    editor.OnKey(VK_UP);
    EXPECT_EQ(editor.Caret(), 2);
    editor.OnKey(VK_DOWN);
    EXPECT_EQ(editor.Caret(), 5);
}

TEST_F(RichTextEditing, LeavesKeysItHasNoUseForToTheHost) {
    Start(L"ab", 20);
    // A false result tells the host that the key is still free. The plain letter is among these,
    // as characters arrive through ReplaceSelection.
    for (const KeyCode key : {CtrlKey | VK_UP, CtrlKey | VK_DOWN, ShiftKey | VK_TAB, ShiftKey | VK_RETURN,
                              ShiftKey | VK_BACK, ShiftKey | VK_DELETE, KeyCode('A'), KeyCode(VK_F2)}) {
        EXPECT_FALSE(editor.OnKey(key)) << key;
    }
    EXPECT_TRUE(editor.OnKey(CtrlKey | 'X'));  // Handled though nothing is selected.
    EXPECT_EQ(editor.Text(), L"ab");
}

TEST_F(RichTextEditing, AChosenFormatGoesToTheNextCharacterAndThroughTheClipboard) {
    gui::TestWindow window;
    editor.SetOwner(window);
    Start(L"ab", 20);
    editor.GetCaretFormat().bold = true;
    // The move drops the bold chosen just before, so x comes out plain. The second choice has no
    // move after it and reaches y.
    editor.OnKey(VK_LEFT);
    editor.ReplaceSelection(L"x");
    editor.GetCaretFormat().bold = true;
    editor.ReplaceSelection(L"y");
    EXPECT_EQ(Boldness(layout.Document()), "..B.");

    // Selects y, cuts it and pastes it at the start. It must keep its bold there without making
    // the a after it bold.
    for (const KeyCode key : {ShiftKey | VK_LEFT, CtrlKey | 'X', CtrlKey | VK_HOME, CtrlKey | 'V'}) editor.OnKey(key);
    EXPECT_EQ(editor.Text(), L"yaxb");
    EXPECT_EQ(Boldness(layout.Document()), "B...");

    ASSERT_TRUE(SetClipboardText(window, L"1\r\n2"));
    editor.Paste();
    // The pasted carriage return and line feed become one line break.
    EXPECT_EQ(Lines(), L"y1|2axb");

    // Selecting everything is no caret move: the choice stays for what replaces it.
    editor.GetCaretFormat().italic = true;
    editor.SelectAll();
    editor.ReplaceSelection(L"i");
    EXPECT_TRUE(layout.GetFormatAt(0).italic);
}

/// Damaged RTF from another program gives what was read before the damage; when that is nothing, the plain text that
/// came with it is pasted instead of the selection vanishing.
TEST_F(RichTextEditing, DamagedRtfPastesWhatWasReadOrElseThePlainText) {
    gui::TestWindow window;
    editor.SetOwner(window);
    const std::pair<std::string_view, std::wstring_view> cases[] = {
        {"{\\rtf1 ab}}", L"xaby"},
        {"}", L"x12y"},
    };
    for (const auto& [rtf, pasted] : cases) {
        Start(L"xSy", 20);
        editor.SetCaret(1);
        editor.SetCaret(2, true);
        {
            Clipboard clipboard(window);
            ASSERT_TRUE(clipboard.Empty());
            // The added NUL matters: without it the last byte would be dropped on reading, and the
            // first case would turn into well-formed RTF.
            ASSERT_TRUE(clipboard.SetBytes(L"Rich Text Format", AsBytes(ByteString(rtf) + '\0')));
            ASSERT_TRUE(clipboard.SetText(L"12"));
        }
        // The clipboard object's scope has ended by now, as pasting needs to open the clipboard
        // itself.
        editor.Paste();
        EXPECT_EQ(editor.Text(), pasted) << rtf;
        EXPECT_FALSE(editor.HasSelection());
    }
}

TEST_F(RichTextEditing, AFormatAskedForBeforeTheFirstTypingOutlivesADeletionButNotAMove) {
    Start(L"ab", 20);
    editor.GetCaretFormat().bold = true;
    // Deletes b and leaves the caret at 1, where the chosen bold must still be waiting for x.
    editor.OnKey(VK_BACK);
    editor.ReplaceSelection(L"x");
    EXPECT_EQ(Boldness(layout.Document()), ".B");

    Start(L"ab", 20);
    editor.GetCaretFormat().bold = true;
    editor.OnKey(VK_BACK);
    // Moves from 1 to 0, which gives up the choice, so x is plain.
    editor.OnKey(VK_LEFT);
    editor.ReplaceSelection(L"x");
    EXPECT_EQ(Boldness(layout.Document()), "..");
}

/// Counts the editor's notifications by code.
class NotifiedWindow : public gui::TestWindow {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // The view count is raised first and then noted for each text message, which records the
        // order of the two kinds.
        if (message == NotificationMessage(ViewCode)) ++views;
        if (message == NotificationMessage(TextCode)) texts.push_back(views);
        return gui::TestWindow::WindowProc(message, wParam, lParam);
    }

    static constexpr int ViewCode = 3;
    static constexpr int TextCode = 4;
    int views = 0;
    std::vector<int> texts;  // The count of view notifications before each text notification.
};

TEST_F(RichTextEditing, TellsItsOwnerByMessageAndBlinksTheCaretUntilAnArrowShowsIt) {
    NotifiedWindow window;
    Start(L"ab", 20);
    editor.SetOwner(window);
    editor.OnKey(VK_LEFT);
    EXPECT_EQ(window.views, 0);  // No codes yet.

    editor.SetNotificationCodes(NotifiedWindow::ViewCode, NotifiedWindow::TextCode);
    editor.OnKey(VK_LEFT);
    editor.ReplaceSelection(L"x");
    EXPECT_EQ(window.views, 2);
    // The arrow key gave the first view message. The insertion then sent its text message while
    // the count was still 1, and its own view message raised it to 2.
    EXPECT_EQ(window.texts, std::vector<int>{1});  // The text is told first, then the caret.

    // Tab is five single spaces, each told; the chosen format goes to the first and the others follow it.
    editor.GetCaretFormat().bold = true;
    editor.OnKey(VK_TAB);
    EXPECT_EQ(editor.Text(), L"x     ab");
    EXPECT_EQ(Boldness(layout.Document()), ".BBBBB..");
    // One from the x and five from the spaces of the tab.
    EXPECT_EQ(window.texts.size(), 6u);

    ASSERT_TRUE(gui::WaitUntil([&] { return !editor.IsCaretShown(); }));
    const int views = window.views;
    editor.OnKey(VK_HOME);
    EXPECT_FALSE(editor.IsCaretShown());  // Only the arrows show it at once.
    editor.OnKey(CtrlKey | VK_RIGHT);
    EXPECT_TRUE(editor.IsCaretShown());
    ASSERT_TRUE(gui::WaitUntil([&] { return !editor.IsCaretShown(); }));
    // The two keys account for two messages, so anything above that came from the blinking.
    EXPECT_GT(window.views, views + 2);  // Each tick is told too.
    editor.SetActive(false);
    EXPECT_FALSE(editor.IsCaretShown());
}

}  // namespace
}  // namespace vesk
