#pragma once

#include <optional>

#include "vesk/audio/sound_player.h"
#include "vesk/graphics/gdi_objects.h"
#include "vesk/window/painted_control.h"

// A five-octave keyboard beside the note view of the transcription window, whose lanes it defines.

namespace vesk {

/// Keys count semitones from 0, the lowest C; key 59 is the last B.
inline constexpr int StripKeys = 60;
inline constexpr int StripWhiteKeys = 35;
/// Of key 0, before tuning.
inline constexpr float StripBaseFrequency = 65.41F;
/// Pitch classes counted from A, 12 for none.
inline constexpr int NoPitchClass = 12;

/// Where the keys and the pitch lanes lie along a strip `length` pixels long: white keys share it to the pixel, and
/// `offset` (the tuning's shift) moves them all.
class StripGeometry {
public:
    StripGeometry(int length, int offset = 0);

    int Length() const { return length_; }
    /// Of white key j (0 to 34) along the strip.
    int WhiteStart(int j) const { return starts_[j]; }
    int WhiteWidth(int j) const { return starts_[j + 1] - starts_[j]; }
    /// The key under a point `along` the strip, `across` from its edge where the black keys sit, `depth` being the
    /// strip's extent across. None outside the keys.
    std::optional<int> KeyAt(int along, int across, int depth) const;
    /// The pixel of a fractional key number in the lanes; a whole key lands in the middle of its lane. None outside
    /// the 60 lanes.
    std::optional<int> KeyPosition(double key) const;
    /// Of a key's lane: its first pixel and its width.
    std::pair<double, double> Lane(int key) const;
    /// Of a black key: its start and width on the strip.
    std::pair<int, int> BlackKey(int key) const;

private:
    int length_;
    int offset_;
    int starts_[StripWhiteKeys + 1];
};

bool IsBlackKey(int key);
/// The white key (0 to 34) of a key from 0 to 59; for a black key the white key it follows.
int WhiteKeyOf(int key);
/// 0 is A.
int PitchClassOf(int key);
/// "A", "A#", ... for a pitch class counted from A.
const wchar_t* PitchClassName(int pitchClass);
/// The key, fractional, at which a frequency lies on a strip tuned to `baseFrequency`.
double FrequencyToKey(double frequency, double baseFrequency = StripBaseFrequency);
/// Whole decibels that make low and high test tones sound about as loud as the middle.
int LoudnessCompensation(double frequency);

/// The keyboard strip. Pointing at a key tells the owner its pitch class; pressing plays a steady tone of it.
class KeyboardStrip final : public PaintedControl {
public:
    KeyboardStrip();
    ~KeyboardStrip() override;

    /// Keys run from the bottom up when vertical, else from left to right.
    void SetVertical(bool vertical);
    bool IsVertical() const { return vertical_; }
    /// In tenths of a hertz on key 0, -17 to 17; anything else is refused.
    bool SetTuning(int tuning);
    int Tuning() const { return tuning_; }
    int KeyOffset() const { return keyOffset_; }
    double BaseFrequency() const { return baseFrequency_; }
    double KeyFrequency(int key) const;
    void SetReportMoves(bool report) { reportMoves_ = report; }
    void SetShowNames(bool show);
    void SetOutputDevice(const OutputDeviceSetting& device) { player_.SetOutputDevice(device); }

    StripGeometry Geometry() const;

protected:
    void Draw(DeviceContext& dc) override;
    void OnSize() override;
    void OnMouseMove(POINT point) override;
    void OnMouseLeave() override;
    void OnLButtonDown(POINT point) override;
    void OnLButtonUp(POINT point) override;
    void OnCaptureLost() override;
    void OnRButtonDown(POINT point) override;
    void OnCommand(int id, int notification) override;

private:
    std::optional<int> KeyAt(POINT point) const;
    void PlayKeyAt(POINT point);
    void StopTone();
    /// The rectangle of a key on the control.
    RECT KeyRect(int key) const;
    /// Repaints one white key's width centred on the key, as deep as the key reaches.
    void InvalidateKey(int key) const;
    void DrawKey(DeviceContext& dc, int key, const RECT& rect, bool black) const;

    bool vertical_ = true;
    double baseFrequency_ = StripBaseFrequency;
    int keyOffset_ = 0;
    int tuning_ = 0;
    int currentKey_ = -1;
    int previousKey_ = -1;
    bool reportMoves_ = false;
    bool showNames_ = false;
    bool showOctaves_ = false;
    UniqueFont largeFont_;
    UniqueFont smallFont_;
    /// Chosen by the strip's length, for the names of all keys.
    bool useLargeFont_ = false;
    LSoundPlayer player_;
};

/// The name of the key under the pointer, large: a letter and, for a sharp, a sharp sign.
class NoteNamePicture final : public PaintedControl {
public:
    void SetPitchClass(int pitchClass);
    int PitchClass() const { return pitchClass_; }

protected:
    void Draw(DeviceContext& dc) override;

private:
    int pitchClass_ = NoPitchClass;
};

}  // namespace vesk
