#pragma once

#include <bitset>
#include <functional>
#include <map>
#include <optional>

#include "vesk/audio/midi_event.h"
#include "vesk/window/elements/painted_element.h"

namespace vesk {

/// The keys of a keyboard, as MIDI notes with both ends included. The default is a piano.
struct KeyRange {
    int first = 21;
    int last = 108;
    /// Where the computer's keys start; 4 is middle C.
    int octave = 4;

    bool Contains(int note) const { return note >= first && note <= last; }
};

/// Piano keys that are played with the mouse and with the computer's keys. It only reports note numbers.
class PianoKeyArea final : public PaintedElement {
public:
    using NoteHandler = std::function<void(int note, bool down)>;

    PianoKeyArea(KeyRange range, bool compact, NoteHandler onNote, std::function<void()> onContextMenu);

    void ShiftOctave(int octaves);
    /// By steps of one character to the octave; no steps gives the default width.
    void ChangeKeyWidth(int steps);
    void ShowKeyText(bool show) { Change(showKeyText_, show); }

    /// Both answer whether it is one of the keys that play.
    bool ComputerKeyDown(UINT virtualKey);
    bool ComputerKeyUp(UINT virtualKey);
    /// For when the releases of the keys that are down will not arrive.
    void ReleaseComputerKeys();

    /// In pixels.
    SizeF KeysSize();
    RectF KeyRect(int note);
    /// The keys that the computer's keys play.
    RectF ComputerRangeRect();

    void PaintElement(GraphicsContext& context) override;
    bool HandleEvent(const ElementEvent& event) override;

private:
    void OnCreated() override { ChangeKeyWidth(0); }

    int Scale(float columns) { return RoundFloat(CharWidthsToPixels(columns)); }
    int FirstComputerNote() const;
    bool IsLit(int note) const;
    /// From the left edge of the lowest C there is to that of the first white key at or above the note.
    int WhiteEdge(int note) const;
    std::optional<int> KeyAt(PointF point);
    void SetDown(int note, bool down);
    void PointAt(std::optional<int> note);

    void PaintWhiteKey(GraphicsContext& context, int note);
    void PaintBlackKey(GraphicsContext& context, int note);
    void PaintOctaveName(GraphicsContext& context, int note);
    void PaintComputerKeyName(GraphicsContext& context, int note);
    SizeF UseFont(GraphicsContext& context, float columns, std::wstring_view text);

    KeyRange range_;
    bool compact_;
    NoteHandler onNote_;
    std::function<void()> onContextMenu_;
    int octaveWidth_ = 0;
    bool showKeyText_ = true;
    std::bitset<MidiKeyCount> down_;
    /// The note that each computer key started, which is the one it ends even after a change of octave.
    std::map<UINT, int> computerNotes_;
    std::optional<int> pointedAt_;
    bool mouseDown_ = false;
};

}  // namespace vesk
