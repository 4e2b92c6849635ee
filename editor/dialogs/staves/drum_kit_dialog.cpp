/*
 * Edits a private copy of a drum kit in a modal dialog, with a row for each MIDI note and, beside
 * the list, the controls for the selected one. LoadEntry fills the controls from the kit while
 * loading_ is set; changes by the user go the other way, through ChangeEntry and ChangeNote, which
 * update the copy, the row and the preview at once. Cancelling therefore only has to discard the
 * copy, and OK returns a new kit made from it.
 */
#include "editor/dialogs/staves/drum_kit_dialog.h"

#include <tuple>

#include "editor/dialogs/form_rows.h"
#include "editor/dialogs/staves/drum_note_preview.h"
#include "pictures/setup.h"
#include "score/model/instruments/general_midi.h"
#include "vesk/controls/list_columns.h"
#include "vesk/core/features.h"
#include "vesk/core/format.h"
#include "vesk/core/help_pages.h"
#include "vesk/core/number_text.h"
#include "vesk/core/scope.h"
#include "vesk/window/dialog.h"
#include "vesk/window/timer.h"
#include "vesk/window/tooltips.h"

namespace varnelo {
namespace {

enum Control {
    ListId = 10000,
    NameLabelId,
    NameId,
    NoteheadLabelId,
    NoteheadId,
    PositionLabelId,
    PositionId,
    PositionEditId,
    PreviewId,
    ClearId,
    RestoreId,
    DefaultId = 10012
};

// ShowRow fills its cells in this order and NoteNameColumn is an index into it, so a column added
// or moved here has to change there too.
constexpr ListColumn Columns[] = {
    {L"MIDI-noot#", 10}, {L"Nootnaam", 10},     {L"Instrumentnaam", 20, LVCFMT_LEFT, true},
    {L"Nootkop", 10},    {L"Notenbalklijn", 8}, {L"Standaard", 8}};
constexpr int NoteNameColumn = 1;

/// By NoteheadGroup.
constexpr const wchar_t* NoteheadShapeNames[] = {L"Normaal",           L"Kruis", L"Diamant",   L"Triangle Boven",
                                                 L"Triangle Omlaag",   L"Plus",  L"Omcirkeld", L"Vooruit Geslagen",
                                                 L"Achteruit Geslagen"};

// Positions count lines and spaces: the preview draws the staff's lines at 0, 2, 4, 6 and 8, so -4
// and 12 each lie on the second ledger line outside the staff.
constexpr int LowestPosition = -4;
constexpr int HighestPosition = 12;

/// Such as "C#4/Db4"; empty for a number that is no MIDI note.
WideString MidiNoteName(int note) {
    if (note < 0 || note >= PitchCount) return {};
    return IsBlackKey(note) ? PitchName(note, true) + L'/' + PitchName(note, false) : PitchName(note, true);
}

/// A row of the list is the MIDI note of the same number.
class DrumKitDialog final : public Dialog {
public:
    explicit DrumKitDialog(const DrumKit& kit) : kit_(kit) {}

    const DrumKit& Kit() const { return kit_; }

private:
    void OnInit() override {
        SetText(L"Bewerk Slaginstrumenten");
        SetIcons(static_cast<int>(picture::DrumKitIcon), static_cast<int>(picture::DrumKitIcon));
        CreateList();
        CreateEntryControls(FormRows(*this, Layout().AddColumnGap().AddColumnGap().AddGrid()));
        AddCancelHelpButtons();
        // 440 by 240 dialog units, and 48 wider for the note names.
        FitToLayout(DluToPixelsX(IsFeatureOn(Feature::Drumkitmidinotename) ? 488 : 440));
        const ItemRect client = ClientRect();
        // Only ever makes the dialog higher: a layout that needs more than 240 units keeps its own
        // height.
        ResizeClientArea(client.width, std::max(client.height, DluToPixelsY(240)));
        CentreOnParent();
        // The handlers are connected last, so selecting the first row here calls none of them and
        // LoadEntry has to be called by hand. It also means that building the controls cannot
        // write to the kit.
        List(ListId).SelectOnly(0);
        LoadEntry();
        ConnectControls();
    }

    void CreateList() {
        const bool showsNoteNames = IsFeatureOn(Feature::Drumkitmidinotename);
        const ListView list = CreateListView(ListId);
        ListViewAddColumns(list, Columns);
        // The column is hidden rather than left out, so the column numbers in ShowRow hold with or
        // without note names.
        SetListColumnVisible(list, NoteNameColumn, showsNoteNames);
        AddTooltip(ListId, L"Instrumentlijst van drumkits");
        Layout().AddArea(ListId, {showsNoteNames ? 82.0f : 70.0f, 25});
        for (int note = 0; note < PitchCount; ++note) {
            list.InsertItem({});
            ShowRow(note);
        }
    }

    /// The column beside the list is as narrow as the dialog's width leaves it: its fields take 18 characters.
    void CreateEntryControls(FormRows form) {
        constexpr float FieldColumns = 18;
        LayoutBox& name = form.Row(NameId, L"Instrumentnaam:", NameLabelId);
        CreateEdit(NameId).LimitText(MaxShortTextLength);
        name.AddEdit(NameId, FieldColumns);

        LayoutBox& buttons = form.Row(ClearId, {});
        // The two buttons and the gap between them fill the width of a field: 200 pixels with a
        // gap of 6 would give 97 each.
        const int buttonWidth = (ColumnsToPixels(FieldColumns) - DluToPixelsX(dlu::Gap)) / 2;
        for (const auto& [id, text, tooltip] :
             {std::tuple{ClearId, L"Wis", L"Wis instrumentnaam om invoer uit te schakelen"},
              {RestoreId, L"Herstel", L"Herstel instrumentnaam naar standaard"}}) {
            if (id == RestoreId) buttons.AddColumnGap();
            CreateButton(id, text);
            AddTooltip(id, tooltip);
            buttons.AddControlWith(id, buttonWidth, ButtonRowHeight(), Stretch, Indifferent);
        }

        LayoutBox& notehead = form.Row(NoteheadId, L"Nootkop:", NoteheadLabelId);
        const ComboBox noteheads = CreateComboBox(NoteheadId);
        noteheads.Fill(NoteheadShapeNames);
        // The closed box may be narrower than the longest name; the list opens wide enough for it.
        noteheads.Send(CB_SETDROPPEDWIDTH,
                       noteheads.WidestEntry() + GetSystemMetrics(SM_CXVSCROLL) + DluToPixelsX(dlu::Gap));
        notehead.AddComboBox(NoteheadId, FieldColumns);
        AddTooltip(NoteheadId, L"Selecteer de nootkop van de percussie");
        form.Number(PositionId, L"Notenbalkpositie:", LowestPosition, HighestPosition, 0, PositionLabelId);
        preview_.Create(*this, PreviewId, WS_VISIBLE, WS_EX_STATICEDGE);
        form.WideRow().AddControlWith(PreviewId, 0, preview_.NaturalHeight(), Stretch, Indifferent);
        form.CheckBox(DefaultId, L"Stel als Standaard in");
        AddTooltip(DefaultId, L"Stel als standaard notenbalklijninstrument in");
    }

    void ConnectControls() {
        OnListSelect(ListId, [this] { LoadEntry(); });
        OnControl(NameId, EN_CHANGE,
                  [this] { ChangeEntry([this](DrumKitEntry& entry) { entry.name = GetDlgItemString(NameId); }); });
        // This and the restore button only set the text. The edit's EN_CHANGE then brings the new
        // name to the kit by the same path as typing.
        OnClick(ClearId, [this] { SetDlgItemString(NameId, {}); });
        OnClick(RestoreId, [this] { SetDlgItemString(NameId, WideString(DefaultPercussionName(Note()))); });
        OnComboSelect(NoteheadId, [this] {
            // The selected index is taken as the group itself, which is why NoteheadShapeNames
            // must keep the order of NoteheadGroup.
            ChangeEntry([this](DrumKitEntry& entry) { entry.notehead = NoteheadGroup{Combo(NoteheadId).GetSel()}; });
        });
        OnControl(PositionEditId, EN_CHANGE, [this] { OnPositionTyped(); });
        OnClick(DefaultId, [this] { SetDefault(IsDlgItemChecked(DefaultId)); });
    }

    void UpdateControls() override {
        const bool selected = Note() != NoSelection;
        EnableDlgItems({NameId, PositionId, PositionEditId, DefaultId}, selected);
        // A note without a name is switched off, so it has nothing to clear and no notehead to
        // choose. The name field stays enabled, as typing there switches the note on again.
        EnableDlgItems({ClearId, NoteheadId}, selected && !GetDlgItemString(NameId).empty());
        EnableDlgItem(RestoreId, !DefaultPercussionName(Note()).empty());
    }

    // The timer's callback uses the dialog's controls, so it must not fire once they are being
    // destroyed.
    void OnDestroy() override { complaintTimer_.Stop(); }
    void OnHelp() override { OpenHelpTopic(L"drumkitdlg"); }

    int Note() const { return List(ListId).FirstSelected(); }

    void ShowRow(int note) const {
        const DrumKitEntry& entry = kit_.GetNoteEntry(note);
        // A negative value would become a huge size_t, so the one comparison with the table's size
        // catches it too and leaves the cell empty.
        const auto shape = static_cast<size_t>(entry.notehead);
        const StringList cells = {Format(L"%d", note),
                                  MidiNoteName(note),
                                  entry.name,
                                  shape < std::size(NoteheadShapeNames) ? NoteheadShapeNames[shape] : L"",
                                  Format(L"%d", entry.position),
                                  entry.isDefault ? L"Ja" : L""};
        for (int column = 0; column < std::ssize(cells); ++column)
            List(ListId).SetItemText(note, column, cells[column]);
    }

    void ShowEntryState(const DrumKitEntry& entry) {
        preview_.ShowNote(entry.name.empty() ? NoteheadGroup::None : entry.notehead, entry.position);
        CheckDlgItem(DefaultId, entry.isDefault);
    }

    void LoadEntry() {
        if (Note() == NoSelection) return;
        // Setting the fields below sends change notifications. While this is true, ChangeEntry and
        // OnPositionTyped ignore them; otherwise a half-filled form would be written back to the
        // entry.
        const ScopedValue loading(loading_, true);
        // A complaint still pending from the previous row would otherwise correct the position of
        // the newly selected one.
        complaintTimer_.Stop();
        const DrumKitEntry& entry = kit_.GetNoteEntry(Note());
        SetDlgItemString(NameId, entry.name);
        Combo(NoteheadId).SetSel(static_cast<int>(entry.notehead));
        SetDlgItemString(PositionEditId, Format(L"%d", entry.position));
        ShowEntryState(entry);
    }

    // Works on a copy and stores it only when it differs, so SetDefault can run through all notes
    // while only the changed rows are written again. The MIDI number is filled in after the
    // comparison and so does not count as a change by itself.
    void ChangeNote(int note, const std::function<void(DrumKitEntry&)>& change) {
        DrumKitEntry entry = kit_.GetNoteEntry(note);
        change(entry);
        if (entry == kit_.GetNoteEntry(note)) return;
        entry.midiNote = static_cast<uint8_t>(note);
        kit_.SetNoteEntry(note, entry);
        ShowRow(note);
    }

    void ChangeEntry(const std::function<void(DrumKitEntry&)>& change) {
        if (loading_ || Note() == NoSelection) return;
        ChangeNote(Note(), change);
        ShowEntryState(kit_.GetNoteEntry(Note()));
    }

    void OnPositionTyped() {
        if (loading_) return;
        complaintTimer_.Stop();
        if (const std::optional<int> position = ReadNumberField(Spin(PositionId))) {
            return ChangeEntry([&](DrumKitEntry& entry) {
                // The default belongs to a position, so a note that moves gives it up: a default
                // note going from 4 to 5 loses the mark, while typing 4 again keeps it.
                // ChangeEntry then updates the check box.
                if (std::exchange(entry.position, *position) != *position) entry.isDefault = false;
            });
        }
        // A number beyond the range goes to its nearer end: "13" is not taken back to the "1" typed on the way.
        complaintTimer_.StartOnce(TypingPause, [this] {
            // Runs once the typing has paused, as each further change stops the timer first. A
            // typed 13 becomes 12 and -9 becomes -4.
            const std::optional<int> typed = TryParseInt(GetDlgItemString(PositionEditId));
            if (typed) {
                Spin(PositionId).SetPos(std::clamp(*typed, LowestPosition, HighestPosition));
            } else {
                // Text that is no number, such as a lone minus sign, gives way to the last
                // position that the kit accepted.
                LoadEntry();
            }
            GetBalloon().Show(Item(PositionId), {Format(L"De notenbalkpositie moet tussen %d en %d liggen",
                                                        LowestPosition, HighestPosition)});
        });
    }

    /// A staff position has one default instrument at most.
    void SetDefault(bool isDefault) {
        // The check box is disabled without a selection, so there is a note to ask for here.
        const int position = kit_.GetNoteEntry(Note()).position;
        for (int note = 0; isDefault && note < PitchCount; ++note) {
            // Ticking the box for note 40 at position 4 clears the mark of note 38 if that is at 4
            // too; notes at other positions keep theirs. The selected note is cleared along with
            // them, so its own mark has to be set after the loop.
            ChangeNote(note, [&](DrumKitEntry& entry) { entry.isDefault &= entry.position != position; });
        }
        ChangeEntry([&](DrumKitEntry& entry) { entry.isDefault = isDefault; });
    }

    DrumKit kit_;
    DrumKitPreviewControl preview_;
    Timer complaintTimer_;
    bool loading_ = false;
};

}  // namespace

std::optional<DrumKit> RunDrumKitDialog(HWND owner, const DrumKit& kit) {
    DrumKitDialog dialog(kit);
    if (!dialog.DoModal(owner)) return std::nullopt;
    // A new kit without id: which kit it becomes is the caller's to decide.
    DrumKit result;
    result.CopyFrom(dialog.Kit());
    result.SetName(kit.name);
    return result;
}

}  // namespace varnelo
