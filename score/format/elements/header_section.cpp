/*
 * Saves and restores the header through one HeaderRecord and a set of describing functions that
 * serve both directions. Writing gathers the record from the score and runs the functions once;
 * reading runs them for each child of the section. A reader's record begins with the score's own
 * settings, title and tempo, so a child that is absent or refused changes nothing there. The score
 * is changed only after all children are read, settings first, because they replace the numbered
 * styles that a later step sets one at a time.
 */
#include "score/format/elements/header_section.h"

#include "score/format/elements/fields.h"

namespace varnelo {
namespace {

/// What a stored font starts from; one that still has no face afterwards is not used.
FontSpec NamelessFont() {
    // The empty face is the mark of a font that was not stored; the writer and the reader of
    // numbered styles both test for it.
    return {L"", 1, FontSizeUnit::DrawingUnits};
}

struct HeadingRecord {
    // Stays empty when the file gives no usable kind, and ApplyHeading then drops the heading.
    std::optional<HeadingKind> kind;
    WideString text;
    FontSpec font = NamelessFont();
    Color color;
};

// A style may bring a font, a colour or both, so each has its own mark for being absent: an empty
// face and an empty optional.
struct StyleRecord {
    int number = -1;
    FontSpec font = NamelessFont();
    std::optional<Color> color;
};

struct HeaderRecord {
    ScoreSettings settings;
    // Kept apart from the other headings, because its fields lie directly in the header under ids
    // of their own and carry no kind.
    HeadingRecord title;
    std::vector<HeadingRecord> headings;
    std::vector<StyleRecord> styles;
    Tempo tempo;
    WideString filePath;
};

constexpr auto DescribeHeading = [](auto& io, auto& heading) {
    io.Field(HeaderId::HeadingKind, heading.kind);
    io.Field(TextId::Text, heading.text);
    io.Group(FontId::Font, heading.font, DescribeFont);
    io.Field(TextId::Color, heading.color);
};

constexpr auto DescribeNumberedStyle = [](auto& io, auto& style) {
    io.Field(TextId::StyleNumber, style.number, limits::Verse);
    // The condition counts only for writing. A reader ignores it and takes the group whenever it
    // is there, although a fresh record still has an empty face at that point.
    io.GroupIf(!style.font.face.empty(), FontId::Font, style.font, DescribeFont);
    io.Field(TextId::Color, style.color);
};

constexpr auto DescribeTextStyles = [](auto& io, auto& header) {
    io.Group(FontId::Font, header.settings.textStyles.fallbackFont, DescribeFont);
    // Black is not written, so a header without this child leaves the colour that the score had
    // before reading.
    io.FieldUnless(colors::Black, TextId::Color, header.settings.textStyles.defaultColor);
    io.ListOfOnly(HeaderId::NumberedStyles, HeaderId::NumberedStyle, header.styles, DescribeNumberedStyle);
};

constexpr auto DescribeTextWatermark = [](auto& io, auto& watermark) {
    io.Field(WatermarkId::TextEnabled, watermark.textEnabled);
    io.ShortText(WatermarkId::Text, watermark.text);
    io.Group(FontId::Font, watermark.textFont, DescribeFont);
    io.Field(WatermarkId::TextColor, watermark.textColor);
    io.Field(WatermarkId::TextHAlign, watermark.textHAlign);
    io.Field(WatermarkId::TextVAlign, watermark.textVAlign);
    // A reader refuses a value outside the limits instead of clamping it, so the earlier opacity
    // stays.
    io.Field(WatermarkId::TextOpacity, watermark.textOpacity, limits::Percentage);
    io.Field(WatermarkId::Diagonal, watermark.diagonal);
    io.Field(WatermarkId::ShowOnScore, watermark.showOnScore);
};

constexpr auto DescribeImageWatermark = [](auto& io, auto& watermark) {
    io.Field(WatermarkId::ImageEnabled, watermark.imageEnabled);
    io.ShortText(WatermarkId::ImagePath, watermark.imagePath);
    io.Field(WatermarkId::ImageScale, watermark.imageScale, limits::Percentage);
    io.Field(WatermarkId::ImageHAlign, watermark.imageHAlign);
    io.Field(WatermarkId::ImageVAlign, watermark.imageVAlign);
    io.Field(WatermarkId::ImageOpacity, watermark.imageOpacity, limits::Percentage);
};

constexpr auto DescribeChordSymbolStyle = [](auto& io, auto& settings) {
    io.Group(FontId::Font, settings.chordSymbolFont, DescribeFont);
    io.FieldUnless(colors::Black, TextId::Color, settings.chordSymbolColor);
};

void DescribePage(auto& io, auto& settings) {
    io.Field(HeaderId::StaffSize, settings.staffSize, limits::StaffSize);
    io.Field(HeaderId::Paper, settings.paperId, limits::Byte);
    io.Field(HeaderId::PageWidth, settings.pageWidth, limits::PageSide);
    io.Field(HeaderId::PageHeight, settings.pageHeight, limits::PageSide);
    io.Field(HeaderId::VerticalMargin, settings.verticalMargin);
    io.Field(HeaderId::PageArrangement, settings.pageArrangement);
    io.Field(HeaderId::SystemSpacing, settings.systemSpacing);
    io.Field(HeaderId::StaffSpacing, settings.staffSpacing);
    io.Field(HeaderId::LeftMargin, settings.leftMargin);
    io.Field(HeaderId::RightMargin, settings.rightMargin);
    io.Field(HeaderId::SystemDistance, settings.systemDistance);
    io.Field(HeaderId::StaffDistance, settings.staffDistance);
    io.Field(HeaderId::TextDefault, settings.textDefault, limits::FontSize);
    io.Field(HeaderId::SpacingFactor, settings.spacingFactor, limits::SpacingFactor);
}

void DescribeDisplayModes(auto& io, auto& settings) {
    // Written as 1 when set and left out when clear; a reader takes any number but 0 as set.
    io.IntFlag(HeaderId::ShowNoteNames, settings.showNoteNames, false);
    io.Field(HeaderId::ClefRepeat, settings.clefRepeat);
    io.Field(HeaderId::TimeRepeat, settings.timeRepeat);
    io.Field(HeaderId::KeyRepeat, settings.keyRepeat);
    io.Field(HeaderId::PartLabelRepeat, settings.partLabelRepeat);
    io.Field(HeaderId::FullPartLabelRepeat, settings.fullPartLabelRepeat);
    io.Field(HeaderId::BarNumberMode, settings.barNumberMode);
    io.Field(HeaderId::PageNumberMode, settings.pageNumberMode);
}

constexpr auto DescribeHeader = [](auto& io, auto& header) {
    // Indexed by voice, so VoiceCount must not exceed the four ids listed.
    constexpr std::array VoiceColorIds{HeaderId::FirstVoiceColor, HeaderId::SecondVoiceColor, HeaderId::ThirdVoiceColor,
                                       HeaderId::FourthVoiceColor};
    auto& settings = header.settings;
    DescribePage(io, settings);
    DescribeDisplayModes(io, settings);
    DescribeFontParts(io, settings.partLabelFont, HeaderId::PartLabelFace, HeaderId::PartLabelSize,
                      HeaderId::PartLabelStyle);
    DescribeFontParts(io, header.title.font, HeaderId::TitleFace, HeaderId::TitleSize, HeaderId::TitleStyle);
    io.Field(HeaderId::Title, header.title.text);
    io.Field(HeaderId::TitleTop, settings.titleTop);
    io.Field(HeaderId::TitleColor, header.title.color);
    io.Repeated(HeaderId::Heading, header.headings, DescribeHeading);
    io.Field(HeaderId::Tempo, header.tempo.bpm, limits::BeatsPerMinute);
    io.Field(HeaderId::TempoBeat, header.tempo.beat, limits::TempoBeat);
    io.Group(HeaderId::TextStyles, header, DescribeTextStyles);
    io.ShortText(HeaderId::FilePath, header.filePath, false);
    io.Group(WatermarkId::TextWatermark, settings.watermark, DescribeTextWatermark);
    io.Group(WatermarkId::ImageWatermark, settings.watermark, DescribeImageWatermark);
    for (int voice = 0; voice < VoiceCount; ++voice) io.Field(VoiceColorIds[voice], settings.voiceColors[voice]);
    io.Field(HeaderId::StemsByVoice, settings.stemsByVoice);
    io.Group(HeaderId::ChordSymbolStyle, settings, DescribeChordSymbolStyle);
};

// The kind is always filled in, which lets the title pass ApplyHeading although the header stores
// no kind for it.
HeadingRecord RecordOfHeading(const Score& score, HeadingKind kind) {
    const ScoreHeading& heading = score.Heading(kind);
    return {kind, heading.text, heading.font, heading.color};
}

void ApplyHeading(Score& score, const HeadingRecord& heading) {
    if (!heading.kind) return;
    score.SetHeaderTextFont(*heading.kind, heading.font);
    score.SetHeaderText(*heading.kind, heading.text);
    score.SetHeaderTextColor(*heading.kind, heading.color);
}

// Takes the settings by value, so that fonts without a face can be replaced by the score's present
// ones before those are overwritten.
void ApplySettings(Score& score, ScoreSettings settings) {
    if (settings.textStyles.fallbackFont.face.empty()) settings.textStyles.fallbackFont = score.textStyles.fallbackFont;
    if (settings.chordSymbolFont.face.empty()) settings.chordSymbolFont = score.chordSymbolFont;
    // Assigns only the ScoreSettings base; whatever the score holds outside it is left as it is.
    static_cast<ScoreSettings&>(score) = std::move(settings);
    score.MarkAllDirty();
}

}  // namespace

void WriteScoreHeader(StructuredWriter& writer, const Score& score) {
    // The first measure's tempo is preferred to the score's own, which is used only while there
    // are no measures.
    HeaderRecord header{.settings = score,
                        .title = RecordOfHeading(score, HeadingKind::Title),
                        .tempo = score.measures.empty() ? score.tempo : score.measures.front().tempo,
                        .filePath = score.filePath};
    for (const HeadingKind kind : {HeadingKind::Right, HeadingKind::Left, HeadingKind::Footer}) {
        header.headings.push_back(RecordOfHeading(score, kind));
    }
    // MaxVerse itself is included, so the table must have MaxVerse + 1 entries.
    for (int number = 0; number <= MaxVerse; ++number) {
        const TextStyles::Style& style = score.textStyles.numbered[number];
        const bool hasFont = score.HasTextStyle(number);
        // A colour alone is enough to keep a style: if number 2 has a colour but no font, it is
        // stored as its number and colour, since a nameless font writes no group.
        if (hasFont || style.color)
            header.styles.push_back({number, hasFont ? style.font : NamelessFont(), style.color});
    }
    FieldWriter(writer).Group(SectionId::Header, header, DescribeHeader);
}

WideString ReadScoreHeader(const Element& section, Score& score) {
    HeaderRecord header{.settings = score, .title = RecordOfHeading(score, HeadingKind::Title), .tempo = score.tempo};
    FieldReader::ReadChildren(section, header, DescribeHeader);

    ApplySettings(score, std::move(header.settings));
    score.SetTempo(header.tempo);
    ApplyHeading(score, header.title);
    // Applied in stored order after the title, so of two headings of one kind the later one
    // stands.
    for (const HeadingRecord& heading : header.headings) ApplyHeading(score, heading);
    for (const StyleRecord& style : header.styles) {
        if (!style.font.face.empty()) score.SetTextStyle(style.number, style.font);
        if (style.color) score.SetTextColor(style.number, style.color);
    }
    return header.filePath;
}

}  // namespace varnelo
