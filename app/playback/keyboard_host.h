#pragma once

#include <functional>

#include "app/frame/job.h"
#include "vesk/audioui/piano_keyboard.h"
#include "vesk/core/features.h"
#include "vesk/window/timer.h"

namespace varnelo {

class Notices;

/// Shows the on-screen keyboard, docked under the score or in a window of its own, and gives it the computer's keys.
class KeyboardHost final : public Job {
public:
    KeyboardHost(MainScoreWindow& window, Notices& notices);

    bool IsShown() const { return form_ != Form::Hidden; }
    bool IsFloating() const { return form_ == Form::Floating; }
    /// In its usual form.
    void Show();
    void HideKeyboard() { SwitchTo(Form::Hidden); }

    std::function<void(int note, bool down)> onNote = [](int, bool) {};
    /// When it is shown, hidden, docked or floated: a keyboard that moves starts its notes' clock anew.
    std::function<void()> onFormChanged = [] {};

private:
    enum class Form { Hidden, Docked, Floating };

    void OnDestroy() override {
        onFormChanged = [] {};
    }
    /// Without a score the docked keyboard goes with the score area it sits under; a floating one goes at the next
    /// watch of its focus.
    void OnTabActivated(ScoreTab* tab) override {
        if (!tab && form_ == Form::Docked && IsFeatureOn(Feature::Dockedkeyboard)) HideKeyboard();
    }
    ItemRect LayoutBelowScore(const ItemRect& column) override;
    bool OnKeyDown(KeyCode key) override;
    bool OnKeyUp(KeyCode key) override;

    void ToggleKeyboard();
    void ShowKeyboardMenu();
    void SwitchTo(Form form);
    /// Notes held on the floating keyboard while another window was active never end there, so a chord that the
    /// step input is gathering is dropped then. Without a score the keyboard has nothing to play into: it goes, and
    /// the MIDI input is connected again.
    void WatchFocus();
    /// Null while hidden.
    PianoKeyboard* Keyboard();

    MainScoreWindow& window_;
    Notices& notices_;
    Form form_ = Form::Hidden;
    DockedPianoKeyboard docked_;
    PianoKeyboardWindow floating_;
    Timer focusWatch_;
};

}  // namespace varnelo
