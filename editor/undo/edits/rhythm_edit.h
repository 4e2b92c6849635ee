#pragma once

#include "editor/undo/edits/note_edit.h"
#include "editor/undo/score_editor.h"

namespace varnelo {

/// The nominal length of a bar, but never too short for any note.
int BarTicks(const Measure& measure);

/// The values that fill so many ticks: the longest first at the start of a bar, else last. A whole rest always lasts
/// its bar, so rests do without that value unless they fill the bar.
std::vector<Duration> ValuesFor(int ticks, bool rest, bool atBarStart, const Measure& measure);

/// Changes the rhythm of voices, each on its own staff. `Finish` applies the rules of free or strict formatting to the
/// voices that were changed, and makes room for their chords.
class RhythmEdit : public NoteEdit {
public:
    RhythmEdit(Journal& journal, EntryOptions options);

    bool IsStrict() const { return strict_; }

    /// Call before changing the rhythm of a voice in any other way than those below.
    void WillChange(Voice& voice);

    /// Without notes, unless it is a rest.
    Chord& Insert(Voice& voice, int index, float x, Duration duration, bool rest);
    /// Inside the tuplets that the chord ends.
    Chord& InsertAfter(Chord& chord, Duration duration, bool rest);
    /// A rest after a rest, or else the same notes with ties into them.
    Chord& Continue(Chord& chord, Duration duration);
    /// A chord without notes, or a rest, takes the place and the length of another.
    Chord& Replace(Chord& chord, bool rest);
    /// In strict formatting a rest stays behind.
    void Delete(Chord& chord);
    /// In strict formatting only when `CanSetDuration` agrees.
    void SetDuration(Chord& chord, Duration duration);
    bool CanSetDuration(Chord& chord, Duration duration) const;
    /// Gives the chord so many written ticks, over as many values as that takes. Answers the last.
    Chord& Shorten(Chord& chord, int ticks, bool atBarStart);

    /// Keeps a rest that the user entered from being taken for one that only fills up its bar.
    void Protect(const Chord& chord) { protected_.insert(&chord); }
    bool IsProtected(const Chord& chord) const { return protected_.contains(&chord); }

    /// With `drawBack`, strict formatting fills a short bar from the next one.
    void Finish(bool drawBack = false);

private:
    struct ChangedBar {
        Measure* measure;
        float oldWidth;
    };

    void PourChangedVoices(bool drawBack);
    void FillWithRests(Voice& voice);
    void MakeRoom();

    EntryOptions options_;
    bool strict_;
    std::vector<Voice*> changedVoices_;
    std::vector<ChangedBar> changedBars_;
    std::unordered_set<const void*> known_;  // What those two lists hold.
    std::unordered_set<const Chord*> protected_;
};

/// An action whose script changes the rhythm.
Action NewRhythmAction(std::wstring_view name, Score& score, EntryOptions options,
                       std::function<void(RhythmEdit&)> script);

}  // namespace varnelo
