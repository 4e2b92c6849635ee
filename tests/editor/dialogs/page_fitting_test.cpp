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

TEST(PageFitting, SoManyLinesPerPageStartAPageAtEveryMultipleAndComeOffInOneUndo) {
    const std::unique_ptr<Score> score = MakeScore(2, 48);
    Layout(*score);
    const int systems = score->SystemCount();
    ASSERT_GE(systems, 5);
    RecordingHost host;
    ScoreEditor editor(*score, host);
    const std::vector<int> before = PageStarts(*score);

    for (const int lines : {2, 3}) {
        SCOPED_TRACE(lines);
        ASSERT_TRUE(LinesFitOnPage(*score, lines));
        SetMaximumLinesPerPage(editor, lines);
        RelayoutIfDirty(*score);
        std::vector<int> expected;
        for (int system = 0; system < systems; system += lines) expected.push_back(system);
        EXPECT_EQ(PageStarts(*score), expected);
        for (const int system : expected) {
            EXPECT_TRUE(BeginsPage(score->GetSystem(system)->FirstMeasure()->breakKind)) << system;
        }
        EXPECT_EQ(editor.History().Step(editor.History().CurrentIndex()).Name(), L"Stel max paginaregels in");
    }
    editor.UndoLastAction();
    editor.UndoLastAction();
    RelayoutIfDirty(*score);
    EXPECT_EQ(PageStarts(*score), before);
    EXPECT_FALSE(LinesFitOnPage(*score, 99)) << "more lines than the first page holds";
}

}  // namespace
}  // namespace varnelo
