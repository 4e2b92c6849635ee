#pragma once

#include <gtest/gtest.h>

#include "editor/undo/score_editor.h"
#include "score/engrave/layout/layout_pass.h"
#include "score/format/score_file.h"
#include "tests/fixtures/editor/undo/null_host.h"
#include "tests/fixtures/score/model/score_builder.h"
#include "tests/fixtures/vesk/window/gui_driver.h"
#include "vesk/core/features.h"
#include "vesk/window/tooltips.h"

namespace varnelo {

/// The control that follows a label in the tab order, or the one so many places further.
inline NativeWindow FieldAfter(HWND dialog, std::wstring_view label, int places = 1) {
    HWND control = gui::FindChild(dialog, label);
    EXPECT_TRUE(control) << WideToUtf8(label);
    while (places-- > 0) control = GetWindow(control, GW_HWNDNEXT);
    return control;
}

inline void Press(HWND dialog, std::wstring_view text) {
    const NativeWindow button = gui::FindChild(dialog, text);
    ASSERT_TRUE(button.Exists()) << WideToUtf8(text);
    // From the keyboard: on a busy machine the system's hit test can put the box's owner in front of it for a while,
    // and the mouse's click is then lost.
    gui::PressButton(button);
}

/// Empty when the window shows none.
inline WideString BalloonText(HWND window) {
    Window* object = Window::FromHandle(window);
    return object && object->GetBalloon().IsShown() ? object->GetBalloon().Text() : WideString();
}

inline void CheckLooks(HWND dialog, std::wstring_view name) {
    gui::Screenshot(dialog, name);
    EXPECT_EQ(gui::FindLayoutFaults(dialog), StringList{}) << WideToUtf8(name);
}

/// Two staves of eight measures, with a few notes.
class ObjectDialogTest : public testing::Test {
protected:
    ObjectDialogTest() { Layout(*score); }

    ByteBuffer Stored() const { return SerializeScore(*score).value(); }

    /// Runs a dialog three times. Escape must change nothing, with every variant on and with the test's own; the script
    /// must make one step that can be undone.
    void ExpectOneStep(std::wstring_view name, const std::function<bool()>& run,
                       const gui::ExpectDialog::Script& script) {
        RelayoutIfDirty(*score);
        const ByteBuffer before = Stored();
        const int steps = editor.History().Count();
        for (const bool allOn : {true, false}) {
            std::optional<ScopedFeatures> features;
            if (allOn) features.emplace(FeatureChoices::AllOn());
            const gui::ExpectDialog user([&](DialogItems dialog) {
                CheckLooks(dialog, allOn ? WideString(name) + L"_all_on" : WideString(name));
                gui::PressKey(VK_ESCAPE);
            });
            EXPECT_FALSE(run());
        }
        EXPECT_TRUE(Stored() == before);

        const gui::ExpectDialog user(script);
        EXPECT_TRUE(run());
        ASSERT_EQ(editor.History().Count(), steps + 1);
        EXPECT_TRUE(IsConsistent(*score));
        editor.UndoLastAction();
        EXPECT_TRUE(Stored() == before);
        editor.RedoNextAction();
    }

    /// Confirming the dialog as it opens is no edit.
    void ExpectNoStep(const std::function<bool()>& run) {
        const gui::ExpectDialog user([](DialogItems dialog) { gui::Click(dialog.Item(IDOK)); });
        EXPECT_FALSE(run());
    }

    /// Types the text, confirms, and expects the dialog to stay with this message.
    static void ExpectRefusal(DialogItems dialog, HWND field, std::wstring_view text, std::wstring_view message) {
        gui::ReplaceText(field, text);
        gui::PressKey(VK_RETURN);
        EXPECT_EQ(BalloonText(GetParent(field)), message);
        EXPECT_TRUE(dialog.IsVisible());
    }

    static void Enter(HWND field, std::wstring_view text) {
        gui::ReplaceText(field, text);
        gui::PressKey(VK_RETURN);
    }

    std::unique_ptr<Score> score = MakeScore(2, 8);
    std::vector<Chord*> chords = WriteMusic(*score, "C4:8 D4 E4 G3:4 | C5:1");
    ScoreEditor editor{*score, NullHost::None()};
};

}  // namespace varnelo
