/*
 * Shows the main window's short messages: a tip banner, a callout at a toolbar button, or a dialog
 * that offers commands. The notices about a tool that cannot act mostly look at the current
 * toolbar page first, pick a button on it and end in ShowCallout; where the page has no fitting
 * button, nothing appears. Banners share `held_`, the close command of a banner that must outlast
 * other commands. MainScoreWindow::OnCommand calls HideBannerUnlessHeld before it runs a command,
 * so a banner that is not held goes with the user's next one.
 */
#include "app/frame/notices.h"

#include "app/frame/main_score_window.h"
#include "editor/view/score_editor_view.h"
#include "vesk/controls/message_dialog.h"
#include "vesk/core/format.h"
#include "vesk/core/path.h"
#include "vesk/core/shell.h"

namespace varnelo {
namespace {

constexpr std::chrono::seconds CalloutTime{2};

struct CommandWord {
    Command command;
    const wchar_t* word;
};

// A command without a row here gets no notice, because ShowNothingToDoNotice takes a null word as
// a reason to stay silent.
constexpr CommandWord Verbs[] = {
    {Command::Cut, L"knip"},     {Command::Copy, L"kopieer"},     {Command::Paste, L"plak"},
    {Command::Redo, L"opnieuw"}, {Command::Delete, L"verwijder"}, {Command::Undo, L"ongedaan maken"},
};

constexpr CommandWord DrumTools[] = {
    {Command::DrumInstrumentMenu, L"Instrumenten"},
    {Command::DrumKitButton, L"Drumkit"},
    {Command::NoteHeadMenu, L"Nootkop"},
};

const wchar_t* FindWord(std::span<const CommandWord> table, Command command) {
    const auto found = std::ranges::find(table, command, &CommandWord::command);
    return found == table.end() ? nullptr : found->word;
}

}  // namespace

Notices::Notices(MainScoreWindow& window) : window_(window) {
    CommandTable& commands = window.Commands();
    // Each of these closes whichever banner is up, held or not. A held banner depends on this
    // handler, since OnCommand leaves it alone.
    commands.Add(
        {Command::CloseBanner, Command::CloseStrictModeBanner, Command::CloseFretNumberHint, Command::CloseUpDownHint},
        [this] { HideBanner(); });
    commands.Add(Command::ForgetBannerFile, [this] { bannerFile.clear(); });
    commands.Add(Command::OpenBannerFolder, [this] {
        // The exchange empties `bannerFile` as it hands over the path, so a repeated command does
        // nothing until another file is set.
        if (!bannerFile.empty()) OpenFolderInExplorer(GetFolderPart(std::exchange(bannerFile, {})));
    });
}

void Notices::ShowBanner(const WideString& text, std::vector<TipButton> buttons, const WideString& title) {
    // Without this, a plain banner that replaces a held one would inherit its hold and stay up
    // through the following commands.
    held_.reset();
    window_.Banner().ShowTitledTipBanner(title, text, std::move(buttons));
}

void Notices::ShowClosableBanner(const WideString& text, Command closeCommand) {
    held_.reset();
    window_.Banner().ShowTipBanner(text, {}, static_cast<CommandId>(closeCommand));
}

void Notices::ShowHeldBanner(const WideString& text, std::vector<TipButton> buttons, Command closeCommand) {
    window_.Banner().ShowTipBanner(text, std::move(buttons), static_cast<CommandId>(closeCommand));
    // From now on HideBannerUnlessHeld does nothing, until HideBanner or one of the two other
    // kinds of banner clears the hold.
    held_ = closeCommand;
}

bool Notices::IsBannerShown() const {
    return window_.Banner().IsShown();
}

void Notices::HideBanner() {
    held_.reset();
    window_.Banner().Hide();
}

void Notices::HideBannerUnlessHeld() {
    if (!held_) HideBanner();
}

void Notices::HideHeldBanner(Command closeCommand) {
    // The close command serves as the banner's identity: a caller can withdraw its own banner
    // without closing one held under another command. With nothing held the comparison is false.
    if (held_ == closeCommand && IsBannerShown()) HideBanner();
}

void Notices::ShowCallout(Command button, const WideString& text) {
    window_.Toolbar().ShowButtonCallout(button, text);
    calloutTimer_.StartOnce(CalloutTime, [this] { window_.GetBalloon().Hide(); });
}

ToolbarPage Notices::CurrentPage() const {
    return static_cast<ToolbarPage>(window_.Toolbar().CurrentTab());
}

void Notices::SelectPage(ToolbarPage page) {
    window_.Toolbar().SelectTab(static_cast<int>(page));
    // UpdateWindow paints at once instead of waiting for the message loop, which does not run
    // again until the command has finished.
    UpdateWindow(window_.Toolbar().Handle());  // A command brings its tab to the front before it goes on.
}

// The Notation page has no entry in NewScoreButtonOn, so a callout would never appear there; the
// dialog takes its place.
void Notices::ReportNoScore(const WideString& tool) {
    if (CurrentPage() == ToolbarPage::Notation) return ShowNoScoreDialog(tool);
    ShowNoScoreNotice(tool);
}

void Notices::ShowNoScoreDialog(const WideString& tool) {
    enum Choice { MakeScore = 6000, OpenScore };
    MessageDialog dialog{
        .owner = window_,
        .caption = Format(L"%s Uitgeschakeld", tool),
        .heading =
            Format(L"Open een bestaand project of voeg een nieuwe partituur toe om de tool %s te gebruiken.", tool),
        .buttons = {{MakeScore, L"Nieuwe Partituur", L"Maak een nieuwe partituur"},
                    {OpenScore, L"Open Partituur", L"Open een bestaande partituur vanaf schijf"}}};
    // An answer that is neither choice, such as a cancelled dialog, runs nothing.
    const int choice = TaskDialogMessage(dialog);
    if (choice == MakeScore) window_.Run(Command::NewScore);
    if (choice == OpenScore) window_.Run(Command::Open);
}

// The toolbar may lack the menu button or hide it; the callout then points at the plain button
// instead.
Command Notices::NewDrumScoreButton() const {
    const ToolbarButton* menu = window_.Toolbar().Model().FindButton(CommandId(Command::NewDrumScoreMenu));
    return menu && !menu->hidden ? Command::NewDrumScoreMenu : Command::NewDrumScore;
}

namespace {

WideString NoScoreText(const WideString& tool) {
    return Format(L"Voeg een nieuwe partituur toe om de tool %s te gebruiken.", tool);
}

}  // namespace

void Notices::ShowNoScoreNotice(const WideString& tool) {
    ShowNoScoreCalloutOn(CurrentPage(), tool);
}

void Notices::ShowAtNewScoreButton(const WideString& text) {
    if (const std::optional<Command> button = NewScoreButtonOn(CurrentPage())) ShowCallout(*button, text);
}

void Notices::ShowNoScoreCalloutOn(ToolbarPage page, const WideString& tool) {
    if (const std::optional<Command> button = NewScoreButtonOn(page)) ShowCallout(*button, NoScoreText(tool));
}

// Nothing for a page without such a button, and the callers then show no callout.
std::optional<Command> Notices::NewScoreButtonOn(ToolbarPage page) const {
    switch (page) {
        case ToolbarPage::Score:
            return Command::NewScoreMenu;
        case ToolbarPage::Drums:
            return NewDrumScoreButton();
        case ToolbarPage::Guitar:
            return Command::NewGuitarScoreMenu;
        default:
            return std::nullopt;
    }
}

void Notices::ShowNothingToSaveNotice() {
    // The callout needs a button on the visible page, so a save by shortcut from another page
    // gives no notice.
    if (CurrentPage() != ToolbarPage::Score) return;
    const bool split = window_.Toolbar().IsButtonShown(Command::SaveButton);
    ShowCallout(split ? Command::SaveButton : Command::Save, L"Niks om op te slaan.");
}

void Notices::ShowNothingToDoNotice(Command command) {
    if (CurrentPage() != ToolbarPage::Edit) return;
    if (const wchar_t* verb = FindWord(Verbs, command)) ShowCallout(command, Format(L"Niks om te %s.", verb));
}

// Stays silent for a command outside DrumTools, on another page or without a score. For
// NoteHeadMenu, a score without a percussion staff puts the callout at the button for a new drum
// score; with such a staff it appears at NoteHeadMenu itself and asks for a selection.
void Notices::ShowDrumToolNotice(Command command) {
    const wchar_t* tool = FindWord(DrumTools, command);
    if (!tool || CurrentPage() != ToolbarPage::Drums || !window_.ActiveView()) return;
    if (!window_.ActiveView()->GetScore().HasStaffOfType(StaffType::Percussion)) {
        ShowCallout(NewDrumScoreButton(),
                    Format(L"Voeg een nieuwe drumkitpartituur toe om de tool %s te gebruiken.", tool));
    } else if (command == Command::DrumKitButton) {
        ShowCallout(
            command,
            Format(L"Om de %s te gebruiken, maak een nieuwe drumkitpartituur of selecteer het drumkitnotenbalk", tool));
    } else {
        ShowCallout(command, Format(L"Plaats of selecteer drumkitnoten om de tool %s te gebruiken.", tool));
    }
}

void Notices::ShowTuningToolNotice() {
    if (CurrentPage() != ToolbarPage::Guitar || !window_.ActiveView()) return;
    // A tablature staff exists, so the user is sent to select it and the callout sits at the tool;
    // otherwise it sits at the button that makes a new guitar score.
    if (window_.ActiveView()->GetScore().HasStaffOfType(StaffType::Tablature)) {
        ShowCallout(
            Command::Tuning,
            L"Om de tool Afstemming te gebruiken, maak een nieuwe partituur of selecteer de tablatuur notenbalk.");
    } else {
        ShowCallout(Command::NewGuitarScoreMenu,
                    L"Voeg een nieuwe tablatuurscore toe om de tool Afstemming te gebruiken.");
    }
}

// Unlike the notices above, this one checks neither page nor score, so the caller must know that
// the button is in view.
void Notices::ShowSelectBarNotice() {
    ShowCallout(Command::InsertBar, L"Selecteer een meting om de tool Voeg Maat in te gebruiken.");
}

}  // namespace varnelo
