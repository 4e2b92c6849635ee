#pragma once

#include "score/model/score.h"
#include "vesk/graphics/gdiplus_canvas.h"
#include "vesk/window/timer.h"

namespace varnelo {

class ScoreEditorView;

/// Of a chord that is in the score.
EventAddress AddressOf(const Chord& chord);

/// The blinking mark at which step input writes: in front of an event or after the last of a bar, at a pitch.
///
/// It goes by number, so no edit can leave it dangling. After a full last bar it stands in a bar that is not there yet.
class InputCaret {
public:
    /// After the selected event, else in the selected bar, else after the last event of the first staff. The score
    /// must have a bar.
    explicit InputCaret(ScoreEditorView& view);
    ~InputCaret();

    const EventAddress& Address() const { return address_; }
    const Staff& GetStaff() const;
    /// The MIDI note at its height, by the key; on percussion -1 where there is no instrument.
    int Pitch() const;
    Chord* EventBefore() const;

    /// Also scrolls it into view.
    void MoveTo(EventAddress address);
    void MoveByEvent(bool forward);
    void MoveByStep(int steps);
    /// Goes to the height of a note.
    void TakeHeightOf(const Note& note);
    /// Follows a change of the score or of the current voice.
    void Refresh();
    void Paint(GdiPlusCanvas& canvas) const;

private:
    StaffMeasure& GetStaffMeasure() const;
    float XPosition() const;
    void Invalidate() const;

    ScoreEditorView& view_;
    EventAddress address_;
    int staffPosition_ = MiddleLinePosition;
    // In the scene.
    RectF line_;
    RectF head_;
    bool lit_ = true;
    Timer blink_;
};

}  // namespace varnelo
