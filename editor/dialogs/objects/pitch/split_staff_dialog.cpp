/*
 * Asks for a split point as a note name and an octave, and splits a standard staff there through
 * an undo action. `pitch` carries the value both ways: Build shows it, and OnOK overwrites it
 * before the command reads it.
 */
#include "editor/dialogs/objects/form_dialog.h"
#include "editor/dialogs/objects/pitch/pitch_dialogs.h"
#include "editor/undo/actions.h"
#include "editor/undo/editor_host.h"

namespace varnelo {
namespace {

class SplitStaffDialog final : public FormDialog {
public:
    SplitStaffDialog() : FormDialog({L"Splits Notenbalk"}) {}

    // Shows as the first name in octave 4, since 60 % 12 = 0 and 60 / 12 - 1 = 4. OnOK turns that
    // back into 12 + 0 + 12 * 4 = 60.
    int pitch = 60;

private:
    enum Control { NameId = 103, OctaveId };

    /// Octave 0 starts an octave above the lowest MIDI note.
    static constexpr int LowestPitch = SemitonesPerOctave;
    static constexpr int HighestOctave = 9;
    /// Shown for a note outside the octaves.
    static constexpr int MiddleOctave = 4;

    void Build() override {
        LayoutBox& row = AddRow(L"Splitspunt:").AddBox();
        const ComboBox names = CreateComboBox(NameId);
        // The names go in by pitch class, so that a list position is the semitone within the
        // octave, which OnOK relies on.
        for (int name = 0; name < SemitonesPerOctave; ++name) names.AddString(WideString(PitchClassName(name)));
        names.SetSel(pitch % SemitonesPerOctave);
        const ComboBox octaves = CreateComboBox(OctaveId);
        for (int octave = 0; octave <= HighestOctave; ++octave) octaves.AddString(std::to_wstring(octave));
        // A pitch below 12 gives -1 here and falls back on the middle octave, with its note name
        // kept.
        const int octave = pitch / SemitonesPerOctave - 1;
        octaves.SetSel(octave >= 0 && octave <= HighestOctave ? octave : MiddleOctave);
        row.AddComboBox(NameId, NumberColumns).AddColumnGap().AddComboBox(OctaveId, NumberColumns);
    }

    bool OnOK() override {
        pitch = LowestPitch + Combo(NameId).GetSel() + SemitonesPerOctave * Combo(OctaveId).GetSel();
        return true;
    }
};

}  // namespace

bool SplitStaffCommand(ScoreEditor& editor, Staff& staff) {
    if (staff.type != StaffType::Standard) return false;
    SplitStaffDialog dialog;
    return dialog.DoModal(editor.Frame().OwnerWindow()) &&
           editor.ExecuteAction(NewSplitStaffAction(editor.GetScore(), staff, dialog.pitch));
}

}  // namespace varnelo
