/*
 * Reads the document's part list: which entry belongs to which part, the names and program a part
 * takes from its entry, and the unpitched instruments that entry lists. `PartList` indexes the
 * entries once and reads the instruments of an entry only when they are first asked for. Reading
 * instruments fills a table from instrument id to name and MIDI note. `GiveKit` then puts an empty
 * drum kit on a staff, and `MapPercussionNote` fills it note by note, so a kit holds entries only
 * for instruments that notes have used.
 */
#include "interchange/musicxml/part_list.h"

#include <algorithm>

#include "score/model/instruments/general_midi.h"

namespace varnelo::musicxml {
namespace {

/// The children of that name by their ids; of children with the same id the first counts.
std::unordered_map<std::wstring_view, const XmlNode*> ChildrenById(const XmlNode& parent, std::wstring_view name) {
    std::unordered_map<std::wstring_view, const XmlNode*> byId;
    for (const XmlNode& child : parent.Children(name)) byId.try_emplace(child.GetAttribute(L"id"), &child);
    return byId;
}

}  // namespace

PartList::PartList(const XmlNode& root) {
    for (const XmlNode& scorePart : Child(root, L"part-list").Children(L"score-part")) {
        const std::wstring_view id = scorePart.GetAttribute(L"id");
        // An entry with an empty id is left out, so a part with an empty id gets the empty
        // element.
        if (!id.empty()) byId_.try_emplace(id, &scorePart);
    }
}

const XmlNode& PartList::Find(std::wstring_view partId) const {
    // Static, because the answer is a reference that must outlive the call.
    static const XmlNode absent;
    const auto found = byId_.find(partId);
    return found == byId_.end() ? absent : *found->second;
}

const PercussionInstruments& PartList::Instruments(const XmlNode& scorePart) {
    // Keyed by the address of the entry, so it must be the element that `Find` answered and not a
    // copy. All parts without an entry share one empty reading.
    return instruments_.try_emplace(&scorePart, scorePart).first->second;
}

void ReadScorePart(const XmlNode& scorePart, ScorePart& part) {
    // A name that the entry leaves out stays as it is.
    const XmlNode* name = scorePart.FindChild(L"part-name");
    const XmlNode* abbreviation = scorePart.FindChild(L"part-abbreviation");
    if (name || abbreviation) {
        part.SetNames(name ? name->GetText() : part.name, abbreviation ? abbreviation->GetText() : part.shortName);
    }
    const int program = ChildInt(Child(scorePart, L"midi-instrument"), L"midi-program").value_or(0);
    // The file counts programs from 1 and the model from 0: 1 becomes 0, and `ProgramCount`
    // becomes the last one. A missing program reads as 0, fails the test and leaves the staff's
    // program alone.
    if (program >= 1 && program <= ProgramCount) part.staves.front()->SetProgram(program - 1);
}

PercussionInstruments::PercussionInstruments(const XmlNode& scorePart) {
    // Looked up once for each MIDI instrument: a search through the list for each would grow with its square.
    const auto scoreInstruments = ChildrenById(scorePart, L"score-instrument");
    for (const XmlNode& instrument : scorePart.Children(L"midi-instrument")) {
        // Counted from 1 in the file: 36 becomes 35. A missing number becomes -1, and the
        // instrument is skipped.
        const int midiNote = ChildInt(instrument, L"midi-unpitched").value_or(0) - 1;
        if (midiNote < 0 || midiNote >= PitchCount) continue;
        const std::wstring_view id = instrument.GetAttribute(L"id");
        const auto scoreInstrument = scoreInstruments.find(id);
        if (scoreInstrument == scoreInstruments.end()) continue;
        const WideString& name = scoreInstrument->second->ChildText(L"instrument-name");
        // Of two instruments under one id the one read last is played.
        if (!name.empty())
            byId_.insert_or_assign(WideString(id.substr(0, MaxShortTextLength)),
                                   Instrument{name.substr(0, MaxShortTextLength), midiNote});
    }
}

void PercussionInstruments::GiveKit(Staff& firstStaff) const {
    // The score owns the kit; the staff keeps only its id, by which `MapPercussionNote` finds it
    // again.
    if (!byId_.empty()) firstStaff.SetDrumKit(firstStaff.GetScore()->AddDrumKit(std::make_unique<DrumKit>())->id);
}

std::optional<int> PercussionInstruments::MapPercussionNote(const Staff& staff, const MusicXmlNote& note) const {
    const auto found = byId_.find(note.instrumentId);
    if (found == byId_.end()) return std::nullopt;
    const auto& [name, midiNote] = found->second;

    // A note without a step goes on the middle line.
    const int written = note.step ? StaffPositionOfStep(*note.step, Clef::Treble) : MiddleLinePosition;
    const int position = std::clamp(written, LowestStaffPosition, HighestStaffPosition);
    DrumKit* kit = staff.GetScore()->FindDrumKit(staff.drumKitId);
    // The kit changes only when the note stands elsewhere than the kit has it; an instrument
    // written at two places keeps the one met last. Without a kit the MIDI note is still answered.
    if (kit && kit->StaffPosition(midiNote) != position) {
        // Asked before the entry is set, or the new entry itself would occupy the position.
        const bool isFirstThere = kit->GetPositionEntry(position).empty();
        kit->SetNoteEntry(midiNote, {static_cast<uint8_t>(midiNote), name, position, note.notehead, isFirstThere});
    }
    return midiNote;
}

}  // namespace varnelo::musicxml
