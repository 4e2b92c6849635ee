#include "app/documents/new_scores.h"

#include <tuple>

#include "app/documents/session.h"
#include "app/frame/main_score_window.h"
#include "app/frame/score_tabs.h"
#include "app/tables/shortcut_table.h"
#include "editor/dialogs/new_score/blank_scores.h"
#include "editor/dialogs/new_score/new_score_wizard.h"
#include "vesk/core/user_setting.h"
#include "vesk/window/menu.h"

namespace varnelo {
namespace {

constexpr int NylonGuitarProgram = 24;
constexpr Clef GrandStaffClefs[] = {Clef::Treble, Clef::Bass};

struct BlankScore {
    Command command;
    StaffType type;
    std::span<const Clef> clefs = {};
};

constexpr BlankScore BlankScores[] = {
    {Command::NewTrebleScore, StaffType::Standard},
    {Command::NewGrandStaffScore, StaffType::Standard, GrandStaffClefs},
    {Command::NewTablatureScore, StaffType::Tablature},
    {Command::NewDrumScore, StaffType::Percussion},
    {Command::NewNumberedScore, StaffType::Numbered},
};

constexpr MenuRecord TablatureItem = {Command::NewTablatureScore, L"Nieuwe Tablatuur Partituur"};
constexpr MenuRecord DrumKitItem = {Command::NewDrumScore, L"Nieuwe Lege Drumkitpartituur"};
constexpr MenuRecord NewScoreMenu[] = {
    {Command::NewTrebleScore, L"Nieuwe Hoge Tonen Partituur"},
    {Command::NewGrandStaffScore, L"Nieuwe Grote Notenbalkpartituur"},
    TablatureItem,
    DrumKitItem,
    {Command::NewNumberedScore, L"Nieuwe Genummerde Partituur"},
};
constexpr MenuRecord NewGuitarScoreMenu[] = {TablatureItem,
                                             {Command::NewVoiceAndGuitarScore, L"Nieuwe Spraak en Gitaar Partituur"}};
constexpr MenuRecord NewDrumScoreMenu[] = {DrumKitItem,
                                           {Command::NewSnareDrumScore, L"Nieuwe Lege Snaardrum Partituur"}};

/// How many scores were made that start with such a staff.
UserSetting<int> UsageCounter(StaffType type) {
    switch (type) {
        case StaffType::Tablature:
            return {L"TablatureScoreOpen"};
        case StaffType::Percussion:
            return {L"DrumScoreOpen"};
        case StaffType::Numbered:
            return {L"NumberedScoreOpen"};
        default:
            return {L"StandardScoreOpen"};
    }
}

/// `fill` answers false when no score is wanted after all.
void NewScoreCommand(Session& session, FileState state, const std::function<bool(Score&)>& fill) {
    auto score = std::make_unique<Score>();
    if (!fill(*score) || score->staves.empty()) return;

    Staff& firstStaff = *score->GetStaff(0);
    const UserSetting<int> counter = UsageCounter(firstStaff.type);
    counter.Write(counter.Read() + 1);
    if (firstStaff.type == StaffType::Tablature) firstStaff.SetProgram(NylonGuitarProgram);
    session.AddTab(std::move(score), UntitledScoreName, state);
    session.SaveSession();
}

void AddFixedScoreCommand(MainScoreWindow& window, Session& session, Command command, void (*fill)(Score&)) {
    window.Commands().Add(command, [&session, fill] {
        auto score = std::make_unique<Score>();
        fill(*score);
        session.AddTab(std::move(score), UntitledScoreName, FileState::Saved);
        session.SaveSession();
    });
}

void AddMenuCommand(MainScoreWindow& window, Command command, std::span<const MenuRecord> items) {
    window.Commands().Add(command, [&window, command, items] {
        PopupMenu menu(ShortcutTable());
        menu.AppendTable(items);
        // The drum score's menu opens where the mouse is; the others under their button.
        command == Command::NewDrumScoreMenu ? window.TrackMenuAtAnchorOrMouse(menu) : window.TrackMenu(menu, command);
    });
}

}  // namespace

void AddNewScoreCommands(MainScoreWindow& window, Session& session) {
    window.Commands().Add({Command::NewScore, Command::NewFromTemplate}, [&] {
        // What the wizard makes differs from its template, so closing it asks whether to save it.
        NewScoreCommand(session, FileState::Unsaved,
                        [&](Score& score) { return RunNewScoreWizard(window.Handle(), score); });
    });
    for (const BlankScore& blank : BlankScores) {
        window.Commands().Add(blank.command, [&] {
            NewScoreCommand(session, FileState::Saved, [&](Score& score) {
                InitBlankScore(score, blank.type, blank.clefs);
                return true;
            });
        });
    }
    AddFixedScoreCommand(window, session, Command::NewVoiceAndGuitarScore, InitVoiceAndGuitarScore);
    AddFixedScoreCommand(window, session, Command::NewSnareDrumScore, [](Score& score) {
        std::ignore = CreateBuiltInTemplateScore(BuiltInTemplateId::SnareDrum, score);
    });

    AddMenuCommand(window, Command::NewScoreMenu, NewScoreMenu);
    AddMenuCommand(window, Command::NewGuitarScoreMenu, NewGuitarScoreMenu);
    AddMenuCommand(window, Command::NewDrumScoreMenu, NewDrumScoreMenu);
}

}  // namespace varnelo
