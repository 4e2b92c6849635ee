#include "vesk/audioui/piano_key_area.h"

#include <algorithm>
#include <array>
#include <numeric>

#include "vesk/graphics/graphics_context.h"

namespace vesk {
namespace {

constexpr int NotesPerOctave = 12;

/// From C upwards; the names are those of a US layout.
constexpr std::array<UINT, 19> ComputerKeys{'A', 'W', 'S', 'E', 'D', 'F', 'T',      'G',      'Y',     'H',
                                            'U', 'J', 'K', 'O', 'L', 'P', VK_OEM_1, VK_OEM_7, VK_OEM_6};
constexpr std::wstring_view ComputerKeyNames = L"AWSEDFTGYHUJKOLP;']";
constexpr int ComputerKeyCount = ComputerKeys.size();

// In characters of the dialog font.
constexpr float DefaultOctaveWidth = 21.3f;
constexpr float NarrowestOctave = 15.2f;
constexpr float WidestOctave = 45.6f;
constexpr float KeyHeight = 14;
constexpr float CompactKeyHeight = 10;
// Font heights, in the same characters.
constexpr float OctaveLetterText = 1.2f;
constexpr float OctaveNumberText = 0.9f;
constexpr float WhiteLabelText = 1.4f;
constexpr float BlackLabelText = 1.2f;

// The tinted faces are given as GDI stores them, red in the low byte.
constexpr Color Background = Color::FromRgb(0x404040);
constexpr Color WhiteFace = Color::FromColorRef(0xDBD9D9);
constexpr Color PressedFace = Color::FromColorRef(0xC3C2C2);
constexpr Color Shadow = Color::FromRgb(0x787878);
constexpr Color Rim = Color::FromRgb(0xB4B4B4);
constexpr Color LitBlackFace = Color::FromRgb(0x3C3C3C);
constexpr Color BlackSheen = Color::FromColorRef(0x494545);
constexpr Color Grey = Color::FromRgb(0x808080);

bool IsBlack(int note) {
    return std::string_view("-#-#--#-#-#-")[note % NotesPerOctave] == '#';
}

int OctaveOf(int note) {
    return note / NotesPerOctave - 1;
}

/// A black key's height for keys of that height, in whole pixels.
int BlackKeyDepth(int keyHeight) {
    return keyHeight * 9 / 14;
}

/// How much of a black key of that depth is its top; the rest is its front.
int BlackKeyTop(int depth, bool pressed) {
    return pressed ? depth * 14 / 15 : depth * 7 / 8;
}

}  // namespace

/// Spare pixels go to the higher keys of each group.
std::array<int, NotesPerOctave> WhiteKeyWidths(int octaveWidth) {
    const int three = octaveWidth / NotesPerOctave * 5;
    const int four = octaveWidth - three;
    return {three / 3,      0, (three + 1) / 3, 0, (three + 2) / 3, four / 4, 0,
            (four + 1) / 4, 0, (four + 2) / 4,  0, (four + 3) / 4};
}

std::optional<int> ComputerKeyIndex(UINT virtualKey) {
    const auto key = std::ranges::find(ComputerKeys, virtualKey);
    if (key == ComputerKeys.end()) return std::nullopt;
    return static_cast<int>(key - ComputerKeys.begin());
}

void PianoKeyArea::SetKeyRange(const KeyRange& range) {
    const int octave = range_.octave;
    range_ = range;
    range_.octave = octave;
    SetOctave(range.octave);
    Invalidate();
}

/// Repaints the keys of both ranges and the shift labels beside them.
void PianoKeyArea::SetOctave(int octave) {
    if (octave == range_.octave) return;
    const int before = FirstComputerNote();
    range_.octave = octave;
    Relight();
    const int low = std::clamp(std::min(before, FirstComputerNote()) - 1, 0, MidiKeyCount - 1);
    const int high = std::clamp(std::max(before, FirstComputerNote()) + ComputerKeyCount, 0, MidiKeyCount - 1);
    InvalidateRect({KeyRect(low).left, 0, KeyRect(high).right, GetKeyHeight()});
}

void PianoKeyArea::OctaveUp() {
    constexpr int G = 7;  // A top octave that ends below this is not worth going to.
    const int highest = range_.highOctave - (range_.highPitchClass < G ? 1 : 0);
    SetOctave(std::max(std::min(range_.octave + 1, highest), range_.lowOctave));
}

void PianoKeyArea::OctaveDown() {
    SetOctave(std::max(std::min(range_.octave - 1, range_.highOctave), range_.lowOctave));
}

void PianoKeyArea::DefaultKeyWidth() {
    SetOctaveWidth(Scale(DefaultOctaveWidth));
}

void PianoKeyArea::SetOctaveWidth(int width) {
    const int before = octaveWidth_;
    Change(octaveWidth_, std::clamp(width, Scale(NarrowestOctave), Scale(WidestOctave)));
    if (octaveWidth_ != before) Notify(WidthChanged);
}

void PianoKeyArea::ComputerKeyDown(int index) {
    if (index < 0 || index >= ComputerKeyCount) return;
    const int note = FirstComputerNote() + index;
    if (range_.Contains(note) && computerNotes_.emplace(index, note).second) SetDown(note, true);
}

bool PianoKeyArea::ComputerKeyUp(int index) {
    if (index < 0 || index >= ComputerKeyCount) return false;
    const auto held = computerNotes_.extract(index);
    const int note = held ? held.mapped() : FirstComputerNote() + index;
    if (!held && !range_.Contains(note)) return false;
    Relight();
    SetDown(note, false);
    return static_cast<bool>(held);
}

void PianoKeyArea::ReleaseComputerKeys() {
    while (!computerNotes_.empty()) ComputerKeyUp(computerNotes_.begin()->first);
}

int PianoKeyArea::FirstComputerNote() const {
    return (range_.octave + 1) * NotesPerOctave;
}

bool PianoKeyArea::LooksPressed(int note) const {
    return down_[note] && !shownLit_[note];
}

bool PianoKeyArea::IsLit(int note) const {
    return note == pointedAt_ || shownLit_[note] ||
           (note >= FirstComputerNote() && note < FirstComputerNote() + ComputerKeyCount);
}

int PianoKeyArea::WhiteEdge(int note) const {
    const auto widths = WhiteKeyWidths(octaveWidth_);
    return std::accumulate(widths.begin(), widths.begin() + note % NotesPerOctave,
                           note / NotesPerOctave * octaveWidth_);
}

float PianoKeyArea::GetTotalWidth() const {
    return static_cast<float>(WhiteEdge(range_.LastNote() + 1) - WhiteEdge(range_.FirstNote()));
}

float PianoKeyArea::GetKeyHeight() {
    return static_cast<float>(Scale(compact_ ? CompactKeyHeight : KeyHeight));
}

int PianoKeyArea::GetComputerRangeWidth() const {
    constexpr int F = 5;
    return WhiteEdge(NotesPerOctave + F + 1) + octaveWidth_ / (2 * NotesPerOctave);
}

RectF PianoKeyArea::KeyRect(int note) {
    const int edge = WhiteEdge(note) - WhiteEdge(range_.FirstNote());
    const float height = GetKeyHeight();
    if (!IsBlack(note)) return RectF::FromSize(edge, 0, WhiteEdge(note + 1) - WhiteEdge(note), height);
    const int width = octaveWidth_ / NotesPerOctave;
    return RectF::FromSize(edge - width / 2, 0, width, BlackKeyDepth(static_cast<int>(height)));
}

std::optional<int> PianoKeyArea::KeyAt(PointF point) {
    for (const bool black : {true, false}) {
        for (int note = range_.FirstNote(); note <= range_.LastNote(); ++note) {
            if (IsBlack(note) == black && KeyRect(note).Contains(point)) return note;
        }
    }
    return std::nullopt;
}

void PianoKeyArea::SetDown(int note, bool down) {
    down_[note] = down;
    shownLit_[note] = false;
    InvalidateRect(KeyRect(note));
    Notify(note | (down ? NoteOn : NoteOff));
}

/// The computer's keys are lit by IsLit, and repainted where their octave changes.
void PianoKeyArea::Relight(std::optional<int> spare) {
    if (spare == pointedAt_) return;
    const std::optional<int> previous = std::exchange(pointedAt_, spare);
    for (const std::optional<int> key : {previous, spare}) {
        if (key) InvalidateRect(KeyRect(*key));
    }
}

/// With the button down, the old key ends before the new one starts; between the keys the held one sounds on.
void PianoKeyArea::Glide(std::optional<int> note) {
    if (!note) return;
    if (mouseDown_ && note != pressed_) {
        if (pressed_) SetDown(*pressed_, false);
        pressed_ = note;
        SetDown(*note, true);
    }
    if (!mouseDown_ && down_[*note] && !shownLit_[*note]) {
        shownLit_[*note] = true;
        InvalidateRect(KeyRect(*note));
    }
    Relight(note);
}

/// Ends what the mouse holds. A release away from the keys ends it too, so that no note is left sounding.
void PianoKeyArea::EndPress() {
    mouseDown_ = false;
    if (const std::optional<int> held = std::exchange(pressed_, std::nullopt)) SetDown(*held, false);
}

bool PianoKeyArea::HandleEvent(const ElementEvent& event) {
    using enum ElementEvent::Kind;
    switch (event.kind) {
        case LeftDown:
        case LeftDoubleClick:
            // A press beside the keys starts nothing: moving onto a key with the button still held only lights it.
            if (const std::optional<int> key = KeyAt(event.point); key && !mouseDown_) {
                mouseDown_ = true;
                pressed_ = key;
                SetDown(*key, true);
            }
            return true;
        case MouseMove:
            Glide(KeyAt(event.point));
            return true;
        case LeftUp:
            if (const std::optional<int> key = KeyAt(event.point); key && mouseDown_) Relight(key);
            EndPress();
            return true;
        case MouseLeave:
            EndPress();
            Relight();
            return true;
        case RightUp:
            Notify(ContextMenu);
            return true;
        default:
            return false;
    }
}

void PianoKeyArea::PaintElement(GraphicsContext& context) {
    context.FillRectWithBrush(LocalBounds(), Background);
    for (int note = range_.FirstNote(); note <= range_.LastNote(); ++note) {
        if (!IsBlack(note)) PaintWhiteKey(context, note);
    }
    for (int note = range_.FirstNote(); note <= range_.LastNote(); ++note) {
        if (IsBlack(note)) PaintBlackKey(context, note);
    }
    if (!showKeyText_) return;
    for (int note = range_.FirstNote(); note <= range_.LastNote(); ++note) {
        if (note % NotesPerOctave == 0) PaintOctaveName(context, note);
        PaintComputerKeyName(context, note);
    }
}

void PianoKeyArea::PaintWhiteKey(GraphicsContext& context, int note) {
    const RectF key = KeyRect(note);
    // Between its two edges; a pressed key has no light right edge, so the gap between the keys shows there.
    context.FillRectWithBrush(RectF{key.left + 1, key.top, key.right - 1, key.bottom}, LooksPressed(note) ? PressedFace
                                                                                       : IsLit(note) ? colors::White
                                                                                                     : WhiteFace);
    context.FillRect(Shadow, key.left, 0, 1, key.Height());
    if (!LooksPressed(note)) context.FillRect(colors::White, key.right - 1, 0, 1, key.Height());
    context.FillRect(Rim, key.left, key.bottom - 1, key.Width(), 1);
}

void PianoKeyArea::PaintBlackKey(GraphicsContext& context, int note) {
    const RectF key = KeyRect(note);
    const bool lit = IsLit(note) && !LooksPressed(note);
    const Color face = lit ? LitBlackFace : colors::Black;
    const float side = std::floor(key.Width() / 5);
    const auto depth = static_cast<float>(BlackKeyTop(static_cast<int>(key.Height()), LooksPressed(note)));
    context.FillRect(face, key.left, 0, key.Width(), key.Height() - 2);
    context.FillGradientRectV({key.left, 0, key.right, depth}, face, lit ? Grey : BlackSheen);
    for (const float x : {key.left + side, key.right - side}) context.FillRect(Rim, x, 0, 1, depth);
    // The plain sides go on last, so the light line stands only at the left, where the right side covers its twin.
    for (const float x : {key.left, key.right - side}) context.FillRect(face, x, 0, side, depth);
}

SizeF PianoKeyArea::UseFont(GraphicsContext& context, float columns, std::wstring_view text) {
    context.SetFont({L"MS Shell Dlg 2", static_cast<float>(Scale(columns)), FontSizeUnit::Pixels});
    return context.MeasureTextTypographic(text);
}

void PianoKeyArea::PaintOctaveName(GraphicsContext& context, int note) {
    const RectF key = KeyRect(note);
    const WideString number = std::to_wstring(OctaveOf(note));
    const SizeF letterSize = UseFont(context, OctaveLetterText, L"C");
    const SizeF numberSize = UseFont(context, OctaveNumberText, number);
    // The letter and the number side by side, centred together, each standing 2 pixels above the key's bottom.
    const float left = key.left + (key.Width() - letterSize.width - numberSize.width) / 2;
    context.DrawStringAt({left + letterSize.width, key.bottom - Scale(OctaveNumberText) - 2}, number, Grey);
    UseFont(context, OctaveLetterText, L"C");
    context.DrawStringAt({left, key.bottom - Scale(OctaveLetterText) - 2}, L"C", Grey);
}

/// The white keys on either side of the range name the keys that shift it.
void PianoKeyArea::PaintComputerKeyName(GraphicsContext& context, int note) {
    const int index = note - FirstComputerNote();
    if (index < -1 || index > ComputerKeyCount) return;
    const bool plays = index >= 0 && index < ComputerKeyCount;
    if (IsBlack(note) && !plays) return;
    const std::wstring_view name = plays ? ComputerKeyNames.substr(index, 1) : index < 0 ? L"<Z" : L"X>";
    const RectF key = KeyRect(note);
    if (IsBlack(note)) {
        // On the key's top, one and a half lines above where its front begins.
        const SizeF size = UseFont(context, BlackLabelText, name);
        const float top = BlackKeyTop(static_cast<int>(key.Height()), false) - 1.5f * Scale(BlackLabelText) - 2;
        context.DrawStringAt({key.left + std::floor((key.Width() - size.width) / 2) + 1, top}, name, colors::White);
        return;
    }
    // Just below the black keys.
    const SizeF size = UseFont(context, WhiteLabelText, name);
    const float top = BlackKeyDepth(static_cast<int>(key.Height())) + Scale(WhiteLabelText) / 2.0f;
    context.DrawStringAt({key.Centre().x - size.width / 2, top}, name, plays ? colors::Black : Grey);
}

}  // namespace vesk
