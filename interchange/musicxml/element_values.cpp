/*
 * Turns the text of MusicXML children and attributes into numbers, enumerators and font settings.
 * Most readers build on the keyword tables and on the bounded number readers. A missing or
 * unusable value is not reported as an error: it becomes a fallback, an empty optional or an
 * unchanged font setting, and the caller decides what that means.
 */
#include "interchange/musicxml/element_values.h"

#include <algorithm>

#include "score/model/structure/voice.h"
#include "vesk/core/number_text.h"

namespace varnelo::musicxml {
namespace {

// Leaves the int arithmetic on a number from the file, as in ReadStep, far from overflow.
constexpr int LargestNumber = 1'000'000;

}  // namespace

const XmlNode& Child(const XmlNode& parent, std::wstring_view name) {
    static const XmlNode absent;
    const XmlNode* child = parent.FindChild(name);
    return child ? *child : absent;
}

std::wstring_view ChildWord(const XmlNode& parent, std::wstring_view name) {
    return Trim(std::wstring_view(parent.ChildText(name)));
}

std::optional<int> ChildInt(const XmlNode& parent, std::wstring_view name) {
    const XmlNode* child = parent.FindChild(name);
    if (!child) return std::nullopt;
    return std::clamp(ParseInt(child->GetText()), -LargestNumber, LargestNumber);
}

std::optional<double> ChildReal(const XmlNode& parent, std::wstring_view name) {
    const XmlNode* child = parent.FindChild(name);
    if (!child) return std::nullopt;
    return std::clamp<double>(ParseDouble(child->GetText()), -LargestNumber, LargestNumber);
}

int IntAttribute(const XmlNode& element, std::wstring_view name, int fallback) {
    const WideString* text = element.FindAttribute(name);
    // The fallback is for a missing attribute only. Text that is no number gives 0, so a wedge
    // numbered "x" is refused by OpenLine instead of becoming number 1.
    return text ? std::clamp(ParseInt(*text), -LargestNumber, LargestNumber) : fallback;
}

TypeCode ReadTypeAttribute(const XmlNode& element) {
    using enum TypeCode;
    static constexpr Keyword<TypeCode> Types[]{
        {L"start", Start},         {L"continue", Continue},       {L"stop", Stop}, {L"change", Change},
        {L"single", Single},       {L"discontinue", Discontinue}, {L"down", Down}, {L"up", Up},
        {L"crescendo", Crescendo}, {L"diminuendo", Diminuendo}};
    return LookUp(Types, element.GetAttribute(L"type")).value_or(Other);
}

std::optional<DurationCode> ReadNoteType(std::wstring_view word) {
    using enum DurationCode;
    static constexpr Keyword<DurationCode> Types[]{{L"whole", Whole},     {L"half", Half},      {L"quarter", Quarter},
                                                   {L"eighth", Eighth},   {L"16th", Sixteenth}, {L"32nd", ThirtySecond},
                                                   {L"64th", SixtyFourth}};
    return LookUp(Types, word);
}

double ReadDurationTicks(const XmlNode& element, double divisions) {
    if (divisions <= 0) return 0;
    const double duration = ParseDouble(element.ChildText(L"duration"));
    // Divisions count the parts of a quarter: a duration of 3 at 2 divisions is one and a half
    // times QuarterTicks. A negative duration becomes 0.
    return std::clamp<double>(duration * QuarterTicks / divisions, 0, LargestNumber);
}

int ReadVoiceSlot(const XmlNode& element) {
    // Raised to 1 before the subtraction, as the remainder of a negative number would be a
    // negative slot. With four voices, voice 4 gives slot 3 and voice 5 slot 0 again.
    return (std::max(ChildInt(element, L"voice").value_or(1), 1) - 1) % VoiceCount;
}

int ReadStaffNumber(const XmlNode& element) {
    return ChildInt(element, L"staff").value_or(1) - 1;
}

std::optional<int> ReadStep(const XmlNode& element, std::wstring_view letterName, std::wstring_view octaveName) {
    constexpr std::wstring_view Letters = L"CDEFGAB";
    const std::wstring_view word = ChildWord(element, letterName);
    // Only the first character counts, and only a capital matches. The check for an empty word
    // comes first because such a word has no front.
    const size_t letter = word.empty() ? Letters.npos : Letters.find(word.front());
    const int octave = ChildInt(element, octaveName).value_or(0);
    if (letter == Letters.npos || octave < 0) return std::nullopt;
    // With seven steps to the octave, G in octave 4 is (4 + 1) * 7 + 4 = 39.
    const int step = (octave + 1) * StepsPerOctave + static_cast<int>(letter);
    return step <= HighestStep ? std::optional(step) : std::nullopt;
}

DynamicKind ReadDynamicKind(const XmlNode& dynamics) {
    using enum DynamicKind;
    static constexpr Keyword<DynamicKind> Kinds[]{
        {L"ppp", Ppp}, {L"pp", Pp}, {L"p", P},    {L"mp", Mp},   {L"mf", Mf},   {L"f", F},   {L"ff", Ff},
        {L"fff", Fff}, {L"fp", Fp}, {L"rf", Rfz}, {L"rfz", Rfz}, {L"sfz", Sfz}, {L"sf", Sf}, {L"fz", Fz}};
    return LookUpChild(Kinds, dynamics).value_or(None);
}

void ApplyFontFace(const XmlNode& element, FontSpec& font) {
    const std::wstring_view face = element.GetAttribute(L"font-family");
    if (!face.empty()) font.face = face.substr(0, MaxShortTextLength);
}

void ApplyFontSize(const XmlNode& element, FontSpec& font) {
    // A point is a 72nd of an inch, the fraction kept in single precision.
    constexpr double PointsPerInch = 1 / 72.0f;
    constexpr double MillimetresPerInch = 25.4;
    // A font too large for any page is given no room beyond one.
    constexpr double LargestPoints = 500;
    const double points = ParseDouble(element.GetAttribute(L"font-size"));
    if (points <= 0) return;
    // 12 points become 12 / 72 * 25.4, about 4.23 millimetres; 500 or more end at about 176.
    font.size = static_cast<float>(std::min(points, LargestPoints) * PointsPerInch * MillimetresPerInch);
    font.sizeUnit = FontSizeUnit::DrawingUnits;
}

void ApplyFontStyle(const XmlNode& element, FontSpec& font) {
    // Cleared first, so that bold or italic in the font passed in does not carry over.
    font.style = FontStyle::Regular;
    font.Set(FontStyle::Bold, element.GetAttribute(L"font-weight") == L"bold");
    font.Set(FontStyle::Italic, element.GetAttribute(L"font-style") == L"italic");
}

}  // namespace varnelo::musicxml
