#pragma once

#include <map>
#include <unordered_map>
#include <vector>

#include "interchange/musicxml/pending_markings.h"

namespace varnelo::musicxml {

/// Takes the tempo of a "sound" element, if it gives a usable one.
void ReadSound(const XmlNode& sound, Measure& measure);

/// Reads the directions of a document, and ties each to the events that follow it.
class Directions {
public:
    Directions(PendingMarkings& markings, FontSpec wordFont) : markings_(markings), wordFont_(std::move(wordFont)) {}

    void ReadDirection(const XmlNode& direction, const ScorePart& part, Measure& measure);
    /// Drops the lines that have not stopped.
    void EndPart();

    /// For each new chord or rest: it takes the dynamics and words that wait, and extends the open lines.
    void AnchorAt(Chord& event, const MusicXmlNote& record);
    /// Counts only beside a dynamic that the event already has.
    void AttachChordNoteDynamics(const Chord& event, const MusicXmlNote& record);
    void KeepLyrics(Chord& event, const std::vector<Syllable>& lines);
    /// An octave line shifts the note unless the record was unpitched.
    void KeepUnderOctaveLines(const Note& note, const MusicXmlNote& record) {
        if (record.unpitched) markings_.unshiftedNotes.insert(&note);
    }

private:
    /// Where a direction stands.
    struct Place {
        StaffMeasure& staffMeasure;
        int staffInPart;
        Placement side;
    };

    void ReadCoda(const XmlNode& coda, const Place& place);
    void ReadSegno(const XmlNode& segno, const Place& place);
    void ReadDirectionDynamics(const XmlNode& dynamics, const Place& place);
    void ReadMetronome(const XmlNode& metronome, const Place& place);
    void ReadWords(const XmlNode& words, const Place& place);
    void ReadOctaveShift(const XmlNode& shift, const Place& place);
    void ReadWedge(const XmlNode& wedge, const Place& place);
    void ReadPedal(const XmlNode& pedal, const Place& place);

    template <class Subtype>
    void OpenLine(RangeKind kind, Subtype subtype, int number, const Place& place);
    void CloseLine(RangeKind kind, int number, const Place& place);

    PendingMarkings& markings_;
    FontSpec wordFont_;
    std::vector<PendingDynamic> waitingDynamics_;
    /// Where the marks of an event lie in the markings, for the chord notes that join it.
    std::unordered_map<const Chord*, size_t> dynamicsOfEvent_;
    /// The words that no note has taken yet, by the staff's place in its part: indices in the document's words.
    std::map<int, std::vector<size_t>> waitingWords_;
    std::vector<PendingLine> openLines_;
    Chord* lastEvent_ = nullptr;
};

}  // namespace varnelo::musicxml
