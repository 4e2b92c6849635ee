#pragma once

#include <array>
#include <bitset>
#include <map>
#include <optional>

#include "vesk/audio/midi_event.h"
#include "vesk/window/elements/painted_element.h"

namespace vesk {

/// The keys of a keyboard: its lowest and highest key, each a pitch class and an octave, where octave 4 starts at
/// middle C. The default is every MIDI note.
struct KeyRange {
    int lowPitchClass = 0;
    int lowOctave = -1;
    int highPitchClass = 7;
    int highOctave = 9;
    /// Where the computer's keys start.
    int octave = 3;

    int FirstNote() const { return lowPitchClass + (lowOctave + 1) * 12; }
    int LastNote() const { return highPitchClass + (highOctave + 1) * 12; }
    bool Contains(int note) const { return note >= FirstNote() && note <= LastNote(); }
};
// Five int32 values in this order, with no padding.
static_assert(sizeof(KeyRange) == 20);

/// The 88 keys of a piano, A0 to C8, with the computer's keys from middle C.
inline constexpr KeyRange PianoRange{9, 0, 0, 8, 4};

/// The computer's keys that play, from the lowest note up; nothing for any other key.
std::optional<int> ComputerKeyIndex(UINT virtualKey);

/// By pitch class from C, 0 for the black keys, for an octave of that many pixels. Each black key is a twelfth of
/// the octave wide.
std::array<int, 12> WhiteKeyWidths(int octaveWidth);

/// Piano keys that are played with the mouse and with the computer's keys. It only reports note numbers, through its
/// parent's notifications.
class PianoKeyArea final : public PaintedElement {
public:
    /// The code of a notification; a note's number is or-ed into NoteOn and NoteOff.
    enum Notification : int32_t {
        NoteOn = 0x100,
        NoteOff = 0x200,
        ContextMenu = 0x400,
        /// The keys' width changed, so the parent lays them out again.
        WidthChanged = 0x1000
    };
    static constexpr int32_t NoteMask = 0xFF;

    void SetKeyRange(const KeyRange& range);
    /// Both stay within the keys: the computer's keys never start above the last G.
    void OctaveUp();
    void OctaveDown();
    void SetOctave(int octave);
    /// By one character of the dialog font to the octave, within limits.
    void WidenKeys() { SetOctaveWidth(octaveWidth_ + Scale(1)); }
    void NarrowKeys() { SetOctaveWidth(octaveWidth_ - Scale(1)); }
    void DefaultKeyWidth();
    void ShowKeyText(bool show) { Change(showKeyText_, show); }
    /// Lower keys, for a keyboard docked below the score.
    void CompactKeys(bool compact) { Change(compact_, compact); }

    /// By the place of the key in ComputerKeyIndex. A note outside the keys is ignored.
    void ComputerKeyDown(int index);
    /// Ends the note that the key started, even after a change of octave. A key that started none ends the note it
    /// stands for, when that lies on the keys. True only when the key had started a note.
    bool ComputerKeyUp(int index);
    /// For when the releases of the keys that are down will not arrive.
    void ReleaseComputerKeys();

    // In pixels.
    int GetOctaveWidth() const { return octaveWidth_; }
    float GetTotalWidth() const;
    float GetKeyHeight();
    /// From the left edge of the first key that the computer plays to the right edge of its last white key.
    int GetComputerRangeWidth() const;
    RectF KeyRect(int note);

    int GetOctave() const { return range_.octave; }
    int GetLowPitchClass() const { return range_.lowPitchClass; }
    int GetLowOctave() const { return range_.lowOctave; }

    void PaintElement(GraphicsContext& context) override;
    bool HandleEvent(const ElementEvent& event) override;

private:
    void OnCreated() override { DefaultKeyWidth(); }

    int Scale(float columns) { return RoundFloat(CharWidthsToPixels(columns)); }
    int FirstComputerNote() const;
    void SetOctaveWidth(int width);
    bool IsLit(int note) const;
    bool LooksPressed(int note) const;
    /// Lights the computer's keys and unlights the key that the pointer lit, unless it is the one spared, which is lit.
    void Relight(std::optional<int> spare = std::nullopt);
    /// From the left edge of the lowest C there is to that of the first white key at or above the note.
    int WhiteEdge(int note) const;
    std::optional<int> KeyAt(PointF point);
    void SetDown(int note, bool down);
    void Glide(std::optional<int> note);
    void EndPress();

    void PaintWhiteKey(GraphicsContext& context, int note);
    void PaintBlackKey(GraphicsContext& context, int note);
    void PaintOctaveName(GraphicsContext& context, int note);
    void PaintComputerKeyName(GraphicsContext& context, int note);
    SizeF UseFont(GraphicsContext& context, float columns, std::wstring_view text);

    KeyRange range_;
    bool compact_ = false;
    int octaveWidth_ = 0;
    bool showKeyText_ = true;
    std::bitset<MidiKeyCount> down_;
    /// Held keys that the pointer passed over without the button: they show lit, not pressed, until they end.
    std::bitset<MidiKeyCount> shownLit_;
    /// The note that each computer key started, by the key's index.
    std::map<int, int> computerNotes_;
    /// Lit by the pointer, over it or, off the keys, until it leaves the keyboard.
    std::optional<int> pointedAt_;
    /// The note that the mouse plays.
    std::optional<int> pressed_;
    bool mouseDown_ = false;
};

}  // namespace vesk
