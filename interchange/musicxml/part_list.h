#pragma once

#include <optional>
#include <unordered_map>

#include "interchange/musicxml/note_reading.h"
#include "score/model/score.h"

namespace varnelo::musicxml {

/// The unpitched instruments that an entry of the part list names.
class PercussionInstruments {
public:
    explicit PercussionInstruments(const XmlNode& scorePart);

    /// When there are any, the staff gets a new kit, which fills as their notes are met.
    void GiveKit(Staff& firstStaff) const;

    /// The MIDI note of the note's instrument; nothing when the part does not list that.
    std::optional<int> MapPercussionNote(const Staff& staff, const MusicXmlNote& note) const;

private:
    struct Instrument {
        WideString name;
        int midiNote = 0;
    };

    StringMap<Instrument> byId_;
};

/// The document's list of parts, by id. It points into the tree, which must outlive it.
class PartList {
public:
    explicit PartList(const XmlNode& root);

    /// The part's entry; an empty element when it has none. Of entries with the same id the first counts.
    const XmlNode& Find(std::wstring_view partId) const;
    /// Of an entry that `Find` answered; read once, however many parts name the entry.
    const PercussionInstruments& Instruments(const XmlNode& scorePart);

private:
    std::unordered_map<std::wstring_view, const XmlNode*> byId_;
    std::unordered_map<const XmlNode*, PercussionInstruments> instruments_;
};

/// Names the part, and sets the program of its first staff.
void ReadScorePart(const XmlNode& scorePart, ScorePart& part);

}  // namespace varnelo::musicxml
