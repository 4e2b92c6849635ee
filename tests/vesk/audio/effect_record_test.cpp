/*
 * Builds small structured containers in memory and reads them back, checking what survives the
 * trip. Both tests write through a StructuredWriter into a MemorySink, close the writer before
 * taking the bytes, and parse those bytes from a MemoryReader. One looks at the type and name an
 * EffectHolder ends up with, the other at whether a blob is handed over under a set amount of
 * available memory.
 */
#include <gtest/gtest.h>

#include "vesk/audio/audio_effect.h"
#include "vesk/core/memory.h"
#include "vesk/core/structured_container.h"

namespace vesk {
namespace {

enum class Id : uint16_t { Body = 0x4000, Type = 0x4001, Name = 0x4002, Unknown = 0x4003 };

struct StoredRecord {
    int32_t type = 0;
    // A view, so the text must outlive the record; longName is declared before the table for that
    // reason.
    std::wstring_view name;
    bool unknownChild = false;
};

/// A holder of an effect that has no class of its own, whose common record is as given.
ByteBuffer StoredEffect(const StoredRecord& record) {
    MemorySink sink;
    StructuredWriter writer(sink, ContainerKind::Score, 1);
    // The same id is written at two levels: here it is fixed to Foreign, while the one inside the
    // body carries the value under test.
    writer.WriteInt(Id::Type, EffectType::Foreign);
    {
        const auto body = writer.Nest(Id::Body);
        writer.WriteInt(Id::Type, record.type);
        // Written ahead of the name, so a reader that stopped at an unrecognised id would lose the
        // name.
        if (record.unknownChild) writer.WriteBlob(Id::Unknown, AsBytes("iets nieuws"));
        writer.WriteWideString(Id::Name, record.name);
    }
    EXPECT_TRUE(writer.Close());
    return sink.Take();
}

TEST(EffectRecord, TheTypeIsKnownOrUndefinedAndTheNameIsReadPastUnknownChildren) {
    const WideString longName(300, L'a');
    const struct {
        StoredRecord stored;
        EffectType type;
        WideString name;
    } cases[] = {
        {{2, L"Galm in de kerk \u00e9\u00fc\u97f3"}, EffectType::Foreign, L"Galm in de kerk \u00e9\u00fc\u97f3"},
        {{3, L"Onbekend"}, EffectType::Undefined, L"Onbekend"},
        {{-1, L"Negatief"}, EffectType::Undefined, L"Negatief"},
        {{2, L"Na iets nieuws", true}, EffectType::Foreign, L"Na iets nieuws"},
        {{2, longName}, EffectType::Foreign, longName.substr(0, 259)},
    };
    for (const auto& c : cases) {
        const ByteBuffer bytes = StoredEffect(c.stored);
        MemoryReader source(bytes);
        EffectHolder holder;
        holder.Read(StructuredReader(source, ContainerKind::Score).Root());
        EXPECT_EQ(holder.Get().type, c.type) << WideToUtf8(c.stored.name);
        EXPECT_EQ(holder.Get().name, c.name) << WideToUtf8(c.stored.name);
    }
}

// A payload of a million bytes is read without asking; a larger one must fit twice in what memory is left.
TEST(EffectRecord, AWholePayloadOverAMillionBytesIsReadOnlyWhenMemoryAllowsIt) {
    const struct {
        size_t size;
        // Twice 1,000,001 is 2,000,002, so an exact fit is enough.
        size_t available;
        bool read;
    } cases[] = {
        {1'000'000, 1'000'000, true},
        {1'000'001, 1'000'000, false},
        {1'000'001, 2'000'002, true},
        {0, 0, true},
    };
    for (const auto& c : cases) {
        MemorySink sink;
        StructuredWriter writer(sink, ContainerKind::Score, 1);
        writer.WriteBlob(Id::Unknown, ByteBuffer(c.size, 0x5A));
        ASSERT_TRUE(writer.Close());
        const ByteBuffer bytes = sink.Take();
        // Set after the container is built, so the limit bears on the reading alone.
        const ScopedAvailableMemory memory({c.available});
        MemoryReader source(bytes);
        StructuredReader reader(source, ContainerKind::Score);
        // Stays empty on refusal, which keeps a refused blob apart from one of zero bytes.
        std::optional<ByteBuffer> payload;
        for (const Element& child : reader.Root()) payload = child.ReadBlob();
        ASSERT_EQ(payload.has_value(), c.read) << c.size;
        if (payload) {
            EXPECT_EQ(payload->size(), c.size);
            EXPECT_TRUE(std::ranges::all_of(*payload, [](uint8_t byte) { return byte == 0x5A; })) << c.size;
        }
    }
}

}  // namespace
}  // namespace vesk
