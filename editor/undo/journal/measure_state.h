#pragma once

#include <vector>

#include "score/model/score.h"

namespace varnelo {

/// The plain values in a measure at one moment: its properties, the clefs and keys, the properties of events and
/// notes, the order of the notes, and the positions of chords, objects, lyrics and the ends of range markings. The
/// records must still exist when it is restored, though not necessarily in the score.
class MeasureState {
public:
    explicit MeasureState(Measure& measure);

    Measure& GetMeasure() const { return *measure_; }
    /// Marks only what differs.
    void Restore() const;

    bool operator==(const MeasureState&) const = default;

private:
    /// An `Attachment` that is compared without tolerance.
    struct Place {
        Place(const Attachment& position) : x(position.x), y(position.y), dx(position.dx), target(position.target) {}
        bool operator==(const Place&) const = default;
        Attachment ToAttachment() const { return {x, y, dx, target}; }

        float x;
        float y;
        float dx;
        Event* target;
    };

    struct SignatureState {
        void Restore() const;
        bool operator==(const SignatureState&) const = default;

        StaffMeasure* staffMeasure;
        Clef clef;
        Key key;
    };

    struct EventState {
        void Restore() const;
        bool operator==(const EventState&) const = default;

        Event* event;
        EventProperties properties;
        float x;
    };

    struct NoteState {
        void Restore() const;
        bool operator==(const NoteState&) const = default;

        Note* note;
        NoteProperties properties;
        int index;
    };

    template <class Record>
    struct PlaceState {
        void Restore() const;
        bool operator==(const PlaceState&) const = default;

        Record* record;
        Place place;
    };

    struct EndState {
        void Restore() const;
        bool operator==(const EndState&) const = default;

        MarkingEnd end;
        StaffMeasure* staffMeasure;
        Place place;
        /// Layout swaps the two ends of a marking that has come to run backwards.
        float opening;
    };

    void Capture(StaffMeasure& staffMeasure);
    void Capture(Event& event);
    void RestoreProperties() const;

    Measure* measure_;
    MeasureProperties properties_;
    std::vector<SignatureState> signatures_;
    std::vector<EventState> events_;
    std::vector<NoteState> notes_;
    std::vector<PlaceState<AttachedObject>> objects_;
    std::vector<PlaceState<TextItem>> lyrics_;
    std::vector<EndState> ends_;
};

/// For this staff-measure alone, where `StaffMeasure::SetClef` and `SetKey` run on.
void SetSignature(StaffMeasure& staffMeasure, Clef clef, Key key);

}  // namespace varnelo
