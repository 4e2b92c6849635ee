#pragma once

#include <array>
#include <concepts>
#include <memory>
#include <vector>

#include "score/model/markings/chord_symbol.h"
#include "score/model/markings/range_marking.h"
#include "score/model/markings/simile_mark.h"
#include "score/model/structure/voice.h"
#include "score/model/theory/key_signature.h"

namespace varnelo {

/// The classes of which a staff-measure keeps a list.
template <class T>
concept StaffObject = std::same_as<T, StaffText> || std::same_as<T, Dynamic> || std::same_as<T, ChordSymbol> ||
    std::same_as<T, HandbellMark>;

/// One measure of one staff.
class StaffMeasure : Pinned {
public:
    StaffMeasure(Measure* ownerMeasure, Staff* ownerStaff);
    ~StaffMeasure();

    Score* GetScore() const;
    bool IsInScore() const;
    int MeasureIndex() const;
    int StaffIndex() const;
    StaffType GetStaffType() const;
    /// The same staff in the neighbouring measure.
    StaffMeasure* Next() const;
    StaffMeasure* Previous() const;
    /// Where its notes start and its top line lies, in staff units from the origin of its system.
    PointF Origin() const;

    /// Null for a number out of range.
    Voice* GetVoice(int number) { return number >= 0 && number < VoiceCount ? &voices[number] : nullptr; }
    /// The first voice for a number out of range.
    Voice& GetVoiceClamped(int number) { return voices[number >= 0 && number < VoiceCount ? number : 0]; }
    int VoicesWithEvents() const;
    bool HasEvents() const { return VoicesWithEvents() > 0; }
    bool HasSeveralVoices() const { return VoicesWithEvents() > 1; }
    bool HasFullVoice() const;
    /// A text, dynamic, chord symbol or an end of a range marking.
    bool HasMarkings() const;

    /// The clef that is shown: the staff's type overrules the stored one.
    Clef EffectiveClef() const;
    /// Once the measure is laid out, these two run on through the following measures that had the same value, but not
    /// into `stop`. They answer where the run ended; null at the end of the score or when nothing ran.
    StaffMeasure* SetClef(Clef newClef, bool moveNotes, const StaffMeasure* stop = nullptr);
    StaffMeasure* SetKey(Key newKey, const StaffMeasure* stop = nullptr);
    /// Treble or bass by the average pitch, or the previous clef when that lies around middle C.
    Clef GuessClef() const;
    /// In octaves, from the octave line over that position.
    int OctaveShiftAt(float x) const;

    template <StaffObject T>
    OwnedList<T>& ListOf() {
        if constexpr (std::same_as<T, StaffText>) {
            return texts;
        } else if constexpr (std::same_as<T, Dynamic>) {
            return dynamics;
        } else if constexpr (std::same_as<T, ChordSymbol>) {
            return chordSymbols;
        } else {
            return handbellMarks;
        }
    }
    /// The newest object comes first, unless it is put back at the index that it had.
    template <StaffObject T>
    T& Attach(std::unique_ptr<T> object, int index = 0) {
        T& attached = ListOf<T>().Insert(index, std::move(object));
        Adopt(attached);
        return attached;
    }
    template <StaffObject T>
    std::unique_ptr<T> Detach(T& object) {
        Disown(object);
        return ListOf<T>().Take(object);
    }
    /// Its texts, dynamics, chord symbols and handbell marks.
    std::vector<AttachedObject*> AttachedObjects() const;
    /// The same, and on the first staff the tempo changes of the measure too.
    std::vector<AttachedObject*> AllObjects() const;
    /// The ends of range markings that lie in it.
    std::vector<MarkingEnd> MarkingEnds() const;

    /// The mark that covers it: its own, or a two-measure one of the measure before.
    SimileMark* GetSimileMark() const;
    /// Whether the score has enough measures from here on.
    bool HasRoomForSimile(SimileKind kind) const;
    /// Answers the mark that it had before; null removes.
    std::unique_ptr<SimileMark> SetSimileMark(std::unique_ptr<SimileMark> mark);

    /// Moves the objects of one class here, in front of its own and in their order.
    template <StaffObject T>
    void MoveObjectsFrom(StaffMeasure& source) {
        OwnedList<T>& objects = source.ListOf<T>();
        for (int left = objects.Count(); left > 0; --left) Attach(source.Detach(objects.back()));
    }
    /// Moves every event, attached object and end of a range marking here.
    void MoveContentsFrom(StaffMeasure& source);

    /// Also marks the measure and the score.
    void MarkDirty();
    void MarkAllVoicesDirty();
    /// Frees its layout and that of everything in it.
    void FreeLayout();

    /// For a staff-measure that leaves the score or comes back: unhooks the slurs, tuplets and range markings that
    /// reach out of it, or hooks them in.
    void ReleaseLinks();
    void RestoreLinks();

    /// Null while its staff is out of the score.
    Measure* measure;
    /// Null for the surplus staves of a clipboard measure.
    Staff* staff;
    Clef clef = Clef::Treble;
    Key key = Key::C;
    /// Something in it changed; cleared by layout.
    bool dirty = true;

    std::array<Voice, VoiceCount> voices;
    OwnedList<StaffText> texts;
    OwnedList<Dynamic> dynamics;
    OwnedList<ChordSymbol> chordSymbols;
    OwnedList<HandbellMark> handbellMarks;
    std::unique_ptr<SimileMark> simileMark;
    /// Those that start or end here.
    PerRangeKind<std::vector<RangeMarking*>> rangeMarkings;

    /// Set by layout: the measure's left edge and the staff's top line on the page, in millimetres.
    float originX = 0;
    float originY = 0;
    LayoutObjectList layout;
    LayoutObjectList clefLayout;
    LayoutObjectList keyLayout;

private:
    void Adopt(AttachedObject& object);
    void Disown(AttachedObject& object);
};

}  // namespace varnelo
