#pragma once

#include <unordered_set>
#include <vector>

#include "interchange/musicxml/directions.h"
#include "interchange/musicxml/part_list.h"
#include "interchange/musicxml/spanners.h"

namespace varnelo::musicxml {

/// The spacer rests of "forward" elements, in the order they were made. They hold their time while the events are
/// spaced, and go before the score is shown.
struct ForwardRests {
    std::vector<Chord*> made;
    /// Those of `made` that are still in the score.
    std::unordered_set<const Chord*> held;
};

/// Puts the notes of one part into the score. A note follows the events that its voice already has, at a provisional x
/// after the last of them, and the measure grows to hold it. It keeps the accidental that gives its pitch as its
/// spelling preference, for `WriteAccidentals`.
class NotePlacer {
public:
    NotePlacer(ScorePart& part, const PercussionInstruments& percussion, Directions& directions,
               ForwardRests& forwardRests);

    void BeginMeasure(Measure& measure);
    void PlaceMusicXmlNote(const MusicXmlNote& record);
    /// A rest that keeps its time blank on the page until `RemoveForwardRests`.
    void PlaceForward(const XmlNode& forward, double divisions);

private:
    Voice* FindVoice(int staff, int slot) const;
    Chord& Append(std::unique_ptr<Chord> chord, Voice& voice, float x);
    void GrowMeasure(float needed);
    void PlaceCrossStaffEvent(std::unique_ptr<Note> note, const MusicXmlNote& record, Voice& voice);
    void PlaceChord(const MusicXmlNote& record, Voice& voice);
    void PlaceRest(const MusicXmlNote& record, Voice& voice);
    void AddChordNote(const MusicXmlNote& record, Voice& voice);
    void AddNoteToEvent(std::unique_ptr<Note> note, const MusicXmlNote& record, Chord& chord);
    void KeepGraceNote(const MusicXmlNote& record, const Staff& staff);
    void AttachGraceNotes(Chord& chord);
    /// Null when the record has no pitch, or is a chord note whose percussion instrument is unknown.
    std::unique_ptr<Note> CreateNote(const MusicXmlNote& record, const Staff& staff) const;

    ScorePart& part_;
    Directions& directions_;
    ForwardRests& forwardRests_;
    const PercussionInstruments& percussion_;
    OpenSpanners spanners_;
    Measure* measure_ = nullptr;
    /// The event that chord notes join.
    Chord* lastEvent_ = nullptr;
    std::vector<std::unique_ptr<GraceEvent>> pendingGraceNotes_;
};

/// Takes the spacer rests out of the score, once the events around them are spaced.
void RemoveForwardRests(Score& score, ForwardRests& forwardRests);

}  // namespace varnelo::musicxml
