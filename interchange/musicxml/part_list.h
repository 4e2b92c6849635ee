#pragma once

#include <optional>

#include "interchange/musicxml/note_reading.h"
#include "score/model/score.h"

namespace varnelo::musicxml {

/// The part's entry in the document's list of parts; an empty element when it has none.
const XmlNode& FindScorePart(const XmlNode& root, std::wstring_view partId);

/// Names the part, and sets the program of its first staff.
void ReadScorePart(const XmlNode& scorePart, ScorePart& part);

/// The unpitched instruments of one part.
class PercussionInstruments {
public:
    /// When there are any, the staff gets a new kit, which fills as their notes are met.
    PercussionInstruments(const XmlNode& scorePart, Staff& firstStaff);

    /// The MIDI note of the note's instrument; nothing when the part does not list that.
    std::optional<int> MapPercussionNote(const Staff& staff, const MusicXmlNote& note) const;

private:
    struct Instrument {
        WideString name;
        int midiNote = 0;
    };

    StringMap<Instrument> byId_;
};

}  // namespace varnelo::musicxml
