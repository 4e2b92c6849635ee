/*
 * Builds and updates the playback bar: its buttons, the play time, and the pop-up menus for tempo
 * and tempo scale. The Buttons table creates and refreshes the controls, while the two Slot rows
 * only say where they stand, so Layout can change rows without touching a command. A scale chosen
 * from a menu goes to the active view and reaches the bar at the next UpdateControls.
 * UpdateTempoDisplays keeps what the drop buttons last showed in tempo_ and tempoScale_, and
 * writes to them again only when the view differs.
 */
#include "app/frame/playback_bar.h"

#include <algorithm>
#include <optional>

#include "app/frame/item_ids.h"
#include "app/frame/main_score_window.h"
#include "app/tables/picture_run.h"
#include "editor/commands/tempo_presets.h"
#include "editor/view/score_editor_view.h"
#include "editor/vocabulary/code_runs.h"
#include "pictures/app.h"
#include "vesk/controls/buttons.h"
#include "vesk/core/date_time.h"
#include "vesk/core/format.h"

namespace varnelo {
namespace {

// One button of the bar. The command is both what it sends and the id by which the window finds
// the control.
struct BarButton {
    Command command;
    Picture picture;
    const wchar_t* tooltip;
    /// Drawn grey already, shown while the button is disabled; without it the button greys its picture itself.
    Picture disabledPicture = Picture::None;
};

// Every button of either row belongs here, because creation, enabling and hiding all go through
// this table. PlaybackMenu stands only in the compact row.
constexpr BarButton Buttons[] = {
    {Command::TempoOfRange, picture::QuarterBeat, L"Tempo- en nootlengte"},
    {Command::TempoScaleMenu, picture::PlaybackSpeed, L"Temposchaal"},
    {Command::Play, picture::PlayButton, L"Speel af (F3)", picture::PlayButtonIdle},
    {Command::Stop, picture::StopButton, L"Stop (F4)", picture::StopButtonIdle},
    {Command::PlaybackInstrument, picture::PlaybackInstrument, L"Selecteer afspeelinstrument (F6)"},
    {Command::PlayRepeats, picture::PlaybackRepeats, L"Schakel In/Uit herhalingen tijdens playback"},
    {Command::PlayPlacedNotes, picture::PlaybackOnClick, L"Schakel noot afspelen per klik In-/Uit"},
    {Command::Metronome, picture::PlaybackMetronome, L"Schakel metronoom in/uit"},
    {Command::MetronomeVolume, picture::PlaybackVolume, L"Metronoomvolume aanpassen"},
    {Command::PlaybackMenu, picture::PlaybackMore, L"Afspelen"},
};

/// A place in the row. Widths are in dialog units.
struct Slot {
    // As wide as the row is high, so the same slot fits both rows.
    static constexpr int Square = 0;
    // Not a width: SlotWidth counts it as 0, and Layout puts the real width in its place.
    static constexpr int Stretch = -1;

    ItemId item;
    int width = Square;
};

// NoItem makes Layout pass over the slot without moving a control. Each row must hold exactly two
// springs, since Layout divides the free width by 2.
constexpr Slot Spring = {NoItem, Slot::Stretch};
// clang-format off
constexpr Slot FullRow[] = {
    {Command::TempoOfRange, 68}, {Command::TempoScaleMenu, 68},
    Spring,
    {Command::Play}, {Command::Stop}, {item::PlayTime, 76},
    Spring,
    {Command::PlaybackInstrument}, {Command::PlayRepeats}, {Command::PlayPlacedNotes}, {Command::Metronome},
    {Command::MetronomeVolume},
};
// clang-format on
constexpr Slot CompactRow[] = {Spring, {Command::Play}, {Command::Stop}, {Command::PlaybackMenu}, Spring};

// In dialog units. The full row's controls are 22 high; the compact row's squares are 16, in the middle of the bar.
constexpr int BarHeight = 26;
constexpr int BarMargin = 2;
constexpr int CompactSquare = 16;
/// Between two controls of a row, in dialog units.
constexpr int Gap = 4;

// The index here is the command's place in the run from FirstTempoScale: 50 stands at index 4. The
// handlers index the array without a check, so the run may not have more commands than there are
// entries.
constexpr int TempoScalePercents[] = {10, 20, 25, 33, 50, 75, 100, 125, 150, 200, 250, 300};

// Count, read before each append, is the preset's index, so this menu must start empty and hold
// nothing before the presets.
PopupMenu TempoPresetMenu() {
    PopupMenu menu;
    for (const TempoPreset& preset : TempoPresets) {
        menu.AppendItem(CommandAt(Command::FirstTempoPreset, menu.Count()), preset.menuText);
    }
    return menu;
}

// The plain note lengths come first, then the dotted ones. Their ids come from the command runs,
// not from Count, because the presets already fill the menu's first places.
PopupMenu TempoAndBeatMenu() {
    PopupMenu menu = TempoPresetMenu();
    menu.AppendSeparator();
    for (const bool dotted : {false, true}) {
        const CommandCodeRun<DurationCode>& run = dotted ? DottedTempoNoteCommands : TempoNoteCommands;
        for (int index = 0; index < run.Count(); ++index) {
            const DurationCode code = run.CodeAt(index);
            menu.AppendItem(run.IdOf(code), WideString(dotted ? DottedDurationName(code) : DurationName(code)));
        }
    }
    return menu;
}

/// The drop button's own menu shows each scale as "%d%%"; the playback pop-up's submenu shows the bare number.
PopupMenu TempoScaleMenuIn(const wchar_t* format) {
    PopupMenu menu;
    for (const int percent : TempoScalePercents) {
        // The number of items so far picks the command: 25 is the third entry, is appended at
        // count 2 and gets the command two after FirstTempoScale.
        menu.AppendItem(CommandAt(Command::FirstTempoScale, menu.Count()), Format(format, percent));
    }
    return menu;
}

PopupMenu TempoScaleMenu() {
    return TempoScaleMenuIn(L"%d%%");
}

/// None for a beat of two dots or more, which has no picture: the button keeps the one it shows.
std::optional<Picture> BeatPicture(int ticks) {
    // Ticks that match no duration fall back to a default Duration, so the button still gets a
    // picture.
    const Duration beat = TicksToDuration(ticks).value_or(Duration{});
    if (beat.dots > 1) return std::nullopt;
    // A code that sorts before Whole is drawn as Whole, which keeps the index from pointing before
    // the start of the picture run.
    const int index = static_cast<int>(std::max(beat.code, DurationCode::Whole));
    return PictureAt(beat.dots > 0 ? picture::DottedWholeBeat : picture::WholeBeat, index);
}

/// In pixels, without the springs.
int SlotWidth(const NativeWindow& window, const Slot& slot, int height) {
    // Square is tested first, because its 0 would otherwise give no width. A stretching slot
    // becomes 0 through max.
    return slot.width == Slot::Square ? height : window.DluToPixelsX(std::max(slot.width, 0));
}

// Adds a gap after every slot, the springs and the last one too. The sum is therefore one gap more
// than the row really takes, which Layout makes good by adding a gap to the bar's width.
int RowWidth(const NativeWindow& window, std::span<const Slot> row, int height) {
    int width = 0;
    for (const Slot& slot : row) width += SlotWidth(window, slot, height) + window.DluToPixelsX(Gap);
    return width;
}

}  // namespace

// The controls come first: ResetPlayTime writes to the time display that CreateControls makes.
PlaybackBar::PlaybackBar(MainScoreWindow& window, const ScoreSound& sound)
    : window_(window),
      sound_(sound),
      time_({.text = RGB(0x30, 0x36, 0x40), .frame = RGB(0xB4, 0xB4, 0xB4), .cornerRadius = 4}) {
    CreateControls();
    AddCommands();
    ResetPlayTime();
}

void PlaybackBar::CreateControls() {
    for (const BarButton& button : Buttons) {
        const bool drops = button.command == Command::TempoOfRange || button.command == Command::TempoScaleMenu;
        SetButtonImage(window_.CreateButton(button.command, {}, BS_PUSHBUTTON | (drops ? DropArrowStyle : 0)),
                       button.picture);
        window_.AddTooltip(button.command, button.tooltip);
        if (button.command == Command::TempoOfRange) {
            // The drop part has a command of its own here, so the button itself still sends
            // TempoOfRange. The scale button uses one command for both.
            MakeDropButton(window_, button.command, Command::TempoPresetMenu);
        } else if (button.command == Command::TempoScaleMenu) {
            MakeDropButton(window_, button.command, Command::TempoScaleMenu);
        } else {
            MakeBorderFrameButton(window_, button.command);
        }
        // Only Play and Stop have such a picture. UpdateControls swaps it in and out when their
        // state turns.
        if (button.disabledPicture != Picture::None) KeepButtonImageWhenDisabled(window_.Item(button.command));
    }
    time_.Create(window_, item::PlayTime, 0);
}

void PlaybackBar::AddCommands() {
    CommandTable& commands = window_.Commands();
    // Takes a function, not a menu, so that the menu is built anew at each opening. Without an
    // active view nothing opens.
    const auto showWithScore = [this](PopupMenu (*build)()) {
        return [this, build] {
            if (window_.ActiveView()) window_.ShowMenu(build());
        };
    };
    const auto setScale = [this](int index) {
        if (ScoreEditorView* view = window_.ActiveView()) view->tempoScalePercent = TempoScalePercents[index];
    };
    commands.Add(Command::TempoPresetMenu, showWithScore(TempoPresetMenu));
    // The scale button follows Play: UpdateControls asks the table for this state and greys both
    // together.
    commands.Add(Command::TempoScaleMenu, showWithScore(TempoScaleMenu)).EnabledWhen([this] {
        return window_.Commands().IsEnabled(Command::Play);
    });
    // The tick follows the scale the bar shows, not the view directly. A scale that is not in the
    // table ticks nothing.
    commands.AddRun(Command::FirstTempoScale, Command::LastTempoScale, setScale).CheckedAt([this](int index) {
        return TempoScalePercents[index] == tempoScale_;
    });
    commands.Add(Command::PlaybackMenu, [this] { ShowPlaybackMenu(); });
}

// Gives the compact row what it leaves out of the full one. The items send the same commands as
// the full row's buttons.
void PlaybackBar::ShowPlaybackMenu() {
    PopupMenu menu;
    menu.AppendSubmenu(L"Tempo- en nootlengte", TempoAndBeatMenu())
        .AppendSubmenu(L"Temposchaal", TempoScaleMenuIn(L"%d"))
        .AppendSeparator()
        .AppendItem(Command::PlaybackInstrument, L"Afspeelinstrument...")
        .AppendItem(Command::PlayRepeats, L"Schakel Herhalingen in")
        .AppendItem(Command::PlayPlacedNotes, L"Schakel in Noot Afspelen bij Tik")
        .AppendItem(Command::Metronome, L"Schakel Metronoom in")
        .AppendItem(Command::MetronomeVolume, L"Metronoomvolume aanpassen");
    window_.ShowMenu(menu);
}

void PlaybackBar::ShowPlayTime(int64_t milliseconds) {
    time_.SetTime(FormatMilliseconds(milliseconds));
}

void PlaybackBar::UpdateControls() {
    // Without a view the controls stay as they are. UpdateTempoDisplays relies on this check, as
    // it dereferences the active view.
    if (!window_.ActiveView()) return;
    const CommandTable& commands = window_.Commands();
    for (const BarButton& button : Buttons) {
        const NativeWindow control = window_.Item(button.command);
        // The tempo button is also off during playback, even while its command is enabled.
        const bool enabled =
            commands.IsEnabled(button.command) && !(button.command == Command::TempoOfRange && sound_.IsPlaying());
        if (control.IsEnabled() != enabled) {
            control.Enable(enabled);
            if (button.disabledPicture != Picture::None) {
                SetButtonImage(control, enabled ? button.picture : button.disabledPicture);
            }
        }
        // A command that has no checked state counts as not latched.
        const bool latched = commands.IsChecked(button.command).value_or(false);
        if (IsButtonLatched(control) != latched) SetButtonLatched(control, latched);
    }
    UpdateTempoDisplays();
}

void PlaybackBar::UpdateTempoDisplays() {
    const ScoreEditorView& view = *window_.ActiveView();
    // Without selected bars this takes the first bar of a default BarRange. If the score has no
    // such bar, the score's own tempo is shown.
    const Measure* bar = view.GetScore().measures.At(view.GetSelection().Bars().value_or(BarRange{}).first);
    const Tempo tempo = bar ? bar->tempo : view.GetScore().tempo;
    // Stores the new tempo and compares the old one in a single step. tempo_ starts empty, which
    // differs from any tempo, so the first call always fills the button.
    if (std::exchange(tempo_, tempo) != tempo) {
        const NativeWindow button = window_.Item(Command::TempoOfRange);
        if (const std::optional<Picture> picture = BeatPicture(tempo.beat)) SetButtonImage(button, *picture);
        button.SetText(Format(L"= %d BPM", tempo.bpm));
    }
    if (std::exchange(tempoScale_, view.tempoScalePercent) != view.tempoScalePercent) {
        window_.SetDlgItemString(Command::TempoScaleMenu, Format(L"%d%%", tempoScale_));
    }
}

ItemRect PlaybackBar::Layout(const ItemRect& area, bool shown) {
    // A hidden bar has height 0, so the area comes back whole at the end.
    const int height = shown ? window_.DluToPixelsY(BarHeight) : 0;
    const int gap = window_.DluToPixelsX(Gap);
    ItemRect bar = ItemRect{area.x, area.Bottom() - height, area.width, height}.Inset(window_.DluToPixelsX(BarMargin),
                                                                                      window_.DluToPixelsY(BarMargin));
    std::span<const Slot> row;
    if (shown) {
        // The row fits when its width without the last gap is at most the bar's. If not, the
        // compact row is used, whatever its own width.
        row = RowWidth(window_, FullRow, bar.height) <= bar.width + gap ? std::span<const Slot>(FullRow) : CompactRow;
    }
    // Compares addresses, not contents; a hidden bar's empty span matches neither row.
    if (row.data() == CompactRow) {
        const int square = window_.DluToPixelsY(CompactSquare);
        bar = {bar.x, bar.y + (bar.height - square) / 2, bar.width, square};
    }

    // Half of the free width for each spring. With a bar of 300 pixels, squares of 32 and gaps of
    // 8, the compact row measures 3 * 32 + 5 * 8 = 136, so a spring is (308 - 136) / 2 = 86. Play
    // then starts at 94 and the last square ends at 206, 94 from the right edge.
    const int spring = (bar.width + gap - RowWidth(window_, row, bar.height)) / 2;
    int x = bar.x;
    for (const Slot& slot : row) {
        const int width = slot.width == Slot::Stretch ? spring : SlotWidth(window_, slot, bar.height);
        if (slot.item != NoItem) window_.SetDlgItemPos(slot.item, {x, bar.y, width, bar.height});
        x += width + gap;
    }
    // Hides the controls that the chosen row leaves out. For a hidden bar the row is empty, so all
    // of them go.
    const auto showIfPlaced = [&](ItemId id) {
        window_.ShowDlgItem(id, std::ranges::any_of(row, [id](const Slot& slot) { return slot.item == id; }));
    };
    for (const BarButton& button : Buttons) showIfPlaced(button.command);
    showIfPlaced(item::PlayTime);
    return {area.x, area.y, area.width, area.height - height};
}

}  // namespace varnelo
