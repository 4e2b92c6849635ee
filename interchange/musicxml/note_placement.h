#pragma once

#include <map>
#include <vector>

#include "interchange/musicxml/directions.h"
#include "interchange/musicxml/event_spacing.h"
#include "interchange/musicxml/part_list.h"
#include "interchange/musicxml/spanners.h"

namespace varnelo::musicxml {

/// Puts the notes of one part into the score. A note follows the events that its voice already has, at an x that only
/// keeps the order. It keeps the accidental that gives its pitch as its spelling preference, for `WriteAccidentals`.
class NotePlacer {
public:
    NotePlacer(ScorePart& part, const XmlNode& scorePart, Directions& directions, SkippedTime& skipped);

    void BeginMeasure(Measure& measure);
    void PlaceMusicXmlNote(const MusicXmlNote& record);
    /// The time is left blank on the page, but is not heard.
    void PlaceForward(const XmlNode& forward, double divisions);
    void PlaceBackup(const XmlNode& backup, double divisions);

private:
    Voice* FindVoice(int staff, int slot) const;
    Chord& Append(std::unique_ptr<Chord> chord, Voice& voice);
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
    SkippedTime& skipped_;
    PercussionInstruments percussion_;
    OpenSpanners spanners_;
    Measure* measure_ = nullptr;
    /// The event that chord notes join.
    Chord* lastEvent_ = nullptr;
    std::vector<std::unique_ptr<GraceEvent>> pendingGraceNotes_;
    /// The ticks that the next event of a voice of this measure skips.
    std::map<const Voice*, double> pendingSkips_;
    /// Where the file's notes stand in the measure, in ticks: the next note, and the latest that took time.
    double time_ = 0;
    double onset_ = 0;
};

}  // namespace varnelo::musicxml
