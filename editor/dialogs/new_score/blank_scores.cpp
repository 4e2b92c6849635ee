/*
 * Builds the scores that come from code instead of a file. The parts and staves go in first; then
 * Complete adds the one measure, sets the clefs and lays the score out. Complete must come last,
 * since it reaches the staves through the measure.
 */
#include "editor/dialogs/new_score/blank_scores.h"

#include "score/engrave/layout/layout_pass.h"

namespace varnelo {
namespace {

constexpr int NylonGuitarProgram = 24;

// The part goes into the score before the staff that refers to it. The staff is handed back so
// that the caller can still give it a program or a drum kit.
Staff& AddPart(Score& score, std::unique_ptr<Staff> staff, const WideString& name = {}) {
    return score.InsertStaff(std::move(staff), score.InsertPart(std::make_unique<ScorePart>(name)));
}

/// Gives the staves their one measure, which closes with the final barline, from the top down with these clefs.
void Complete(Score& score, std::span<const Clef> clefs = {}) {
    Measure& measure = score.InsertMeasure(score.NewMeasure(NewMeasureWidth));
    measure.SetBarlineStyle(BarlineStyle::Final);
    // There may be fewer clefs than staves, and the staves left over keep the clef they have, but
    // there must not be more.
    for (size_t staff = 0; staff < clefs.size(); ++staff) measure.staffMeasures[staff].SetClef(clefs[staff], false);
    Layout(score);
}

void InitSnareDrumScore(Score& score) {
    constexpr uint8_t SnareNote = 38;
    auto kit = std::make_unique<DrumKit>();
    kit->name = L"Snaar";
    kit->SetNoteEntry(
        SnareNote,
        {.midiNote = SnareNote, .name = L"Akoestieke Snaar", .position = MiddleLinePosition, .isDefault = true});
    // The kit joins the score first, because the staff refers to it by its id.
    AddPart(score, std::make_unique<Staff>(StaffType::Percussion, 1)).SetDrumKit(score.AddDrumKit(std::move(kit))->id);
    Complete(score);
}

}  // namespace

void InitBlankScore(Score& score, StaffType type, std::span<const Clef> clefs) {
    ScorePart& part = *AddPart(score, std::make_unique<Staff>(type)).part;
    // Starts at 1 because AddPart made the first staff: two clefs give two staves in one part,
    // while none or one give a single staff.
    for (size_t staff = 1; staff < clefs.size(); ++staff) score.InsertStaff(std::make_unique<Staff>(), part);
    Complete(score, clefs);
}

void InitVoiceAndGuitarScore(Score& score) {
    AddPart(score, std::make_unique<Staff>(), L"Spraak");
    AddPart(score, std::make_unique<Staff>(), L"Gitaar").SetProgram(NylonGuitarProgram);
    Complete(score, std::array{Clef::Treble, Clef::TrebleOctaveDown});
}

bool CreateBuiltInTemplateScore(BuiltInTemplateId id, Score& score) {
    switch (id) {
        case BuiltInTemplateId::Treble:
            InitBlankScore(score, StaffType::Standard);
            return true;
        case BuiltInTemplateId::Tablature:
            InitBlankScore(score, StaffType::Tablature);
            return true;
        case BuiltInTemplateId::DrumKit:
            InitBlankScore(score, StaffType::Percussion);
            return true;
        case BuiltInTemplateId::Numbered:
            InitBlankScore(score, StaffType::Numbered);
            return true;
        case BuiltInTemplateId::SnareDrum:
            InitSnareDrumScore(score);
            return true;
        case BuiltInTemplateId::FiveStringTablature:
            // Built here because InitBlankScore passes on a staff type but no number of strings.
            AddPart(score, std::make_unique<Staff>(StaffType::Tablature, 5));
            Complete(score);
            return true;
    }
    return false;
}

}  // namespace varnelo
