/*
 * Builds the metronome page, with tempo, metre and subdivisions for MIDI recording and four
 * volumes in decibels. CreateControls fills the controls from the settings, and OnOK stores them
 * from top to bottom, stopping with a balloon at the first number it cannot accept. The volumes
 * are handled as a table, whose order also decides their control ids.
 */
#include "editor/dialogs/form_rows.h"
#include "editor/dialogs/options/options_pages.h"
#include "editor/dialogs/options/program_settings.h"
#include "vesk/audioui/db_edit.h"
#include "vesk/core/format.h"

namespace varnelo {
namespace {

enum Control {
    TimeGroupId = 129,
    TempoLabelId = 131,
    TempoId,
    TempoEditId,
    MetreLabelId = 135,
    MetreId,
    SubdivisionsLabelId = 138,
    SubdivisionsId,
    SubdivisionsEditId,
    VolumeGroupId,
    FirstVolumeId = 144
};
/// From one volume's edit to the next; each has its label on the id before its own.
constexpr int VolumeIdStep = 4;

// The balloon in OnOK has the limits 1 and 8 written out in its text, so that has to change along
// with this.
constexpr int MaxSubdivisions = 8;
/// The size of each volume's decibel edit, with its field.
constexpr int VolumeWidthDlu = 196;
constexpr int VolumeHeightDlu = 10;

// Ties a volume's label and setting to its edit. The edit has a default with the shared range, so
// an entry in `volumes_` needs just the first two.
struct VolumeRow {
    const wchar_t* label;
    UserSetting<int> stored;
    LDBEdit edit = LDBEdit({.range = {MinMetronomeDb, MaxMetronomeDb}});
};

class MetronomeOptionsPage final : public OptionsSheetPage {
public:
    MetronomeOptionsPage() : OptionsSheetPage(L"Metronoom", L"metronomeoptions") {}

private:
    void CreateControls() override {
        FormRows form(*this, 48);
        FormRows time = form.Group(TimeGroupId, L"MIDI-opnamemaatinstellingen");
        time.Number(TempoId, L"Tempo:", MinTempo, MaxTempo, setting::MetronomeTempo.Read(), TempoLabelId);
        LayoutBox& metre = time.Row(MetreId, L"Maat:", MetreLabelId);
        // The setting holds the position in this list, not the metre: 0 is "2" and 4 is "5(2+3)".
        // Inserting or reordering entries would change the meaning of choices already stored.
        CreateComboBox(MetreId).Fill(
            {L"2", L"3", L"4", L"5", L"5(2+3)", L"5(3+2)", L"6", L"7", L"7(3+4)", L"7(4+3)", L"8"},
            setting::MetronomeMetreChoice.Read());
        metre.AddComboBox(MetreId, FormRows::NumberColumns, 0);
        time.Number(SubdivisionsId, L"Subdivisies:", 1, MaxSubdivisions, setting::MetronomeSubdivisions.Read(),
                    SubdivisionsLabelId);
        // The edits have the ids right after their spin controls, 133 after 132 and 140 after 139,
        // and can be reached once Number has made them. ES_NUMBER keeps out typed non-digits but
        // does not check the range, which is left to OnOK.
        for (const ItemId edit : {TempoEditId, SubdivisionsEditId}) Item(edit).ChangeStyle(0, ES_NUMBER);

        FormRows volumes = form.Group(VolumeGroupId, L"Volume-instellingen");
        // The four edits get 144, 148, 152 and 156, and their labels 143, 147, 151 and 155.
        int id = FirstVolumeId;
        for (VolumeRow& volume : volumes_) {
            LayoutBox& cell = volumes.Row(id, volume.label, id - 1);
            volume.edit.Create(*this, id);
            volume.edit.SetValue(volume.stored.Read());
            volume.edit.UpdateText();
            cell.AddFixedControl(id, DluToPixelsX(VolumeWidthDlu), DluToPixelsY(VolumeHeightDlu));
            id += VolumeIdStep;
        }
    }

    bool OnOK() override {
        // An empty result means that the field holds no acceptable number. The page then stays
        // open and none of its settings has been written yet.
        const std::optional<int> tempo = ReadNumberField(Spin(TempoId));
        if (!tempo) {
            ShowPageBalloon(
                TempoId, Format(L"Ongeldige BPM-waarde, voer een getal in tussen %d tot %d.", MinTempo, MaxTempo), {});
            return false;
        }
        // A good tempo is kept even when the subdivisions are refused.
        setting::MetronomeTempo.Write(*tempo);
        const std::optional<int> subdivisions = ReadNumberField(Spin(SubdivisionsId));
        if (!subdivisions) {
            ShowPageBalloon(SubdivisionsId, L"Onderverdeling moet tussen 1 en 8 liggen.", {});
            return false;
        }
        setting::MetronomeSubdivisions.Write(*subdivisions);
        // Without a selected metre the stored one is kept.
        if (const int metre = Combo(MetreId).GetSel(); metre != NoSelection) setting::MetronomeMetreChoice.Write(metre);
        // What each edit shows is stored: a volume kept as silent shows as the lowest, and is stored as that.
        for (const VolumeRow& volume : volumes_) volume.stored.Write(volume.edit.Value());
        return true;
    }

    // The order sets both the place on the page and the ids: Master gets 144, Sub-Maat 156.
    VolumeRow volumes_[4] = {{L"Master:", setting::MetronomeMasterVolume},
                             {L"Accent:", setting::MetronomeAccentVolume},
                             {L"Maat:", setting::MetronomeBeatVolume},
                             {L"Sub-Maat:", setting::MetronomeClickVolume}};
};

}  // namespace

std::unique_ptr<OptionsSheetPage> NewMetronomeOptionsPage() {
    return std::make_unique<MetronomeOptionsPage>();
}

}  // namespace varnelo
