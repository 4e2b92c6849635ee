/*
 * Tests the commands that fit a score to a paper, to a number of bars a line and to a number of
 * lines a page. Each command goes through the score editor, so the tests check the undo history
 * along with the layout. The layout is brought up to date after a command before systems or pages
 * are read, as they would otherwise still show the old state.
 */
#include <gtest/gtest.h>

#include "editor/dialogs/preview/page_fitting.h"
#include "score/engrave/layout/layout_pass.h"
#include "tests/fixtures/editor/undo/recording_host.h"
#include "tests/fixtures/score/model/score_builder.h"

namespace varnelo {
namespace {

/// The index of the first system of each page.
std::vector<int> PageStarts(const Score& score) {
    std::vector<int> starts;
    for (int page = 0; page < score.PageCount(); ++page) starts.push_back(score.GetPage(page)->firstSystem);
    return starts;
}

// Each change is one undo step, and the same paper again is none.
TEST(PageFitting, APaperAndABarLimitAreEachOneStep) {
    const std::unique_ptr<Score> score = MakeScore(2, 24);
    Layout(*score);
    RecordingHost host;
    ScoreEditor editor(*score, host);
    const PageFormat a4 = PageFormat::Of(*score);
    const PageFormat letter = a4.OnPaper(PaperId::Letter);
    // If both formats were equal, the first command would have nothing to change and the checks on
    // its undo step would mean nothing.
    ASSERT_NE(letter, a4);

    FitScoreToPaper(editor, letter);
    // The index counts from 0, so this is the first step. It must stay 0 when the same paper is
    // set again.
    EXPECT_EQ(editor.History().CurrentIndex(), 0);
    EXPECT_EQ(editor.History().Step(0).Name(), L"Stel Paginaformaat in");
    EXPECT_EQ(PageFormat::Of(*score), letter);
    EXPECT_EQ(host.tools, std::vector{Tool::Select});
    FitScoreToPaper(editor, letter);
    EXPECT_EQ(editor.History().CurrentIndex(), 0) << "the paper it has already";

    LimitBarsPerLine(editor, 2);
    RelayoutIfDirty(*score);
    EXPECT_EQ(editor.History().CurrentIndex(), 1);
    EXPECT_EQ(editor.History().Step(1).Name(), L"Nette Maatbreedte");
    for (const System& system : score->Systems()) EXPECT_LE(system.measureCount, 2) << system.index;

    editor.UndoLastAction();
    editor.UndoLastAction();
    RelayoutIfDirty(*score);
    EXPECT_EQ(PageFormat::Of(*score), a4);
}

TEST(PageFitting, SoManyLinesPerPageStartAPageAtEveryMultipleAndComeOffInOneUndo) {
    const std::unique_ptr<Score> score = MakeScore(2, 48);
    Layout(*score);
    const int systems = score->SystemCount();
    // With 5 systems a limit of 2 starts pages at 0, 2 and 4, and a limit of 3 at 0 and 3, so each
    // limit gives more than one page.
    ASSERT_GE(systems, 5);
    RecordingHost host;
    ScoreEditor editor(*score, host);
    const std::vector<int> before = PageStarts(*score);

    // The second limit is set on top of the first: no page may still start at system 2 because of
    // the earlier limit.
    for (const int lines : {2, 3}) {
        SCOPED_TRACE(lines);
        ASSERT_TRUE(LinesFitOnPage(*score, lines));
        SetMaximumLinesPerPage(editor, lines);
        RelayoutIfDirty(*score);
        std::vector<int> expected;
        for (int system = 0; system < systems; system += lines) expected.push_back(system);
        EXPECT_EQ(PageStarts(*score), expected);
        for (const int system : expected) {
            // The start must come from a break stored in the measure, not from the page happening
            // to be full. This includes the first system.
            EXPECT_TRUE(BeginsPage(score->GetSystem(system)->FirstMeasure()->breakKind)) << system;
        }
        EXPECT_EQ(editor.History().Step(editor.History().CurrentIndex()).Name(), L"Stel max paginaregels in");
    }
    // Two limits were set, so two undos lead back to the pages before.
    editor.UndoLastAction();
    editor.UndoLastAction();
    RelayoutIfDirty(*score);
    EXPECT_EQ(PageStarts(*score), before);
    EXPECT_FALSE(LinesFitOnPage(*score, 99)) << "more lines than the first page holds";

    // A limit that does not fit changes nothing, and leaves the one set before it; as does one below a line.
    SetMaximumLinesPerPage(editor, 2);
    RelayoutIfDirty(*score);
    const std::vector<int> limited = PageStarts(*score);
    // Taken after the limit of 2, so a refused limit may neither add a step nor move a page start.
    const int steps = editor.History().Count();
    for (const int lines : {99, 0}) {
        SetMaximumLinesPerPage(editor, lines);
        RelayoutIfDirty(*score);
        EXPECT_EQ(editor.History().Count(), steps) << lines;
        EXPECT_EQ(PageStarts(*score), limited) << lines;
    }
}

}  // namespace
}  // namespace varnelo
