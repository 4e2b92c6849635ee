/*
 * Checks how the score header and the linked staves pass between a score and the tagged container
 * format. Each test builds a container in memory, either element by element or through
 * WriteScoreHeader, then reads it back and checks the score or the raw elements. The element ids
 * are spelled out as numbers, so the tests do not follow a changed id in the format code.
 */
#include "score/format/elements/header_section.h"

#include <gtest/gtest.h>

#include "score/format/elements/instrument_sections.h"
#include "tests/fixtures/score/model/score_builder.h"
#include "vesk/core/structured_container.h"

namespace varnelo {
namespace {

enum : uint16_t {
    Header = 0x1000,
    Title = 0x1324,
    Heading = 0x1351,
    HeadingKindId = 0x1352,
    HeadingText = 0x1353,
    TextStyles = 0x1360,
    NumberedStyles = 0x1361,
    NumberedStyle = 0x1362,
    StyleNumber = 0x1363,
    Font = 0x1340,
    Face = 0x1341,
    Size = 0x1342,
    LinkedStaves = 0x1800,
    Staff = 0x1801,
    LinkedStaff = 0x1802,
};

/// The first top-level element of a container with these elements.
template <class Write>
ByteBuffer Container(Write write) {
    MemorySink sink;
    StructuredWriter writer(sink, ContainerKind::Score, ScoreFormatVersion);
    write(writer);
    // Close comes before Take, so the bytes are those of a finished container. A failed Close
    // fails the test but still returns them.
    EXPECT_TRUE(writer.Close());
    return sink.Take();
}

void ReadHeader(const ByteBuffer& bytes, Score& score) {
    MemoryReader source(bytes);
    const StructuredReader reader(source, ContainerKind::Score);
    // Only the first top-level element is read, so the container must hold at least one.
    ReadScoreHeader(*reader.Root().begin(), score);
}

void WriteHeading(StructuredWriter& writer, std::optional<int> kind, const wchar_t* text) {
    const auto heading = writer.Nest(Heading);
    if (kind) writer.WriteInt(HeadingKindId, *kind);
    writer.WriteWideString(HeadingText, text);
}

void WriteStyle(StructuredWriter& writer, int number, const wchar_t* face) {
    const auto style = writer.Nest(NumberedStyle);
    writer.WriteInt(StyleNumber, number);
    // Destroyed before style, so the inner element ends before the outer one.
    const auto font = writer.Nest(Font);
    writer.WriteWideString(Face, face);
    writer.WriteFloat(Size, 3.0f);
}

TEST(HeaderSection, TakesOnlyHeadingsAndStylesThatItKnows) {
    const auto score = MakeScore(1, 1);
    // Copied before the read, to show afterwards that these entries kept their values.
    const WideString footer = score->Heading(HeadingKind::Footer).text;
    const FontSpec verseFont = score->textStyles.numbered[1].font;
    ReadHeader(Container([](StructuredWriter& writer) {
                   const auto header = writer.Nest(Header);
                   WriteHeading(writer, std::nullopt, L"zonder soort");
                   WriteHeading(writer, 9, L"onbekend");
                   WriteHeading(writer, 1, L"rechts");
                   const auto styles = writer.Nest(TextStyles);
                   const auto numbered = writer.Nest(NumberedStyles);
                   // The number picks the slot, not the position: by position, 6 would land in
                   // slot 0 and 0 in slot 1. Putting 6 first also shows that an unknown number
                   // does not stop the reading.
                   WriteStyle(writer, 6, L"Zes");
                   WriteStyle(writer, 0, L"Nul");
               }),
               *score);
    EXPECT_EQ(score->Heading(HeadingKind::Right).text, L"rechts");
    EXPECT_EQ(score->Heading(HeadingKind::Footer).text, footer);
    EXPECT_EQ(score->textStyles.numbered[0].font.face, L"Nul");
    EXPECT_EQ(score->textStyles.numbered[1].font, verseFont);
}

TEST(HeaderSection, WritesAnEmptyTitleAsItsNulAlone) {
    const auto score = MakeScore(1, 1);
    score->SetHeaderText(HeadingKind::Title, L"");
    const ByteBuffer bytes = Container([&](StructuredWriter& writer) { WriteScoreHeader(writer, *score); });
    MemoryReader source(bytes);
    const StructuredReader reader(source, ContainerKind::Score);
    // Stays empty if no title is written, which also fails the comparison with 1.
    std::optional<uint64_t> titleSize;
    for (const Element& child : *reader.Root().begin()) {
        if (child.Is(Title)) titleSize = child.Size();
    }
    EXPECT_EQ(titleSize, 1u);
}

TEST(HeaderSection, LinksOnlyStavesThatExist) {
    const auto score = MakeScore(2, 1);
    const ByteBuffer bytes = Container([](StructuredWriter& writer) {
        const auto links = writer.Nest(LinkedStaves);
        writer.WriteInt(LinkedStaff, 1);  // Before any staff is named.
        writer.WriteInt(Staff, 0);
        // The score has only staves 0 and 1, so 3 leaves staff 0 current. The link to 1 that
        // follows goes to staff 0, and the link to 2 is dropped.
        writer.WriteInt(Staff, 3);
        writer.WriteInt(LinkedStaff, 1);
        writer.WriteInt(LinkedStaff, 2);
    });
    MemoryReader source(bytes);
    const StructuredReader reader(source, ContainerKind::Score);
    ReadLinkedStaves(*reader.Root().begin(), *score);
    // An assertion that stops the test, since the next line indexes the list.
    ASSERT_EQ(score->staves[0].linkedStaves.size(), 1u);
    EXPECT_EQ(score->staves[0].linkedStaves[0], &score->staves[1]);
}

}  // namespace
}  // namespace varnelo
