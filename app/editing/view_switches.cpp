/*
 * Registers the commands that switch voices, automatic beaming, the single staff key, the chord
 * display and the radial menu. Handlers look up the active view each time they run, so commands
 * registered once serve whichever score is in front. Some switches live in the view alone, the
 * chord display only in a user setting, and automatic beaming in both.
 */
#include "app/editing/view_switches.h"

#include "app/frame/main_score_window.h"
#include "app/frame/notices.h"
#include "editor/dialogs/options/program_settings.h"
#include "editor/view/score_editor_view.h"
#include "editor/vocabulary/code_runs.h"
#include "vesk/core/user_setting.h"

namespace varnelo {
namespace {

/// Makes a test or an action of a view and a number into one of that number alone, for the view that is then active.
template <class Function>
auto OnActiveView(MainScoreWindow& window, Function function) {
    // Keeps `function` by value and the window by reference: the result may outlive the caller's
    // lambda, but not the window.
    return [&window, function](int index) {
        ScoreEditorView* view = window.ActiveView();
        using Result = decltype(function(*view, index));
        // Without a view, a test gives false and an action does nothing, because Result() is the
        // empty value of whatever the function returns.
        return view ? function(*view, index) : Result();
    };
}

void AddVoiceCommands(MainScoreWindow& window) {
    using View = ScoreEditorView;
    const auto active = [&window](auto function) { return OnActiveView(window, function); };
    const auto isInput = [](View& view, int voice) { return voice == view.CurrentVoice(); };
    const auto isOther = [](View& view, int voice) { return voice != view.CurrentVoice(); };
    // The menu items of the input voice are greyed, but their commands still toggle it.
    const auto toggleShown = [](View& view, int voice) { view.ShowVoice(voice, !view.Voices().voiceFlags[voice]); };
    // Playback is stopped after every change, whether the voice is muted or made audible again.
    const auto toggleMuted = [](View& view, int voice) {
        view.MuteVoice(voice, !view.Voices().muted[voice]);
        view.Sound().StopPlayback();
    };

    CommandTable& commands = window.Commands();
    commands
        .AddRun(Command::FirstInputVoice, Command::LastInputVoice,
                active([](View& view, int voice) { view.SelectVoice(voice); }))
        .EnabledWhen(window.HasScore())
        .CheckedAt(active(isInput));
    commands.AddRun(Command::FirstShowVoice, Command::LastShowVoice, active(toggleShown))
        .EnabledAt(active(isOther))
        .CheckedAt(active([](View& view, int voice) { return view.Voices().VoiceFlag(voice); }));
    // The input voice never reads as muted here. If a muted voice becomes the input voice its flag
    // stays set, and the check mark returns once another voice is selected.
    commands.AddRun(Command::FirstMuteVoice, Command::LastMuteVoice, active(toggleMuted))
        .EnabledAt(active(isOther))
        .CheckedAt(
            active([isOther](View& view, int voice) { return isOther(view, voice) && view.Voices().muted[voice]; }));
}

void ToggleAutoBeamMode(MainScoreWindow& window, Notices& notices) {
    ScoreEditorView* view = window.ActiveView();
    if (!view) return notices.ShowNoScoreDialog(L"Waardestrepen");
    // The view's own value is turned round and then stored, so the setting follows the view that
    // was switched last. With no score open, the checked state below reads that setting.
    view->autoBeam = !view->autoBeam;
    setting::AutoBeamMode.Write(view->autoBeam);
}

// Turns the place of a command in its run into the code to store. Writing and checking both go
// through here, so they agree on the code.
int ChordDisplayAt(int index) {
    return static_cast<int>(DefaultChordDisplayCommands.CodeAt(index));
}

}  // namespace

void AddViewSwitches(MainScoreWindow& window, Notices& notices) {
    AddVoiceCommands(window);
    CommandTable& commands = window.Commands();
    commands.Add({Command::AutoBeamButton, Command::AutoBeamMode}, [&] { ToggleAutoBeamMode(window, notices); })
        .EnabledWhen(window.HasScore())
        .CheckedWhen(
            [&] { return window.ActiveView() ? window.ActiveView()->autoBeam : setting::AutoBeamMode.Read(); });

    // Changes the view only; no setting is written, so each view has its own value.
    const auto toggleSingleStaff = [&] {
        if (ScoreEditorView* view = window.ActiveView()) view->singleStaffKey = !view->singleStaffKey;
    };
    commands.Add(Command::SingleStaffKey, toggleSingleStaff).EnabledWhen(window.HasScore()).CheckedWhen([&] {
        return window.ActiveView() && window.ActiveView()->singleStaffKey;
    });

    // Choosing an item writes the setting and leaves the active view alone.
    commands
        .AddRun(DefaultChordDisplayCommands.first, DefaultChordDisplayCommands.last,
                [](int index) { setting::NewChordDisplay.Write(ChordDisplayAt(index)); })
        .EnabledWhen(window.HasScore())
        .CheckedAt([](int index) {
            // The name and diagram bits; a stored value may carry others beside them.
            constexpr int NameAndDiagramBits = 3;
            // A stored 6, binary 110, masked with 3 gives 2, so the item with code 2 is checked in
            // spite of the extra bit. Without the mask no item would match.
            return (setting::NewChordDisplay.Read() & NameAndDiagramBits) == ChordDisplayAt(index);
        });

    commands.Add(Command::OpenRadialMenu, [&] {
        if (ScoreEditorView* view = window.ActiveView()) view->OpenRadialMenu();
    });
}

}  // namespace varnelo
