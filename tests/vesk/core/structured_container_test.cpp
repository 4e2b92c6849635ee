/*
 * Writes small containers in memory and reads them back, whole, cut short or altered. Sample
 * builds the common input, Describe turns an element tree into a short text, and Read joins that
 * text with the verdict of Close. Comparing the pair shows both what a reader could still get and
 * whether it noticed the damage. Elements carry an id, a type and a payload size, so unknown ones
 * can be stepped over.
 */
#include "vesk/core/structured_container.h"

#include <gtest/gtest.h>

#include "vesk/core/format.h"
#include "vesk/core/number_text.h"

namespace vesk {
namespace {

// Unknown has no case in Describe, so it stands for an element from a writer that knows more than
// this reader.
enum class Id : uint16_t { Group = 1, Number = 2, Name = 3, Unknown = 99 };

ByteBuffer Sample() {
    MemorySink sink;
    StructuredWriter writer(sink, ContainerKind::Score, ScoreFormatVersion);
    {
        const auto group = writer.Nest(Id::Group);
        writer.WriteInt(Id::Number, 1);
        writer.WriteBlob(Id::Unknown, AsBytes("skip me"));
        writer.WriteInt64(Id::Number, 2);  // Longer than its reader expects.
    }
    writer.WriteWideString(Id::Name, L"één");
    EXPECT_TRUE(writer.Close());
    return sink.Take();
}

// Walks the tree depth first and drops ids it does not know. The sample gives "1,2,één"; a number
// that cannot be read would show as -1 and a name as a question mark.
WideString Describe(const Element& parent) {
    WideString text;
    for (const Element& child : parent) {
        switch (child.Id<Id>()) {
            case Id::Group:
                text += Describe(child);
                break;
            case Id::Number:
                AppendFormat(text, L"%d,", child.ReadInt().value_or(-1));
                break;
            case Id::Name:
                text += child.ReadWideString().value_or(L"?");
                break;
            default:
                break;
        }
    }
    return text;
}

/// What was read, and whether the container was whole.
std::pair<WideString, bool> Read(ByteSpan bytes, ContainerKind kind = ContainerKind::Score) {
    MemoryReader source(bytes);
    StructuredReader reader(source, kind);
    // The text is taken before Close, so a damaged container still yields what could be read up to
    // the damage.
    const WideString text = Describe(reader.Root());
    return {text, reader.Close()};
}

TEST(StructuredContainer, HasTheStoredLayout) {
    MemorySink sink;
    StructuredWriter writer(sink, ContainerKind::Clipboard, ScoreFormatVersion);
    writer.WriteColor(7, {0x10, 0x20, 0x30, 0x80});
    writer.WriteString(8, "");
    ASSERT_TRUE(writer.Close());
    // The root's size, 0x1d or 29, counts its children with their heads but not its own head: 12 +
    // 4 for the colour and 12 + 1 for the text, which is just its NUL. Numbers are stored with the
    // low byte first.
    EXPECT_EQ(ToHex(sink.Bytes()),
              "767367660100060000000300"
              "000000001d00000000000000"
              "07000b00040000000000000010203080"
              "08000600010000000000000000"
              "76736766");
}

TEST(StructuredContainer, PassesOverWhatIsNotRead) {
    EXPECT_EQ(Read(Sample()), std::pair(WideString(L"1,2,één"), true));
    EXPECT_EQ(Read(Sample(), ContainerKind::Clipboard), std::pair(WideString(), false));
}

TEST(StructuredContainer, ACutGivesWhatCameBeforeItAndIsNoticed) {
    const ByteBuffer bytes = Sample();
    // Every shorter length is tried, including cuts in the closing mark, where all the text is
    // there and Close alone can tell.
    for (size_t size = 0; size < bytes.size(); ++size) {
        const auto [text, whole] = Read(ByteSpan(bytes).first(size));
        EXPECT_FALSE(whole) << size;
        EXPECT_TRUE(std::wstring_view(L"1,2,één").starts_with(text)) << size;
    }
    // Byte 60 falls inside the head of the unknown element, which starts at 52, right after the
    // first number.
    EXPECT_EQ(Read(ByteSpan(bytes).first(60)).first, L"1,");
}

TEST(StructuredContainer, ASizeThatOverrunsItsParentIsDamage) {
    // Offset of the size field: 12 bytes of file head, 12 each for the heads of root and group,
    // then 4 for the id and type of the first number.
    constexpr size_t FirstNumberSize = 40;
    // Each size defeats a different careless check. 50 runs past the group but not past the root.
    // 1 << 32 becomes 0 when cut to 32 bits. UINT64_MAX - 11 wraps to 0 when the 12 byte head is
    // added.
    for (const uint64_t size : {uint64_t{50}, uint64_t{1} << 32, UINT64_MAX - 11}) {
        ByteBuffer bytes = Sample();
        std::memcpy(&bytes[FirstNumberSize], &size, sizeof size);
        EXPECT_EQ(Read(bytes), std::pair(WideString(), false)) << size;
    }
}

TEST(StructuredContainer, AShortPayloadLeavesTheVariableAlone) {
    MemorySink sink;
    StructuredWriter writer(sink, ContainerKind::Score, ScoreFormatVersion);
    writer.WriteBool(Id::Number, true);
    ASSERT_TRUE(writer.Close());
    MemoryReader source(sink.Bytes());
    const StructuredReader reader(source, ContainerKind::Score);
    int32_t number = 5;
    // A bool takes fewer bytes than the int32_t asked for, so Read refuses and must not fill part
    // of the variable.
    EXPECT_FALSE(reader.Root().begin()->Read(number));
    EXPECT_EQ(number, 5);
}

TEST(StructuredContainer, ReadsTextsAndColoursAsTheyWereWritten) {
    const WideString longText(300, L'x');
    MemorySink sink;
    StructuredWriter writer(sink, ContainerKind::Score, ScoreFormatVersion);
    writer.WriteWideString(1, longText);
    writer.WriteWideString(2, L"");
    writer.WriteBlob(3, {});  // A text element without even its NUL.
    writer.WriteColor(4, {0x10, 0x20, 0x30, 0x80});
    ASSERT_TRUE(writer.Close());
    MemoryReader source(sink.Bytes());
    StructuredReader reader(source, ContainerKind::Score);
    std::vector<Element> children;
    for (const Element& child : reader.Root()) children.push_back(child);
    ASSERT_EQ(children.size(), 4u);
    // ReadString stops at 259 characters, while ReadWideString gives the whole text. They also
    // differ on a payload without any bytes: the first gives an empty text, the second no value.
    EXPECT_EQ(children[0].ReadString(), longText.substr(0, 259));
    EXPECT_EQ(children[0].ReadWideString(), longText);
    EXPECT_EQ(children[1].Size(), 1u);
    EXPECT_EQ(children[1].ReadWideString(), WideString());
    EXPECT_EQ(children[2].ReadWideString(), std::nullopt);
    EXPECT_EQ(children[2].ReadString(), WideString());
    const Color color = children[3].ReadColor().value_or(Color{});
    // Packs red into the lowest byte, so 0x10, 0x20, 0x30 read as 0x302010.
    EXPECT_EQ(color.red | color.green << 8 | color.blue << 16, 0x302010);
    EXPECT_EQ(color.alpha, 0x80);
    EXPECT_TRUE(reader.Close());
}

TEST(StructuredContainer, AnElementLeftOpenFailsTheWriter) {
    MemorySink sink;
    StructuredWriter writer(sink, ContainerKind::Score, ScoreFormatVersion);
    // BeginElement returns no guard to end the element, unlike Nest above, so Close finds it open
    // and reports failure.
    writer.BeginElement(Id::Group);
    EXPECT_FALSE(writer.Close());
}

}  // namespace
}  // namespace vesk
