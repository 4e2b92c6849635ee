/*
 * Reads a MIDI file, then lets the user choose how its tracks become staves. RunMidiImportDialog
 * loads the sequence and builds the dialog with default options for it. Edits in the track list go
 * straight into the option entries as each cell is committed, while the radio buttons, check boxes
 * and quantization are read in OnOK. A fixed split takes two steps: picking it in the list starts
 * a timer, and its handler opens a second dialog for the key. The caller gets the options only
 * after OK, so edits made before a cancel are lost.
 */
#include "editor/dialogs/objects/files/midi_import_dialog.h"

#include <algorithm>

#include "editor/dialogs/objects/form_dialog.h"
#include "score/model/base/owned_list.h"
#include "score/model/instruments/general_midi.h"
#include "score/model/theory/pitch.h"
#include "vesk/audio/midi_file.h"
#include "vesk/controls/list_columns.h"
#include "vesk/controls/message_box.h"
#include "vesk/core/format.h"
#include "vesk/core/path.h"
#include "vesk/window/lists/list_cell_editor.h"
#include "vesk/window/lists/list_row_drag.h"

namespace varnelo {
namespace {

using Entry = MidiImportTrackEntry;

// The order must match both Columns and the cells that CellsOf returns, since all three are
// matched by position.
enum Column { ImportColumn, ChannelColumn, NumberColumn, NameColumn, InstrumentColumn, ClefColumn, SplitColumn };

constexpr ListColumn Columns[] = {{L"Importeer", 9},
                                  {L"Kanaal", 11},
                                  {L"Nummer", 8},
                                  {L"Naam", 18, LVCFMT_LEFT, true},
                                  {L"Instrument", 18, LVCFMT_LEFT, true},
                                  {L"Sleutel", 10, LVCFMT_LEFT, true},
                                  {L"Splits", 8, LVCFMT_LEFT, true}};

constexpr std::wstring_view Yes = L"Ja";
constexpr std::wstring_view No = L"Nee";
constexpr std::wstring_view NoSplitName = L"Geen";
constexpr std::wstring_view AutomaticSplitName = L"Auto";
constexpr std::wstring_view FixedSplitName = L"Vaste";
// Indexed by MidiClefChoice when shown and turned back into it by position when committed, so the
// order must follow that enumeration.
constexpr std::wstring_view ClefNames[] = {L"Auto", L"Hoge Tonen", L"Bas", L"Alt", L"Tablatuur", L"Percussie"};
constexpr const wchar_t* KeyNames[] = {L"C",     L"C#/Db", L"D",     L"D#/Eb", L"E",     L"F",
                                       L"F#/Gb", L"G",     L"G#/Ab", L"A",     L"A#/Bb", L"B"};
constexpr int MiddleC = 60;

// One number holds either a key or one of the two special values, which must therefore lie below
// the lowest key.
bool HasFixedSplit(const Entry& entry) {
    return entry.split >= Entry::LowestSplitKey;
}

/// From 0 for the octave of the lowest key, which is shown as 1.
int OctaveIndex(int key) {
    return (key - Entry::LowestSplitKey) / SemitonesPerOctave;
}

// The tone name comes from the remainder within the octave and the number from the distance to the
// lowest key. Key 60 leaves remainder 0 and is named C, key 61 leaves 1 and is named C#/Db.
WideString SplitText(const Entry& entry) {
    if (!HasFixedSplit(entry)) return WideString(entry.split == Entry::NoSplit ? NoSplitName : AutomaticSplitName);
    return Format(L"%s%d", KeyNames[entry.split % SemitonesPerOctave], OctaveIndex(entry.split) + 1);
}

class SplitPointDialog final : public FormDialog {
public:
    explicit SplitPointDialog(int initial)
        : FormDialog({.caption = L"Selecteer Splitspunt", .minimumWidth = 160, .minimumHeight = 89, .lineId = LineId}),
          key(std::clamp(initial, Entry::LowestSplitKey, Entry::HighestSplitKey)) {}

    // Clamped on construction, so that both lists have an entry to select for it.
    int key;

private:
    enum Control { PromptId = 101, NameLabelId = 104, NameId = 105, OctaveLabelId = 107, OctaveId = 108, LineId = 109 };

    void Build() override {
        AddWideRow().AddLabel(NewLabel(L"Selecteer een vast Splitspunt.", PromptId));
        AddChoice(NameLabelId, L"Toon:", NameId, {std::begin(KeyNames), std::end(KeyNames)}, key % SemitonesPerOctave);
        StringList octaves;
        // Runs up to and including the octave of the highest key. The entries count from 1, their
        // positions from 0.
        for (int index = 0; index <= OctaveIndex(Entry::HighestSplitKey); ++index) {
            octaves.push_back(std::to_wstring(index + 1));
        }
        AddChoice(OctaveLabelId, L"Octaaf:", OctaveId, octaves, OctaveIndex(key));
    }

    void AddChoice(ItemId labelId, const WideString& label, ItemId id, const StringList& entries, int selection) {
        LayoutBox& row = AddRow(label, labelId);
        CreateComboBox(id).Fill(entries, selection);
        row.AddComboBox(id);
    }

    bool OnOK() override {
        // Reverses the two selections made in Build, which works only if the lowest key is a
        // multiple of SemitonesPerOctave. Entry 7 in the first list and 2 in the second give the
        // lowest key plus 7 + 24 = 31.
        key = Entry::LowestSplitKey + Combo(NameId).GetSel() + SemitonesPerOctave * Combo(OctaveId).GetSel();
        return true;
    }
};

enum Control {
    TitleId = 10010,
    TracksAsStavesId = 10011,
    ChannelsAsStavesId,
    QuantizationLabelId = 10013,
    QuantizationId = 10014,
    TupletsLabelId = 10015,
    TripletsId = 10016,
    EventsLabelId = 10022,
    KeySignaturesId = 10023,
    TimeSignaturesId,
    TempoId,
    NotesLabelId = 10030,
    PedalsId = 10031,
    TracksId = 10035
};

// Ties a check box to the option it sets, so that creating the box and reading it back both work
// from one table.
struct Switch {
    Control id;
    bool MidiImportOptions::*option;
    const wchar_t* text;
    const wchar_t* tooltip;
};

// Each entry needs a box on the form, because OnOK reads the state of all of them. A new entry
// must also be given to AddSwitchColumn in Build.
constexpr Switch Switches[] = {
    {KeySignaturesId, &MidiImportOptions::keySignatures, L"Toonsoorten", L"Bevat toonsoort MIDI-meta-events."},
    {TimeSignaturesId, &MidiImportOptions::timeSignatures, L"Maatsoorten", L"Bevat maatsoort MIDI-meta-events."},
    {TempoId, &MidiImportOptions::tempo, L"Tempowisselingen",
     L"Bevat MIDI-events voor tempowisselingen en metronoommarkeringen."},
    {TripletsId, &MidiImportOptions::triplets, L"Triool", L"Triool"},
    {PedalsId, &MidiImportOptions::pedals, L"Sustainpedalen",
     L"Importeer MIDI-controller #64 voor pedaalmarkeringen."}};

class MidiImportDialog final : public FormDialog, private ListCellEditor {
public:
    MidiImportDialog(WideString fileName, const MidiSequence& sequence)
        : FormDialog({L"MIDI-importopties", L"midiimport", L"OK", ClientWidth}),
          options(DefaultMidiImportOptions(sequence)),
          fileName_(std::move(fileName)),
          sequence_(sequence) {}
    ~MidiImportDialog() override { DestroyHwnd(); }

    MidiImportOptions options;

private:
    /// In dialog units; the track list takes what the other rows leave of the height. Its columns together are wider
    /// than that, so it scrolls sideways to the last of them.
    static constexpr int ClientWidth = 360;
    static constexpr int ClientHeight = 320;
    static constexpr float QuantizationColumns = 20;

    void Build() override {
        AddWideRow().AddText(NewLabel(Format(L"\"%s\" Importeren...", fileName_), TitleId));
        AddStaffChoice(TracksAsStavesId, L"Tracks als notenbalken", L"Tracks worden geïmporteerd als notenbalken.",
                       WS_GROUP | WS_TABSTOP);
        // Without WS_GROUP this button joins the group that the one above begins, so the two
        // exclude each other.
        AddStaffChoice(ChannelsAsStavesId, L"Kanalen als notenbalken", L"Voegt tracks en splitst noten per kanaal.", 0);
        CheckDlgItem(options.channelsAsStaves ? ChannelsAsStavesId : TracksAsStavesId, true);
        AddQuantizationRow();

        LayoutBox& groups = AddWideRow();
        AddSwitchColumn(groups, EventsLabelId, L"MIDI events om te bevatten:",
                        {KeySignaturesId, TimeSignaturesId, TempoId});
        AddSwitchColumn(groups, TupletsLabelId, L"Tuplets om overeen te komen:", {TripletsId});
        AddTooltip(TupletsLabelId, L"Komt overeen met de lengte van noten voor geselecteerde tuplet typen.");
        AddSwitchColumn(groups, NotesLabelId, L"Noten om te importeren:", {PedalsId});
        AddTrackList();
    }

    void AddStaffChoice(Control id, const WideString& text, const WideString& tooltip, DWORD style) {
        CreateRadioButton(id, text, style);
        AddTooltip(id, tooltip);
        AddWideRow().AddCheckBox(id);
    }

    void AddQuantizationRow() {
        LayoutBox& row = AddWideRow().AddLabel(NewLabel(L"Kwantisatie:", QuantizationLabelId)).AddColumnGap();
        // The entries must follow the order of MidiQuantization: its value selects the entry here,
        // and OnOK casts the selected position back.
        CreateComboBox(QuantizationId)
            .Fill({L"Geen", L"Kwartnoot", L"Achtste Noot", L"Zestiende Noot", L"Tweeendertigste Noot",
                   L"Vierenzestigste Noot"},
                  static_cast<int>(options.quantization));
        AddTooltip(QuantizationId, L"Past de lengte van de noten aan en past ze op de maat.");
        row.AddComboBox(QuantizationId, QuantizationColumns, Indifferent);
    }

    void AddSwitchColumn(LayoutBox& row, Control labelId, const WideString& heading,
                         std::initializer_list<Control> ids) {
        const ItemId label = NewLabel(heading, labelId);
        // A static control lets mouse messages pass through unless it has SS_NOTIFY, and the
        // tooltip on a heading needs them.
        Item(label).ChangeStyle(0, SS_NOTIFY);
        LayoutBox& column = row.AddGrid().AddLabel(label);
        row.Align(CellAlignment::Start, CellAlignment::Start).AddStretch(DialogUnitWidth());
        for (const Control id : ids) {
            // The result is used unchecked, so each id passed in must occur in Switches.
            const Switch& item = *std::ranges::find(Switches, id, &Switch::id);
            CreateCheckBox(id, item.text, options.*item.option);
            AddTooltip(id, item.tooltip);
            column.AddVerticalSpace(DluToPixelsY(2)).AddCheckBox(id);
        }
    }

    void AddTrackList() {
        const ListView list = CreateListView(TracksId);
        ListViewAddColumns(list, Columns);
        // Only makes empty rows, one for each entry. ShowEntries fills in text but adds no rows,
        // so they must exist before it runs.
        for (size_t row = 0; row < options.entries.size(); ++row) list.InsertItem({});
        ShowEntries();
        AddWideRow().AddArea(TracksId, {0, 18});

        constexpr CellEditorKind Choice = CellEditorKind::DropDownList;
        // The other columns have no editor, as they show what the file itself contains.
        AttachListEditors(*this, TracksId, {{ImportColumn, Choice}, {ClefColumn, Choice}, {SplitColumn, Choice}});
        rowDrag_.Attach(*this, TracksId, {[this](int before, POINT) { MoveSelectedRow(before); }});
    }

    // The track is found through the entry's own index, so a row still shows the right one after
    // it has been moved. Channels and tracks count from 0 and are shown from 1. A track without a
    // channel or program gets an empty cell.
    StringList CellsOf(const Entry& entry) const {
        const MidiTrack& track = sequence_.GetTrack(entry.trackIndex);
        const auto channel = FirstChannel(track);
        const auto program = FirstProgramNumber(track);
        return {WideString(entry.import ? Yes : No),
                channel ? std::to_wstring(*channel + 1) : WideString(),
                std::to_wstring(entry.trackIndex + 1),
                track.name,
                program ? WideString(ProgramName(*program)) : WideString(),
                WideString(ClefNames[static_cast<int>(entry.clef)]),
                SplitText(entry)};
    }

    void ShowEntries() const {
        const ListView list = List(TracksId);
        for (int row = 0; row < list.GetCount(); ++row) {
            int column = 0;
            for (const WideString& cell : CellsOf(options.entries[row])) list.SetItemText(row, column++, cell);
        }
    }

    // The drop position counts the rows as they stand before the move, so moving down takes one
    // off. Row 1 dropped before row 4 ends at 3, a shift of 2; row 3 dropped before row 1 ends at
    // 1, a shift of -2. The texts are then rewritten and the selection follows the entry.
    void MoveSelectedRow(int before) {
        const int from = List(TracksId).FirstSelected();
        if (from == NoSelection || before == NoSelection) return;
        const int to = before > from ? before - 1 : before;
        MoveBlock(options.entries, from, 1, to - from);
        ShowEntries();
        List(TracksId).SelectOnly(to);
    }

    void FillCombo(ListCell cell, ComboBox combo) override {
        if (cell.column == ImportColumn) {
            combo.Fill(std::array{No, Yes});
        } else if (cell.column == ClefColumn) {
            combo.Fill(ClefNames);
        } else {
            combo.Fill(std::array{NoSplitName, AutomaticSplitName, FixedSplitName});
            // Starts afresh with each opened list, so that a pick from an earlier one does not
            // count.
            splitPicked_ = false;
        }
    }

    void OnComboPicked(ListCell cell, int, const WideString&) override {
        if (cell.column == SplitColumn) splitPicked_ = true;
    }

    bool CommitCell(ListCell cell, const WideString& text, CommitReason) override {
        Entry& entry = options.entries[cell.row];
        if (cell.column == ImportColumn) {
            entry.import = text == Yes;
        } else if (cell.column == ClefColumn) {
            // A text that is not among the names leaves the clef as it is.
            const auto name = std::ranges::find(ClefNames, text);
            if (name != std::end(ClefNames)) entry.clef = static_cast<MidiClefChoice>(name - ClefNames);
        } else if (HasFixedSplit(entry) && !splitPicked_) {
            // The list has no entry for a fixed key, so it shows the first one; opened and left, the key stays.
        } else if (text == NoSplitName || text == AutomaticSplitName) {
            // An entry with a fixed key gets here only after a real pick. The branch above must
            // stay first, or merely opening and leaving the list would replace the key with its
            // first entry, no split.
            entry.split = text == NoSplitName ? Entry::NoSplit : Entry::AutomaticSplit;
        } else if (text == FixedSplitName) {
            // Once the editor has closed.
            pendingSplit_ = cell.row;
            // The entry itself is not touched yet. It keeps its old split until a key has been
            // confirmed.
            splitTimer_.StartOnce({}, [this] { AskPendingSplitKey(); });
        }
        ShowEntries();
        return true;
    }

    // Runs from the timer, or from OnOK when the timer has not fired yet. Cancelling the key
    // dialog leaves the entry's split as it was.
    void AskPendingSplitKey() {
        // Keeps the timer from asking a second time when OnOK has called this directly.
        splitTimer_.Stop();
        Entry& entry = options.entries[pendingSplit_];
        // Starts from the present key if there is one, else from middle C.
        SplitPointDialog dialog(HasFixedSplit(entry) ? entry.split : MiddleC);
        if (!Exists() || !dialog.DoModal(*this)) return;
        entry.split = dialog.key;
        ShowEntries();
    }

    // Grows the client area to the minimum size but never shrinks it. The layout and the position
    // depend on the size, so both are redone afterwards.
    void OnAfterInit() override {
        const ItemRect client = ClientRect();
        ResizeClientArea(std::max(client.width, DluToPixelsX(ClientWidth)),
                         std::max(client.height, DluToPixelsY(ClientHeight)));
        UpdateLayout();
        CentreOnParent();
    }

    bool OnOK() override {
        // Must come before the timer check, because committing the open cell may be what starts
        // the timer.
        FinishEdit();
        // A fixed split chosen as the dialog closes still gets its key.
        if (splitTimer_.IsRunning()) AskPendingSplitKey();
        options.channelsAsStaves = IsDlgItemChecked(ChannelsAsStavesId);
        options.quantization = static_cast<MidiQuantization>(Combo(QuantizationId).GetSel());
        for (const Switch& item : Switches) options.*item.option = IsDlgItemChecked(item.id);
        return true;
    }

    WideString fileName_;
    // Only a reference, read again whenever the list is redrawn, so the sequence must outlive the
    // dialog.
    const MidiSequence& sequence_;
    ListRowDrag rowDrag_;
    Timer splitTimer_;
    /// Whether the user picked an entry in the open "Splits" list.
    bool splitPicked_ = false;
    /// The row whose fixed split key is still to be asked for.
    int pendingSplit_ = 0;
};

}  // namespace

std::optional<MidiImportOptions> RunMidiImportDialog(HWND owner, const WideString& path) {
    if (path.empty()) return std::nullopt;
    MidiSequence sequence;
    if (!ReadMidiFile(path, sequence)) {
        ShowErrorMessage(owner,
                         L"MIDI-bestand kan niet worden geladen. Het bestand is mogelijk geen geldig MIDI-bestand.",
                         L"Fout bij MIDI-import");
        return std::nullopt;
    }
    // The sequence is declared before the dialog and so is destroyed after it, as the reference
    // inside requires.
    MidiImportDialog dialog(GetFileNamePart(path), sequence);
    return dialog.DoModal(owner) ? std::optional(dialog.options) : std::nullopt;
}

}  // namespace varnelo
