/*
 * Registers the commands that open menus from toolbar buttons. A table couples most of these
 * commands with a function that builds the menu, a notice for when no score is open and a place to
 * open, and AddToolbarMenus turns each row into a handler. Menus are built anew at each opening,
 * so that feature switches and the current tool count as they are at that moment. The items carry
 * command ids, and what they do is decided by the handlers registered for those commands. The
 * barline and auto-format menus have functions of their own, because they depend on the current
 * tool or on where they were opened from.
 */
#include "app/editing/toolbar_menus.h"

#include "app/editing/tool_selection.h"
#include "app/frame/main_score_window.h"
#include "app/frame/notices.h"
#include "app/tables/shortcut_table.h"
#include "app/tables/submenu_tables.h"
#include "app/tables/toolbar_table.h"
#include "vesk/core/features.h"
#include "vesk/core/format.h"

namespace varnelo {
namespace {

using submenu::Item;

// clang-format off
constexpr MenuRecord Repeats[] = {
    Item(Tool::BeginRepeat, L"Begin Herhalen"),
    Item(Tool::EndRepeat, L"Einde Herhalen"),
    Item(Tool::DoubleRepeat, L"Dubbele Herhaling"),
};

constexpr MenuRecord Bars[] = {
    {Command::AddBar, L"Voeg Maat toe"},
    {Command::InsertBar, L"Voeg Maat in Vóór"},
    {Command::InsertBarAfter, L"Voeg Maat in Na"},
    MenuSeparator,
    {Command::DeleteBars, L"Verwijder Maat"},
    MenuSeparator,
    {Command::HideEmptyStaves, L"Verberg Alle Lege Notenbalken"},
    {Command::ShowEmptyStaves, L"Toon Alle Lege Notenbalken"},
};

// Kept as tools rather than menu records, so that ShowBarLineMenu can compare each with the
// current tool.
constexpr std::pair<Tool, const wchar_t*> Barlines[] = {
    {Tool::Barline, L"Standaard"},
    {Tool::DoubleBarline, L"Dubbele"},
    {Tool::FinalBarline, L"Einde"},
};
// clang-format on

void Append(PopupMenu& menu, const MenuRecord& item) {
    menu.AppendTable({&item, 1});
}

PopupMenu MenuOf(std::span<const MenuRecord> table) {
    PopupMenu menu(ShortcutTable());
    menu.AppendTable(table);
    return menu;
}

PopupMenu VoiceMenu() {
    PopupMenu menu(ShortcutTable());
    for (int voice = 0; voice < VoiceCount; ++voice) {
        // Voices count from 0 in the commands but from 1 in the text: voice 0 gives
        // FirstInputVoice with "Selecteer Spraak 1".
        menu.AppendItem(CommandAt(Command::FirstInputVoice, voice), Format(L"Selecteer Spraak %d", voice + 1));
    }
    // Each optional part brings its own separator, so no loose line remains when its feature is
    // off.
    if (IsFeatureOn(Feature::PlayVoiceItems)) menu.AppendSeparator().AppendTable(submenu::ShowVoices);
    if (IsFeatureOn(Feature::VoiceColourItem))
        menu.AppendSeparator().AppendItem(Command::VoiceColours, L"Spraaknotitiekleur...");
    return menu;
}

PopupMenu RepeatMenu() {
    PopupMenu menu = MenuOf(Repeats);
    menu.AppendSeparator().AppendSubmenu(L"Markeerders", MenuOf(submenu::JumpMarks));
    return menu;
}

PopupMenu SignatureMenu() {
    PopupMenu times = MenuOf(submenu::SimpleTimes);
    // Has to be complete before it is moved into the menu below, after which `times` may no longer
    // be used.
    times.AppendItem(CommandOf(Tool::TimeSixFour), L"6/4").AppendTable(submenu::OtherTimes);
    PopupMenu menu;
    menu.AppendSubmenu(L"Sleutels", MenuOf(submenu::Clefs))
        .AppendSubmenu(L"Toonsoort", MenuOf(submenu::Keys))
        .AppendSubmenu(L"Maatsoort", std::move(times));
    return menu;
}

/// `fromEditTab` for the edit tab's own menu, where the two ways of formatting as one writes stand apart from those
/// that format now; the auto-format button's arrow puts only the strict mode below a line.
PopupMenu AutoFormatMenu(bool fromEditTab) {
    PopupMenu menu(ShortcutTable());
    menu.AppendItem(Command::AutoFormat, L"Auto Formaat Partituur")
        .AppendItem(Command::AutoFormatBars, L"Auto Formaat Maat");
    // With the strict mode on, the edit tab's menu puts the line after the second item, which
    // gives groups of two and two; the arrow's menu puts it after the third, which gives three and
    // one. With it off, both have the same three items and no line.
    const bool strict = IsFeatureOn(Feature::Strictautoformat);
    if (strict && fromEditTab) menu.AppendSeparator();
    menu.AppendItem(Command::AutoFormatNewNotes, L"Auto Formaat Nieuwe Noten");
    if (strict && !fromEditTab) menu.AppendSeparator();
    if (strict) menu.AppendItem(Command::StrictAutoFormat, L"Strikte Auto Formaat");
    return menu;
}

PopupMenu ChordDisplayMenu() {
    PopupMenu menu = MenuOf(submenu::ChordDisplay);
    // AppendSeparator gives back the menu, so the line and the item come together or not at all.
    if (IsFeatureOn(Feature::ChordNameStyleItem)) Append(menu.AppendSeparator(), submenu::ChordNameStyle);
    return menu;
}

PopupMenu SaveExportMenu() {
    PopupMenu menu;
    menu.AppendItem(Command::SaveButton, L"Bewaar als Varnelo-project...").AppendSeparator();
    menu.AppendTable(submenu::Exports);
    if (IsFeatureOn(Feature::ExportVideoItem)) Append(menu, submenu::ExportVideo);
    return menu;
}

// One row for a button whose menu can be built without knowing the window or the current tool.
struct ToolbarMenu {
    Command command;
    /// For the notice that there is no score.
    const wchar_t* name;
    // A plain function pointer, so a lambda in the table can't capture anything. A menu that needs
    // the window or the tools must be registered by itself, as the barline menu is.
    PopupMenu (*build)();
    void (Notices::*noScore)(const WideString&) = &Notices::ReportNoScore;
    /// Opens where the mouse is, or at a search result's anchor, rather than under the button.
    bool atMouse = false;
};

constexpr auto Dialog = &Notices::ShowNoScoreDialog;

// The handlers keep references to these rows, which is sound because the table lasts as long as
// the program.
constexpr ToolbarMenu Menus[] = {
    {Command::VoiceMenu, L"Stem", VoiceMenu, &Notices::ReportNoScore, true},
    {Command::BeamMenu, L"Waardestrepen", [] { return MenuOf(submenu::Beams); }, Dialog, true},
    {Command::SignatureMenu, L"Soorten", SignatureMenu, Dialog, true},
    {Command::RepeatMenu, L"Herhaling", RepeatMenu, &Notices::ReportNoScore, true},
    {Command::MeasureMenu, L"Maat", [] { return MenuOf(Bars); }, &Notices::ReportNoScore, true},
    {Command::TextMenu, L"Tekst",
     [] {
         return MenuOf({&submenu::LyricStyle, 1});
     },
     Dialog, true},
    {Command::ChordDisplayMenu, L"Weergave", ChordDisplayMenu, &Notices::ShowNoScoreCallout<ToolbarPage::Guitar>},
    {Command::SaveExportMenu, L"Bewaar", SaveExportMenu, &Notices::ShowNoScoreCallout<ToolbarPage::Score>, true},
    {Command::PrintMenu, L"Afdrukken", [] { return MenuOf(submenu::Printing); },
     &Notices::ShowNoScoreCallout<ToolbarPage::Score>, true},
};

void ShowBarLineMenu(MainScoreWindow& window, Notices& notices, const ToolSelection& tools) {
    if (!window.ActiveView()) return notices.ShowNoScoreDialog(L"Maatstreep");
    PopupMenu menu(ShortcutTable());
    for (const auto& [tool, text] : Barlines) {
        // The mark comes from the tool itself and not from the command's state, since the standard
        // barline's command also counts as checked for the double and final ones. With
        // FinalBarline current, only "Einde" is marked here.
        menu.AppendItem(CommandOf(tool), text, {.checked = tool == tools.CurrentTool()});
    }
    window.TrackMenuAtAnchorOrMouse(menu);
}

void ShowAutoFormatMenu(MainScoreWindow& window, Notices& notices) {
    // Returns without a notice, unlike the arrow's menu below.
    if (!window.ActiveView()) return;
    // The menu opens at the auto-format button of the edit tab, when that tab is there.
    if (std::ssize(window.Toolbar().Model().Tabs()) > static_cast<int>(ToolbarPage::Edit)) {
        // Pages count from zero, so page n exists only when there are more than n tabs. The page
        // is selected before the anchor is asked for, as the button that the menu hangs from is on
        // that page.
        notices.SelectPage(ToolbarPage::Edit);
    }
    const PopupMenu menu = AutoFormatMenu(true);
    // The states must be on the items before the menu is shown.
    window.ApplyCommandStates(menu.Handle());
    menu.TrackAtClientPoint(window.Handle(), window.MenuAnchor(Command::AutoFormatButton));
}

/// The auto-format button's arrow.
void ShowAutoFormatButtonMenu(MainScoreWindow& window, Notices& notices) {
    if (!window.ActiveView()) return notices.ShowNoScoreDialog(L"Auto Formaat");
    const PopupMenu menu = AutoFormatMenu(false);
    window.ApplyCommandStates(menu.Handle());
    menu.TrackAtCursor(window.Handle());
}

bool IsSignatureTool(Tool tool) {
    // A single range test, so the clefs, keys and time signatures must stay together in the Tool
    // enumeration, with the first clef at the start and 6/4 at the end.
    return IsToolIn(tool, Tool::FirstClef, Tool::TimeSixFour);
}

bool IsRepeatTool(Tool tool) {
    // Repeat signs and jump marks count as one range here, as they do in the run that registers
    // their commands.
    return IsToolIn(tool, Tool::BeginRepeat, Tool::LastJumpMark);
}

}  // namespace

// The handlers hold references to the window, the notices and the tools, so all three must live
// for as long as a command can run. Each handler asks for the active view when it runs, and so
// follows a change of tab.
void AddToolbarMenus(MainScoreWindow& window, Notices& notices, const ToolSelection& tools) {
    CommandTable& commands = window.Commands();
    for (const ToolbarMenu& menu : Menus) {
        CommandTable::Entry entry = commands.Add(menu.command, [&] {
            if (!window.ActiveView()) return (notices.*menu.noScore)(menu.name);
            // Built only once there is a view, so that without a score the user gets the notice
            // and no menu.
            const PopupMenu popup = menu.build();
            if (!menu.atMouse) return window.ShowMenu(popup);
            window.ApplyCommandStates(popup.Handle());
            window.TrackMenuAtAnchorOrMouse(popup);
        });
        // Only two rows can ever read as checked: with BeginRepeat current it is the repeat
        // button, with a clef the signature button. For every other command the expression is
        // false whatever the tool.
        entry.EnabledWhen(window.HasScore()).CheckedWhen([&] {
            const Tool tool = tools.CurrentTool();
            return menu.command == Command::SignatureMenu ? IsSignatureTool(tool)
                                                          : menu.command == Command::RepeatMenu && IsRepeatTool(tool);
        });
    }
    // These handlers deal with a missing score themselves, and the cloud menu needs none.
    commands.Add(Command::BarlineMenu, [&] { ShowBarLineMenu(window, notices, tools); });
    commands.Add(Command::AutoFormatMenu, [&] { ShowAutoFormatButtonMenu(window, notices); });
    commands.Add(Command::StrictModeMenu, [&] { ShowAutoFormatMenu(window, notices); });
    commands.Add(Command::CloudMenu, [&] { window.ShowMenu(MenuOf(submenu::Cloud)); });
    // The buttons of a tab are brought up to date when it comes to the front, as they are after any command.
    commands.Add({Command::ScoreToolbarTab, Command::EditToolbarTab, Command::NotationToolbarTab,
                  Command::HelpToolbarTab, Command::SuiteToolbarTab},
                 [] {});
    // These two tabs have variants, so their commands apply the variant each time they run, where
    // the tabs above need no work.
    commands.Add(Command::DrumsToolbarTab, [&] { ApplyDrumTabVariant(window.Toolbar()); });
    commands.Add(Command::GuitarToolbarTab, [&] { ApplyGuitarTabVariant(window.Toolbar()); });
}

}  // namespace varnelo
