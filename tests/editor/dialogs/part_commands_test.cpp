#include <gtest/gtest.h>

#include "editor/dialogs/staves/part_commands.h"
#include "score/engrave/layout/layout_pass.h"
#include "tests/fixtures/editor/undo/recording_host.h"
#include "tests/fixtures/score/model/score_builder.h"
#include "tests/fixtures/vesk/window/gui_driver.h"

namespace varnelo {
namespace {

TEST(PartCommands, RefreshTheScoreSetupWhenTheScoreGainsOrLosesItsSecondStaff) {
    const std::unique_ptr<Score> score = MakeScore(1, 2);
    Layout(*score);
    RecordingHost host;
    ScoreEditor editor(*score, host);
    gui::TestWindow owner;
    const auto part = [&](int index) { return PartsTreeEntry{&score->parts[index]}; };

    AddVoice(owner.Handle(), editor, StaffType::Standard);
    EXPECT_EQ(host.setupRefreshes, 1) << "the second staff";
    AddVoice(owner.Handle(), editor, StaffType::Tablature);
    EXPECT_EQ(host.setupRefreshes, 1) << "a third staff";
    DeleteVoiceOrStaff(editor, part(2));
    EXPECT_EQ(host.setupRefreshes, 1) << "back to two staves";
    DeleteVoiceOrStaff(editor, part(1));
    EXPECT_EQ(score->StaffCount(), 1);
    EXPECT_EQ(host.setupRefreshes, 2) << "back to one";
    AddStaff(owner.Handle(), editor, part(0), StaffType::Standard);
    EXPECT_EQ(host.setupRefreshes, 3) << "a second staff in the same part";
    AddStaff(owner.Handle(), editor, part(0), StaffType::Standard);
    EXPECT_EQ(host.setupRefreshes, 3);
    EXPECT_TRUE(IsConsistent(*score));
}

}  // namespace
}  // namespace varnelo
