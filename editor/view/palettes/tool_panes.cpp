/*
 * Builds the two palettes of the editor, one with notes and rests and one with folding groups of
 * other tools, and links their buttons to the host. Tables of captions, tooltips and pictures
 * become PaletteItems, from which each PaletteGrid makes its buttons. A click ends in
 * ToolPanes::OnClick, which selects a tool or runs a command; the marks on the buttons come back
 * separately, through ShowCurrent and the two voice methods. The groups and the chord panel come
 * into being when the toolbox is initialised, so lookups before that find none.
 */
#include "editor/view/palettes/tool_panes.h"

#include "editor/view/palettes/fretboard_chord_panel.h"
#include "editor/vocabulary/code_runs.h"
#include "editor/vocabulary/display_names.h"
#include "pictures/app.h"

namespace varnelo {
namespace {

using enum Tool;

// Each grid creates its buttons in a window of its own, so the same ids can be used again in the
// next group.
constexpr ItemId FirstButtonId = 1000;

// A row gives a caption, a picture or both. With a picture the button draws that and leaves the
// caption out.
struct ToolRow {
    Tool tool;
    const wchar_t* caption;
    const wchar_t* tooltip;
    Picture picture = Picture::None;
};

/// The palette's own tips; the menu names the line an octave lower "8vb".
ToolRow OctaveLineRow(OctaveLineType type, Picture picture) {
    // Indexed by the number of the line type, so the order has to follow OctaveLineType. The check
    // below catches a missing tip, but not two that are swapped.
    constexpr const wchar_t* Tips[]{L"8va (Één octaaf hoger)", L"8va (Eén octaaf lager)", L"15ma (Twee octaven hoger)",
                                    L"15mb (Twee octaven lager)"};
    static_assert(std::size(Tips) == std::size(OctaveLineNames));
    return {OctaveLineTools.IdOf(type), {}, Tips[static_cast<size_t>(type)], picture};
}

PaletteItem ItemOf(const ToolRow& row) {
    // Picture rows have a null caption, which becomes an empty text before a string is made from
    // it.
    return {ToolCommand(row.tool), true, row.picture, row.caption ? row.caption : L"", row.tooltip};
}

Picture PictureAt(Picture first, int index) {
    // Counts on the pictures of a series having consecutive numbers.
    return static_cast<Picture>(static_cast<int>(first) + index);
}

bool HasVoiceButton(int voice) {
    // -1 is let through on purpose: it has no button, and passing it on clears the marks of the
    // others.
    return voice >= -1 && voice < VoiceCount;
}

/// No command for -1.
int VoiceCommand(int voice) {
    return voice < 0 ? 0 : static_cast<int>(CommandAt(Command::FirstInputVoice, voice));
}

std::vector<PaletteItem> NoteToolItems() {
    constexpr const wchar_t* Values[] = {L"Hele",      L"Halve",           L"Kwart",          L"Achtste",
                                         L"Zestiende", L"Tweeëndertigste", L"Vierenzestigste"};
    std::vector<PaletteItem> items;
    // Notes and rests alternate, so the two columns of the pane show each note beside its rest.
    // The multi-bar rest comes fifteenth and starts an eighth row.
    for (int value = 0; value < std::ssize(Values); ++value) {
        const WideString name = Values[value];
        // The note values take every other tool number, while their pictures follow each other
        // directly. For "Kwart", at index 2, that is WholeNote plus 4 but the first picture plus
        // 2.
        items.push_back({ToolCommand(ToolAt(WholeNote, 2 * value)),
                         true,
                         PictureAt(picture::WholeNoteTool, value),
                         {},
                         name + L" Noot"});
        items.push_back({ToolCommand(ToolAt(WholeRest, 2 * value)),
                         true,
                         PictureAt(picture::WholeRestTool, value),
                         {},
                         name + L" Rust"});
    }
    items.push_back({ToolCommand(MultiBarRest), true, picture::MultiBarRestTool, {}, MultiBarRestName});
    return items;
}

/// One folding group of the toolbox.
struct GroupRow {
    const wchar_t* title;
    ToolboxGroup key;
    /// Zero fits as many square buttons as there is room for.
    int columns;
    std::vector<PaletteItem> items;
};

std::vector<PaletteItem> ToolItems(std::initializer_list<ToolRow> rows) {
    std::vector<PaletteItem> items;
    for (const ToolRow& row : rows) items.push_back(ItemOf(row));
    return items;
}

/// The tools from `first` to `last`, with a caption and a tooltip for each, in the order of their numbers.
template <Tool first, Tool last, size_t Captions, size_t Tooltips>
std::vector<PaletteItem> ToolRun(const wchar_t* const (&captions)[Captions],
                                 const wchar_t* const (&tooltips)[Tooltips]) {
    // A list that is too short or too long stops the build. The order is not checked: a swapped
    // caption would sit on a button that selects a different tool.
    static_assert(Captions == ToolIndex(last, first) + 1, "one caption for each tool of the run");
    static_assert(Tooltips == Captions, "one tooltip for each caption");
    std::vector<PaletteItem> items;
    for (size_t index = 0; index < Captions; ++index) {
        // The tool follows from the position alone, so a caption in the middle cannot be left out
        // without shifting those after it.
        items.push_back({ToolCommand(ToolAt(first, static_cast<int>(index))), true, Picture::None, captions[index],
                         tooltips[index]});
    }
    return items;
}

std::vector<PaletteItem> VoiceItems() {
    std::vector<PaletteItem> items;
    for (int voice = 0; voice < VoiceCount; ++voice) {
        const WideString number = std::to_wstring(voice + 1);
        // Voices count from zero but are shown from one, so the button "1" sends the command of
        // voice 0. These are plain commands, not tools, hence the false.
        items.push_back({static_cast<int>(CommandAt(Command::FirstInputVoice, voice)), false, Picture::None, number,
                         L"Selecteer Spraak " + number});
    }
    return items;
}

// clang-format off
std::vector<GroupRow> GroupRows() {
    // The groups are added to the toolbox in the order they have here.
    std::vector<GroupRow> rows;
    rows.push_back({L"Spraken", ToolboxGroup::Voices, 4, VoiceItems()});
    std::vector<PaletteItem> relations = ToolItems({
        {Slur, L"Legatoboog", L"Legatoboog", picture::SlurTool},
        {PhraseMark, L"Woord", L"Woordmarkering"},
        {Tool::Tuplet, L"Tuplet", L"Tuplet", picture::TupletTool},
        {Text, L"Tekst", L"Tekst", picture::TextTool},
        {Lyrics, L"Liedtekst", L"Liedtekst", picture::LyricsTool},
    });
    // Ties are commands that run at once, so they cannot be listed with the tools above and are
    // added by hand.
    relations.push_back({static_cast<int>(Command::Tie), false, Picture::None, L"Overbinding", L"Enkele Overbinding"});
    relations.push_back({static_cast<int>(Command::MultipleTie), false, Picture::None, L"Meerdere", L"Meerdere Overbindingen"});
    rows.push_back({L"Relaties", ToolboxGroup::Relations, 2, std::move(relations)});
    // Zero columns suits buttons that show only a picture: they stay square and as many go in a
    // row as will fit.
    rows.push_back({L"Dynamiek", ToolboxGroup::Dynamics, 0, ToolItems({
        {Pianississimo, {}, L"Pianississimo", picture::PianississimoTool},
        {Pianissimo, {}, L"Pianissimo", picture::PianissimoTool},
        {Piano, {}, L"Piano", picture::PianoTool},
        {MezzoPiano, {}, L"Mezzo-piano", picture::MezzoPianoTool},
        {MezzoForte, {}, L"Mezzo-forte", picture::MezzoForteTool},
        {Forte, {}, L"Forte", picture::ForteTool},
        {Fortissimo, {}, L"Fortissimo", picture::FortissimoTool},
        {Fortississimo, {}, L"Fortississimo", picture::FortississimoTool},
        {Crescendo, {}, L"Crescendo", picture::CrescendoTool},
        {Diminuendo, {}, L"Decrescendo / Diminuendo", picture::DiminuendoTool},
        {Sforzato, {}, L"Sforzato", picture::SforzatoTool},
        {Sforzando, {}, L"Sforzando", picture::SforzandoTool},
        {Forzando, {}, L"Forzando", picture::ForzandoTool},
        {FortePiano, {}, L"Forte piano", picture::FortePianoTool},
        {Rinforzando, {}, L"Rinforzando", picture::RinforzandoTool},
    })});
    // The captions run from FirstClef to LastClef in the order of the tool numbers, so "TAB", the
    // sixth, selects the tool five after FirstClef.
    rows.push_back({L"Sleutels", ToolboxGroup::Clefs, 3, ToolRun<FirstClef, LastClef>(
        {L"Hoog", L"Bas", L"Alt", L"Tenor", L"8vb", L"TAB", L"Perc."},
        {L"Hoge Tonen", L"Bas", L"Alt", L"Tenor", L"Hoge Tonen 8vb", L"Tablatuur", L"Percussie"})});
    // C comes first, then the seven sharp keys and then the seven flat ones, so F is at index 8.
    // KeyNames must have the same order and the same fifteen entries.
    rows.push_back({L"Toonsoorten", ToolboxGroup::Keys, 4, ToolRun<FirstKey, LastKey>(
        {L"C", L"G", L"D", L"A", L"E", L"B", L"F#", L"C#", L"F", L"Bb", L"Eb", L"Ab", L"Db", L"Gb", L"Cb"},
        KeyNames)});
    // "6/4" stands after the entry with the dots because the run follows the tool numbers, not the
    // kind of measure.
    rows.push_back({L"Maatsoorten", ToolboxGroup::TimeSignatures, 4, ToolRun<TimeFourFour, TimeSixFour>(
        {L"4/4", L"3/4", L"2/4", L"2/2", L"6/8", L"C", L"¢", L"Vrij", L"...", L"6/4"},
        {L"4/4", L"3/4", L"2/4", L"2/2", L"6/8", L"4/4 common time", L"2/2 alla breve", L"Vrije Tijd",
         L"Aangepast...", L"6/4"})});
    // The three repeat signs form a run with captions only. The endings have pictures, which
    // ToolRun does not take, so they are listed separately and joined on: eight buttons in two
    // rows of four.
    std::vector<PaletteItem> repeats = ToolRun<BeginRepeat, DoubleRepeat>({L"|:", L":|", L":|:"},
                                               {L"Begin Herhalen", L"Einde Herhalen", L"Dubbele Herhaling"});
    const std::vector<PaletteItem> voltas = ToolItems({
        {Volta, {}, L"Volta", picture::VoltaTool},
        {FirstEnding, {}, L"Prima volta", picture::FirstEndingTool},
        {OpenSecondEnding, {}, L"Open seconda volta", picture::OpenEndingTool},
        {ClosedSecondEnding, {}, L"Gesloten seconda volta", picture::SecondEndingTool},
        {ThirdEnding, {}, L"Terza Volta", picture::ThirdEndingTool},
    });
    repeats.insert(repeats.end(), voltas.begin(), voltas.end());
    rows.push_back({L"Herhalingen", ToolboxGroup::Repeats, 4, std::move(repeats)});
    // Many of these captions are too long for a square button, so two wide columns are used.
    rows.push_back({L"Markeerders", ToolboxGroup::JumpMarks, 2, ToolRun<FirstJumpMark, LastJumpMark>(
        {L"Geen", L"Coda", L"Segno", L"D.S.", L"D.C.", L"D.S. al Coda", L"D.C. al Coda", L"Fine", L"D.S. al Fine",
         L"D.C. al Fine", L"To Coda"},
        JumpMarkNames)});
    // The pedal tools are counted from FirstPedalLine, with offsets 1 to 4 for the later ones, so
    // each picture has to match its tool's offset. The last three rows have no picture and show
    // their caption.
    std::vector<PaletteItem> lines = ToolItems({
        OctaveLineRow(OctaveLineType::OctaveUp, picture::OctaveUpTool),
        OctaveLineRow(OctaveLineType::OctaveDown, picture::OctaveDownTool),
        OctaveLineRow(OctaveLineType::TwoOctavesUp, picture::TwoOctavesUpTool),
        OctaveLineRow(OctaveLineType::TwoOctavesDown, picture::TwoOctavesDownTool),
        {FirstPedalLine, {}, L"Pedaal", picture::PedalTool},
        {ToolAt(FirstPedalLine, 1), {}, L"Pedaal (Geen lijn)", picture::PedalMarkTool},
        {ToolAt(FirstPedalLine, 2), {}, L"Pedaallift", picture::PedalLiftTool},
        {ToolAt(FirstPedalLine, 3), {}, L"Pedaal lift opnieuw", picture::PedalRetakeTool},
        {ToolAt(FirstPedalLine, 4), {}, L"Pedaallift einde", picture::PedalEndTool},
        {PalmMute, L"P.M.", L"Demp Palm"},
        {LetRing, L"Ring", L"Laat Bellen"},
        {Vibrato, L"~~~", L"Vibrato"},
    });
    rows.push_back({L"Lijnen", ToolboxGroup::Lines, 4, std::move(lines)});
    rows.push_back({L"Tempowijziging", ToolboxGroup::TempoChanges, 2, ToolRun<FirstTempoChange, LastTempoChange>(
        {L"a tempo", L"Tempo I", L"rit.", L"rall.", L"accel.", L"poco rit.", L"poco rall.", L"poco accel.",
         L"molto rit.", L"molto rall.", L"molto accel."},
        {L"A Tempo", L"Tempo Primo", L"Ritardando", L"Rallentando", L"Accelerando", L"Poco ritardando",
         L"Poco rallentando", L"Poco accelerando", L"Molto ritardando", L"Molto rallentando", L"Molto accelerando"})});
    // Where a caption is shortened to fit, the tooltip has the longer form, as with "Mart. lift"
    // and "Martellato lift".
    rows.push_back({L"Handbellen", ToolboxGroup::Handbells, 2, ToolRun<FirstHandbell, LastHandbell>(
        {L"Damp", L"Echo", L"Gyro", L"Laat trillen", L"Hamer", L"Hamer lift", L"Hamer susp.", L"Martellato",
         L"Mart. lift", L"Pluck", L"Ring", L"Ring touch", L"Schudden", L"Thumb damp", L"Tower swing"},
        {L"Damp", L"Echo", L"Gyro", L"Laat trillen", L"Hamer", L"Hamer lift", L"Hamer suspend", L"Martellato",
         L"Martellato lift", L"Pluck", L"Ring", L"Ring touch", L"Schudden", L"Thumb damp", L"Tower swing"})});
    return rows;
}
// clang-format on

}  // namespace

/// A folding group of buttons.
class PaletteGroup final : public CollapsiblePanel {
public:
    // The base class is initialised before row_, so the title and key are read before the row is
    // moved away.
    PaletteGroup(GroupRow row, Shortcuts shortcuts, std::function<void(const PaletteItem&)> onClick)
        : CollapsiblePanel(row.title, row.key, row.key != ToolboxGroup::Voices && row.key != ToolboxGroup::Relations),
          row_(std::move(row)),
          shortcuts_(shortcuts),
          onClick_(std::move(onClick)) {
        grid_.SetColumns(row_.columns);
    }

    const PaletteGrid& Grid() const { return grid_; }
    // Asks the table rather than the buttons, so it also answers before the buttons have been
    // created.
    bool Holds(int command) const {
        return std::ranges::any_of(row_.items, [&](const PaletteItem& item) { return item.command == command; });
    }

private:
    // Until this has run the grid has no buttons: its height is zero, and checking a command marks
    // nothing.
    void OnInitBody() override { grid_.Create(*this, row_.items, shortcuts_, FirstButtonId, onClick_); }
    int BodyHeight(int width) override { return grid_.Height(width); }
    void LayoutBody(const ItemRect& area) override { grid_.LayOut(area); }

    GroupRow row_;
    Shortcuts shortcuts_;
    std::function<void(const PaletteItem&)> onClick_;
    PaletteGrid grid_;
};

// The pane with notes and rests, in two fixed columns. It scrolls vertically when the grid is
// higher than the window.
class ToolPanes::NoteToolPane final : public ModelessDialog {
public:
    NoteToolPane(Shortcuts shortcuts, std::function<void(const PaletteItem&)> onClick)
        : ModelessDialog({.scrollVertically = true}), shortcuts_(shortcuts), onClick_(std::move(onClick)) {
        grid_.SetColumns(2);
    }

    const PaletteGrid& Grid() const { return grid_; }

private:
    void OnInit() override { grid_.Create(*this, NoteToolItems(), shortcuts_, FirstButtonId, onClick_); }
    void LayoutAt(const ItemRect& area) override {
        // The height depends on the width, so the content size is worked out again at each layout.
        // The grid then gets its full height, not just the visible part.
        SetContentSize({area.width, grid_.Height(area.width)});
        grid_.LayOut({area.x, area.y, area.width, grid_.Height(area.width)});
    }

    Shortcuts shortcuts_;
    std::function<void(const PaletteItem&)> onClick_;
    PaletteGrid grid_;
};

// The pane with the folding groups. It is handed a function that makes the chord panel, because
// the panel's callback needs the ToolPanes object around it.
class ToolPanes::ToolboxPane final : public PaneHost {
public:
    ToolboxPane(Shortcuts shortcuts, std::function<void(const PaletteItem&)> onClick,
                std::function<std::unique_ptr<FretboardChordPanel>()> makeChords)
        : PaneHost({}, {.reorderable = true}),
          shortcuts_(shortcuts),
          onClick_(std::move(onClick)),
          makeChords_(std::move(makeChords)) {}

    // Pointers to groups that were handed to the stack, so they may be used only as long as the
    // stack keeps them. The chord panel is not among them, which is why other methods treat it
    // apart.
    std::vector<PaletteGroup*> groups;

private:
    void OnInit() override {
        // The base class initialises itself before panes are added to its stack.
        PaneHost::OnInit();
        for (GroupRow& row : GroupRows()) {
            // The row is moved out of the temporary list, which is not used after this loop.
            groups.push_back(&Stack().Add(std::make_unique<PaletteGroup>(std::move(row), shortcuts_, onClick_)));
        }
        // Added after the loop, so the chords follow the groups of buttons.
        Stack().Add(makeChords_());
    }

    Shortcuts shortcuts_;
    std::function<void(const PaletteItem&)> onClick_;
    std::function<std::unique_ptr<FretboardChordPanel>()> makeChords_;
};

ToolPanes::ToolPanes(EditorFrame& host, Shortcuts shortcuts) : host_(host), shortcuts_(shortcuts) {
    // Both panes keep a copy of this callback, which holds `this`. The object therefore has to
    // stay at one address for as long as the panes can be clicked.
    const auto onClick = [this](const PaletteItem& item) { OnClick(item); };
    noteTools_ = std::make_unique<NoteToolPane>(shortcuts_, onClick);
    toolbox_ = std::make_unique<ToolboxPane>(shortcuts_, onClick, [this] {
        auto chords = std::make_unique<FretboardChordPanel>(
            ToolboxGroup::Chords, host_.OwnerWindow(),
            [this](const ChordSymbolData& chord) { host_.SelectTool(Tool::ChordDiagram, {chord}); });
        // The stack becomes the owner; this pointer is kept to reach the panel later. It is set
        // only when the toolbox calls the function, so users of chords_ check it for null.
        chords_ = chords.get();
        return chords;
    });
}

// Defined here, where both pane classes are complete, as deleting them through their pointers
// requires.
ToolPanes::~ToolPanes() = default;

void ToolPanes::Create(Window& owner) {
    noteTools_->Create(owner);
    toolbox_->Create(owner);
    // Both panes start hidden, and the host shows them by their window handles.
    noteTools_->Show(false);
    toolbox_->Show(false);
}

HWND ToolPanes::NoteTools() const {
    return noteTools_->Handle();
}

HWND ToolPanes::Toolbox() const {
    return toolbox_->Handle();
}

const PaneStack& ToolPanes::Groups() const {
    return toolbox_->Stack();
}

void ToolPanes::OnClick(const PaletteItem& item) {
    if (!item.isTool) return host_.RunCommand(static_cast<Command>(item.command));
    // Undoes ToolCommand: a command of FirstToolCommand plus 3 is the tool with number 3.
    host_.SelectTool(static_cast<Tool>(item.command - FirstToolCommand));
}

void ToolPanes::ShowCurrent(Tool tool) {
    const int command = ToolCommand(tool);
    noteTools_->Grid().Check(command);
    for (PaletteGroup* group : toolbox_->groups) {
        // No voice button has a tool's command, so checking the voice group as well would release
        // the button of the input voice at every change of tool.
        if (group != VoiceGroup()) group->Grid().Check(command);
    }
}

PaletteGroup* ToolPanes::VoiceGroup() const {
    // Null until the toolbox has made its groups, so each caller tests the result before using it.
    const auto found = std::ranges::find(toolbox_->groups, ItemId(ToolboxGroup::Voices), &PaletteGroup::Key);
    return found == toolbox_->groups.end() ? nullptr : *found;
}

void ToolPanes::MarkInputVoiceButton(int voice) {
    // The input voice is shown by a pressed button. For -1 the command is 0, which matches no
    // button, so all of them are released.
    if (HasVoiceButton(voice) && VoiceGroup()) VoiceGroup()->Grid().Check(VoiceCommand(voice));
}

void ToolPanes::MarkSelectedVoiceButton(int voice) {
    // When the group does not exist yet, markedVoice_ stays as it was, so a later call with the
    // same voice still sets the font.
    if (voice == markedVoice_ || !HasVoiceButton(voice) || !VoiceGroup()) return;
    SetVoiceButtonFonts(markedVoice_, voice);
    markedVoice_ = voice;
}

// Shows the voice of the selection in bold, apart from the pressed button of the input voice; one
// button can have both marks. Going from 0 to 2 takes the bold from "1" and gives it to "3", and
// with -1 as the old voice there is nothing to take away. The caller makes sure that the voice
// group exists.
void ToolPanes::SetVoiceButtonFonts(int oldVoice, int newVoice) const {
    for (const auto& button : VoiceGroup()->Grid().Buttons()) {
        const int command = button->Item().command;
        if (command == VoiceCommand(oldVoice)) button->SetEmphasised(false);
        if (command == VoiceCommand(newVoice)) button->SetEmphasised(true);
    }
}

// Lists the checked buttons, not those held down by the mouse: first the note palette, then the
// groups in their order. The input voice is therefore included beside the current tool.
std::vector<int> ToolPanes::PressedCommands() const {
    std::vector<int> pressed;
    const auto collect = [&](const PaletteGrid& grid) {
        for (const auto& button : grid.Buttons()) {
            if (button->IsChecked()) pressed.push_back(button->Item().command);
        }
    };
    collect(noteTools_->Grid());
    for (const PaletteGroup* group : toolbox_->groups) collect(group->Grid());
    return pressed;
}

std::vector<int> ToolPanes::EmphasisedCommands() const {
    std::vector<int> emphasised;
    if (!VoiceGroup()) return emphasised;
    for (const auto& button : VoiceGroup()->Grid().Buttons()) {
        if (button->IsEmphasised()) emphasised.push_back(button->Item().command);
    }
    return emphasised;
}

void ToolPanes::SelectPaletteTool(Tool tool) {
    const int command = ToolCommand(tool);
    // The chord panel is not in `groups`, so its key serves as the answer when no group holds the
    // tool.
    ItemId key = ToolboxGroup::Chords;
    for (PaletteGroup* group : toolbox_->groups) {
        if (group->Holds(command)) key = group->Key();
    }
    // The fallback is right only for the two chord tools. Any other tool without a group, such as
    // a note, which has its button in the other pane, leaves the toolbox as it is.
    if (tool != Tool::ChordDiagram && tool != Tool::NewChord && key == ItemId(ToolboxGroup::Chords)) return;
    // Opened before scrolling, so that the scroll position is worked out with the group at its
    // full height.
    toolbox_->Stack().SetExpanded(key, true);
    toolbox_->Stack().ScrollToPane(key);
}

HWND ToolPanes::ButtonOf(Command command) const {
    // IsWindowVisible is also false when a parent window is hidden, so a button inside a hidden
    // frame is not returned.
    if (!IsWindowVisible(toolbox_->Handle())) return nullptr;
    for (const PaletteGroup* group : toolbox_->groups) {
        for (const auto& button : group->Grid().Buttons()) {
            // Only buttons that send a command count; a tool's button is passed over even if the
            // numbers were equal.
            if (!button->Item().isTool && button->Item().command == static_cast<int>(command)) return button->Handle();
        }
    }
    return nullptr;
}

POINT ToolPanes::GetPaletteGroupRect() const {
    // Gives the top left corner of the chord panel in screen coordinates, or 0, 0 while the panel
    // has no window.
    if (!chords_ || !chords_->Exists()) return {};
    const ItemRect rect = chords_->ScreenRect();
    return {rect.x, rect.y};
}

std::optional<ChordSymbolData> ToolPanes::ChosenChord() const {
    // Empty both when there is no panel yet and when no chord is selected in it.
    return chords_ ? chords_->Selected() : std::nullopt;
}

void ToolPanes::SetChordStringCount(int strings) {
    // Stored first and as given. A panel that is made later reads the setting in its constructor,
    // one that exists is told directly, and both clamp the number themselves.
    FretboardPanelStrings.Write(strings);
    if (chords_) chords_->SetStringCount(strings);
}

}  // namespace varnelo
