#pragma once

#include <optional>
#include <unordered_map>

#include "interchange/musicxml/note_reading.h"
#include "score/model/score.h"

namespace varnelo::musicxml {

/// The document's list of parts, by id. It points into the tree, which must outlive it.
class PartList {
public:
    explicit PartList(const XmlNode& root);

    /// The part's entry; an empty element when it has none. Of entries with the same id the first counts.
    const XmlNode& Find(std::wstring_view partId) const;

private:
    std::unordered_map<std::wstring_view, const XmlNode*> byId_;
};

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
