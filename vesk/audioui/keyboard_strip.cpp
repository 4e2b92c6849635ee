/*
 * Shows a piano keyboard that plays a tone while a key is held, and a small picture of a note's
 * letter. StripGeometry turns a length and an offset into key boundaries; drawing, hit testing and
 * invalidation all build it from the same inputs, so they agree on where a key lies. A mouse point
 * goes through KeyAt to a key, PlayKeyAt turns that into a frequency and a gain for player_, and
 * StopTone ends the tone. They share currentKey_, which is -1 while no key is pressed. Key 0 is a
 * C, whereas pitch classes count from A.
 */
#include "vesk/audioui/keyboard_strip.h"

#include <algorithm>
#include <cmath>

#include "pictures/audioui.h"
#include "vesk/audio/gain.h"
#include "vesk/audio/levels.h"
#include "vesk/audio/output_device.h"
#include "vesk/audio/tone.h"
#include "vesk/audioui/transcriber_settings.h"
#include "vesk/core/features.h"
#include "vesk/core/settings.h"
#include "vesk/graphics/picture.h"
#include "vesk/window/menu.h"
#include "vesk/window/window.h"

namespace vesk {
namespace {

// Semitones of the white keys C, D, E, F, G, A and B above the octave's C.
constexpr int WhiteSemitones[7] = {0, 2, 4, 5, 7, 9, 11};
/// The white key, within an octave, below each semitone; for a black key the one it follows.
constexpr int WhiteOfSemitone[12] = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
/// Slightly below the exact twelfth root of two, as the keyboard has always been tuned.
constexpr double SemitoneRatio = 1.0594600439071655;
constexpr COLORREF PressedKey = RGB(45, 179, 251);
constexpr int OutlineWidth = 3;
constexpr wchar_t KeyFontFace[] = L"MS Shell Dlg 2";
/// Played while a key is held: it must not end first.
constexpr int32_t HeldToneMilliseconds = 216'000'000;

/// What the strip tells its owner, as NotificationMessage codes.
enum : int { PitchClassCode = 206, KeyMovedCode = 212, LeftStripCode = 213 };
/// The item of the strip's menu.
constexpr int ToggleNamesItem = 4011;

const wchar_t* const PitchClassNames[12] = {L"A",  L"A#", L"B", L"C",  L"C#", L"D",
                                            L"D#", L"E",  L"F", L"F#", L"G",  L"G#"};

}  // namespace

// The double remainder brings negative keys into 0 to 11 as well: -2 becomes 10, a black key.
bool IsBlackKey(int key) {
    const int semitone = ((key % 12) + 12) % 12;
    return semitone == 1 || semitone == 3 || semitone == 6 || semitone == 8 || semitone == 10;
}

// The key must not be negative, since its remainder indexes the table. Key 13, a C sharp, gives 7
// + 0 = 7, the C of the second octave.
int WhiteKeyOf(int key) {
    return key / 12 * 7 + WhiteOfSemitone[key % 12];
}

int PitchClassOf(int key) {
    // Adding 3 moves the origin from C to A: key 0 gives 3, a C, and key 9 gives 0, an A.
    return (((key % 12) + 12) % 12 + 3) % 12;
}

const wchar_t* PitchClassName(int pitchClass) {
    return pitchClass >= 0 && pitchClass < 12 ? PitchClassNames[pitchClass] : L"";
}

double FrequencyToKey(double frequency, double baseFrequency) {
    // No frequency at all counts as 1 Hz, which lies far below the keys.
    return 12 * std::log2((frequency > 0 ? frequency : 1.0) / baseFrequency) + 0.0005;
}

// Boosts tones the ear hears less well: 12 dB at 65 Hz falling to 0 at 130 Hz, nothing up to 500
// Hz, then rising to 6 dB at 1976 Hz. Fractions are cut off, and the limits let PlayKeyAt narrow
// the result to int8_t.
int LoudnessCompensation(double frequency) {
    double db = 0;
    if (frequency < 130) {
        db = 12 - 12 * (frequency - 65) / 65;
    } else if (frequency > 500) {
        db = 6 * (frequency - 500) / 1476;
    }
    return std::clamp(static_cast<int>(db), -127, 127);
}

StripGeometry::StripGeometry(int length, int offset) : length_(std::max(length, 0)), offset_(offset) {
    int start = offset;
    for (int j = 0; j < StripWhiteKeys; ++j) {
        starts_[j] = start;
        // Each key takes an equal share of what is left, so the rounding is spread and the keys
        // fill the length exactly. With 35 keys on 72 pixels, the first 33 get 2 pixels and the
        // last two get 3.
        start += (length_ + offset - start) / (StripWhiteKeys - j);
    }
    starts_[StripWhiteKeys] = length_ + offset;
}

std::pair<int, int> StripGeometry::BlackKey(int key) const {
    // A black key follows the white key below it, half an average white key wide, from a quarter before its end.
    const int white = WhiteKeyOf(key);
    const int width = std::max(1, length_ / 70);
    return {starts_[white + 1] - WhiteWidth(white) / 4, width};
}

// Along runs from the low keys to the high ones, across from the edge where the black keys begin.
// Points before the first key or past the last one give no key, which happens at one end as soon
// as the offset is not 0.
std::optional<int> StripGeometry::KeyAt(int along, int across, int depth) const {
    if (along < starts_[0] || along >= starts_[StripWhiteKeys]) return std::nullopt;
    int white = 0;
    while (white + 1 < StripWhiteKeys && along >= starts_[white + 1]) ++white;
    const int octave = white / 7;
    const int semitone = WhiteSemitones[white % 7];
    int key = 12 * octave + semitone;
    // Over the front two thirds of the depth, the outer quarters of a white key belong to its
    // black neighbours. On a key 20 pixels wide, 0 to 4 is the key below and 15 to 19 the one
    // above.
    if (across < 2 * depth / 3) {
        const int width = WhiteWidth(white);
        const int inside = along - starts_[white];
        // C and F have no black key below them, E and B none above. This also keeps the result on
        // the strip, which begins with a C and ends with a B.
        const bool hasBelow = semitone != 0 && semitone != 5;
        const bool hasAbove = semitone != 4 && semitone != 11;
        if (hasBelow && inside < width / 4) --key;
        if (hasAbove && inside >= width - width / 4) ++key;
    }
    return key;
}

// Lanes give every key a stretch of its own, without gaps or overlap. With white keys of 20
// pixels, C has 0 to 15, C sharp 15 to 25, D 25 to 35. The start leaves out the offset, which
// callers must add.
std::pair<double, double> StripGeometry::Lane(int key) const {
    const int octave = key / 12;
    const int semitone = key % 12;
    const int white = octave * 7 + WhiteOfSemitone[semitone];
    const double start = starts_[white] - offset_;
    const double width = WhiteWidth(white);
    const double quarter = width / 4;
    if (IsBlackKey(key)) {
        const double next = white + 1 < StripWhiteKeys ? WhiteWidth(white + 1) : width;
        return {start + width - quarter, quarter + next / 4};
    }
    const bool blackBelow = semitone != 0 && semitone != 5;
    const bool blackAbove = semitone != 4 && semitone != 11;
    const double from = blackBelow ? start + quarter : start;
    const double to = blackAbove ? start + width - quarter : start + width;
    return {from, to - from};
}

// Places a fractional key inside its lane: a whole number falls in the middle, and 2.25 lies at
// three quarters of lane 2. The range is tested on the double, before the conversion to int.
std::optional<int> StripGeometry::KeyPosition(double key) const {
    const double rounded = std::floor(key + 0.5);
    if (rounded < 0 || rounded >= StripKeys) return std::nullopt;
    const auto [start, width] = Lane(static_cast<int>(rounded));
    const double fraction = key + 0.5 - rounded;
    return static_cast<int>(start + offset_ + fraction * width);
}

KeyboardStrip::KeyboardStrip() : showNames_(transcriber::ShowNoteNames.Read()) {
    showOctaves_ = PickFeatureVariant(L"VARNELOTranscriberkeyboardoctave");
    player_.SetOutputDevice(ReadOutputDeviceSetting(sections::Settings, transcriber::OutputDeviceValue));
}

KeyboardStrip::~KeyboardStrip() {
    player_.Stop();
}

void KeyboardStrip::SetVertical(bool vertical) {
    // The length now runs along the other side, so OnSize has to renew the offset and the fonts.
    if (vertical_ == vertical) return;
    vertical_ = vertical;
    OnSize();
}

// A step of tuning shifts the base frequency by 0.1 Hz and the keys by an eighteenth of an average
// white key. For a length of 720 and a tuning of 9 that is 20.57 * 0.5, cut to 10 pixels. Values
// beyond 17 either way are refused and change nothing.
bool KeyboardStrip::SetTuning(int tuning) {
    if (tuning < -17 || tuning > 17) return false;
    tuning_ = tuning;
    baseFrequency_ = StripBaseFrequency + 0.1 * tuning;
    const int length = vertical_ ? Height() : Width();
    const int offset = static_cast<int>(length * (1.0 / 35) * (tuning / 18.0));
    if (offset != std::exchange(keyOffset_, offset) && Handle()) InvalidateAll();
    return true;
}

double KeyboardStrip::KeyFrequency(int key) const {
    return baseFrequency_ * std::pow(SemitoneRatio, key);
}

void KeyboardStrip::SetShowNames(bool show) {
    if (std::exchange(showNames_, show) != show && Handle()) InvalidateAll();
}

StripGeometry KeyboardStrip::Geometry() const {
    return StripGeometry(vertical_ ? Height() : Width(), keyOffset_);
}

void KeyboardStrip::OnSize() {
    // The offset is a share of the length, so it is computed again for the new size.
    static_cast<void>(SetTuning(tuning_));
    const int length = vertical_ ? Height() : Width();
    const int character = DialogUnitWidth();
    // Names fit in a larger font on a longer strip; the horizontal fonts are of the lightest weight.
    constexpr int Lightest = 1;
    if (vertical_) {
        largeFont_ = CreateGdiFontWeight(KeyFontFace, ScaleForDpi(12), FW_NORMAL);
        smallFont_ = CreateGdiFontWeight(KeyFontFace, ScaleForDpi(9), FW_NORMAL);
        useLargeFont_ = length >= 54 * LinesToPixels(1);
    } else {
        largeFont_ = CreateGdiFontWeight(KeyFontFace, ScaleForDpi(15), Lightest);
        smallFont_ = CreateGdiFontWeight(KeyFontFace, ScaleForDpi(12), Lightest);
        useLargeFont_ = length >= 180 * character;
    }
    InvalidateAll();
}

RECT KeyboardStrip::KeyRect(int key) const {
    const StripGeometry geometry = Geometry();
    const int depth = vertical_ ? Width() : Height();
    int start;
    int width;
    int across = depth;
    if (IsBlackKey(key)) {
        std::tie(start, width) = geometry.BlackKey(key);
        across = 2 * depth / 3;
    } else {
        const int white = WhiteKeyOf(key);
        start = geometry.WhiteStart(white);
        width = geometry.WhiteWidth(white);
    }
    if (vertical_) {
        // Low keys at the bottom; black keys reach in from the left.
        return {0, Height() - start - width, across, Height() - start};
    }
    return {start, 0, start + width, across};
}

// Accepts -1 for no key, which PlayKeyAt relies on at the first press. The area is a white key
// wide even for a black key, so the outline that spills over the narrow key's edges is repainted
// too.
void KeyboardStrip::InvalidateKey(int key) const {
    if (key < 0 || key >= StripKeys || !Handle()) return;
    const RECT rect = KeyRect(key);
    const int width = Geometry().WhiteWidth(WhiteKeyOf(key));
    if (vertical_) {
        const int top = (rect.top + rect.bottom - width) / 2;
        Invalidate({rect.left, top, rect.right - rect.left, width});
    } else {
        const int left = (rect.left + rect.right - width) / 2;
        Invalidate({left, rect.top, width, rect.bottom - rect.top});
    }
}

void KeyboardStrip::DrawKey(DeviceContext& dc, int key, const RECT& rect, bool black) const {
    const COLORREF face = key == currentKey_ ? PressedKey : black ? RGB(0, 0, 0) : RGB(255, 255, 255);
    dc.FillRect(face, rect);
    const UniquePen outline = CreateGdiPen(OutlineWidth, RGB(0, 0, 0));
    const SelectedObject pen(dc.Dc(), outline.get());
    const SelectedObject brush(dc.Dc(), GetStockObject(NULL_BRUSH));
    // Rectangle leaves out its right and bottom edges. The extra pixel puts this outline on the
    // boundary where the next key's outline starts, so neighbours share one line.
    Rectangle(dc.Dc(), rect.left, rect.top, rect.right + 1, rect.bottom + 1);
    if (!showNames_) return;
    WideString label = PitchClassName(PitchClassOf(key));
    // Only the Cs carry an octave number: key 24 is labelled "C 1".
    if (showOctaves_ && key % 12 == 0) label += L" " + std::to_wstring(key / 12 - 1);
    const SelectedObject font(dc.Dc(), (useLargeFont_ ? largeFont_ : smallFont_).get());
    SetBkMode(dc.Dc(), TRANSPARENT);
    SetTextColor(dc.Dc(), black ? RGB(255, 255, 255) : RGB(0, 0, 0));
    // Across the strip, white-key names begin at three quarters of its depth, black-key names 10 pixels before a
    // third of it.
    const int depth = vertical_ ? Width() : Height();
    const int offset = black ? depth / 3 - ScaleForDpi(10) : depth * 3 / 4;
    RECT text = rect;
    if (vertical_) {
        text.left = offset;
        DrawTextW(dc.Dc(), label.c_str(), -1, &text, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER);
    } else {
        text.top = offset;
        text.bottom = depth;
        DrawTextW(dc.Dc(), label.c_str(), -1, &text, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX | DT_TOP);
    }
}

// White keys come first because the black ones lie on top of them; in the other order the white
// faces would cover them.
void KeyboardStrip::Draw(DeviceContext& dc) {
    dc.FillPaintRect(RGB(255, 255, 255));
    for (int key = 0; key < StripKeys; ++key) {
        if (!IsBlackKey(key)) DrawKey(dc, key, KeyRect(key), false);
    }
    for (int key = 0; key < StripKeys; ++key) {
        if (IsBlackKey(key)) DrawKey(dc, key, KeyRect(key), true);
    }
}

std::optional<int> KeyboardStrip::KeyAt(POINT point) const {
    // Low keys are at the bottom, so the bottom row, Height() - 1, becomes 0 along the strip.
    if (vertical_) return Geometry().KeyAt(Height() - 1 - point.y, point.x, Width());
    return Geometry().KeyAt(point.x, point.y, Height());
}

void KeyboardStrip::OnMouseMove(POINT point) {
    const std::optional<int> key = KeyAt(point);
    if (Window* owner = Owner()) {
        owner->Send(NotificationMessage(PitchClassCode), key ? PitchClassOf(*key) : NoPitchClass);
        if (reportMoves_ && key) owner->Send(NotificationMessage(KeyMovedCode), *key);
    }
    // GetAsyncKeyState reports the physical buttons, so with swapped buttons the logical left one
    // is the right one.
    const int button = GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON;
    // Sliding with the button held plays each key that is reached. Past either end of the strip no
    // key is found, and the last tone goes on.
    if (GetCapture() == Handle() && (GetAsyncKeyState(button) & 0x8000)) PlayKeyAt(point);
}

void KeyboardStrip::OnMouseLeave() {
    if (Window* owner = Owner()) {
        owner->Send(NotificationMessage(PitchClassCode), NoPitchClass);
        owner->Send(NotificationMessage(LeftStripCode), 0);
    }
}

void KeyboardStrip::OnLButtonDown(POINT point) {
    // With the capture, the button's release arrives even when the pointer has left the strip.
    SetCapture(Handle());
    PlayKeyAt(point);
}

void KeyboardStrip::OnLButtonUp(POINT) {
    StopTone();
    if (GetCapture() == Handle()) ReleaseCapture();
}

void KeyboardStrip::OnCaptureLost() {
    StopTone();
}

// Safe to call repeatedly: once currentKey_ is -1, further calls return at once. Both the button's
// release and the loss of the capture end up here.
void KeyboardStrip::StopTone() {
    if (currentKey_ < 0) return;
    InvalidateKey(std::exchange(currentKey_, -1));
    player_.Stop();
}

void KeyboardStrip::PlayKeyAt(POINT point) {
    const std::optional<int> key = KeyAt(point);
    // Without the test for the same key, every small move of the mouse would start the tone again.
    if (!key || *key == currentKey_) return;
    previousKey_ = std::exchange(currentKey_, *key);
    InvalidateKey(previousKey_);
    InvalidateKey(currentKey_);
    const double frequency = KeyFrequency(*key);
    const float gain = DecibelsToAmplitude(static_cast<int8_t>(LoudnessCompensation(frequency)));
    const SoundStreamRef tone = MakeGainStream(
        MakeTone({.sampleRate = 44'100, .frequency = frequency, .milliseconds = HeldToneMilliseconds}), gain);
    static_cast<void>(player_.Play(tone));
}

void KeyboardStrip::OnRButtonDown(POINT) {
    PopupMenu menu;
    menu.AppendItem(ToggleNamesItem, showNames_ ? L"Verberg Nootnaam" : L"Toon Nootnaam");
    menu.TrackAtCursor(Handle());
}

void KeyboardStrip::OnCommand(int id, int) {
    if (id != ToggleNamesItem) return;
    SetShowNames(!showNames_);
    // The constructor reads this setting back, so the choice lasts beyond this strip.
    static_cast<void>(transcriber::ShowNoteNames.Write(showNames_));
}

void NoteNamePicture::SetPitchClass(int pitchClass) {
    // Negative values become 0, an A; NoPitchClass and above leave the picture black.
    if (std::exchange(pitchClass_, std::clamp(pitchClass, 0, NoPitchClass)) != pitchClass_ && Handle()) InvalidateAll();
}

void NoteNamePicture::Draw(DeviceContext& dc) {
    dc.FillPaintRect(RGB(0, 0, 0));
    if (pitchClass_ >= NoPitchClass) return;
    // Letters A to G for the pitch classes from A; a sharp shares its letter with the key below it.
    static constexpr Picture Letters[12] = {picture::NoteNameA, picture::NoteNameA, picture::NoteNameB,
                                            picture::NoteNameC, picture::NoteNameC, picture::NoteNameD,
                                            picture::NoteNameD, picture::NoteNameE, picture::NoteNameF,
                                            picture::NoteNameF, picture::NoteNameG, picture::NoteNameG};
    const Picture letter = Letters[pitchClass_];
    const SIZE size = PictureSize(letter, GetDpi());
    DrawPicture(dc.Dc(), letter, 0, 0, size.cx, size.cy);
    // Adding 9 undoes the 3 that PitchClassOf adds: pitch class 1, A sharp, becomes semitone 10, a
    // black key.
    if (IsBlackKey((pitchClass_ + 9) % 12)) {
        const SIZE sharp = PictureSize(picture::NoteNameSharp, GetDpi());
        DrawPicture(dc.Dc(), picture::NoteNameSharp, ScaleForDpi(27), ScaleForDpi(4), sharp.cx, sharp.cy);
    }
}

}  // namespace vesk
