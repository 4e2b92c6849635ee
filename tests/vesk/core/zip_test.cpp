/*
 * Checks that zip archives are unpacked faithfully and that damaged or hostile ones do no harm.
 * One small archive is decoded for each test, altered in memory where needed, written as a.zip and
 * extracted to the folder "out" beside it. The damage test skips the disk and runs the entry
 * listing and extraction on memory streams. Replacements keep the length of what they replace,
 * because the archive stores name lengths and offsets that must still fit.
 */
#include "vesk/core/zip.h"

#include <gtest/gtest.h>

#include "tests/fixtures/vesk/core/recording_task.h"
#include "tests/fixtures/vesk/core/temp_folder.h"
#include "vesk/core/web_encoding.h"

namespace vesk {
namespace {

// Streamed by Python's zipfile, so with data descriptors: the folder "ab/", "ab/é.txt" stored, "long.xml" deflated,
// and a comment.
constexpr std::string_view Archive =
    "UEsDBBQACAAAABWNml0AAAAAAAAAAAAAAAADAAAAYWIvUEsHCAAAAAAAAAAAAAAAAFBLAwQUAAgIAAAVjZpdAAAAAAAAAAAAAAAACQAAAGFiL8Op"
    "LnR4dHN0b3JlZFBLBwgL+UNWBgAAAAYAAABQSwMEFAAIAAgAAAAhAAAAAAAAAAAAAAAAAAgAAABsb25nLnhtbO3DMQ0AAAgDMEkYWJA0/yca+Nuk"
    "6WxUVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVV"
    "VVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVV"
    "VVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVV1dcDUEsHCJqP2DnaAAAAQA0DAFBLAQIUAxQACAAAABWNml0AAAAAAAAAAAAAAAADAAAAAAAAAAAA"
    "EAD9QQAAAABhYi9QSwECFAMUAAgIAAAVjZpdC/lDVgYAAAAGAAAACQAAAAAAAAAAAAAAgAExAAAAYWIvw6kudHh0UEsBAhQDFAAIAAgAAAAhAJqP"
    "2DnaAAAAQA0DAAgAAAAAAAAAAAAAAIABbgAAAGxvbmcueG1sUEsFBgAAAAADAAMAngAAAH4BAAAHAGNvbW1lbnQ=";

// Extract may be called with any bytes; results are read back through folder_ and messages through
// task_.
class Zip : public testing::Test {
protected:
    TaskResult Extract(std::string_view bytes) {
        return ExtractZipToFolder(task_, folder_.Write(L"a.zip", bytes), folder_.Path(L"out"));
    }

    const ByteString archive_{AsText(Base64Decode(Archive).value())};
    TempFolder folder_;
    RecordingTask task_;
};

TEST_F(Zip, ExtractsStoredAndDeflatedMembers) {
    ASSERT_EQ(Extract(archive_), TaskResult::Done);
    EXPECT_EQ(folder_.Read(L"out\\ab\\é.txt"), "stored");
    // The member is <n/> 50,000 times, 200,000 bytes in all, the size the later tests look for.
    EXPECT_EQ(folder_.Read(L"out\\long.xml"), ReplaceAll(ByteString(50000, 'x'), "x", "<n/>"));
}

TEST_F(Zip, ReadsOldNamesInTheOemCodePage) {
    // Byte 0x94 is ö in code pages 437 and 850 and is no valid UTF-8 by itself.
    ASSERT_EQ(Extract(ReplaceAll(archive_, "long.xml", "l\x94ng.xml")), TaskResult::Done);
    EXPECT_EQ(folder_.Read(L"out\\löng.xml").size(), 200000u);
}

TEST_F(Zip, WritesNothingOutsideTheFolder) {
    EXPECT_EQ(Extract(ReplaceAll(archive_, "long.xml", "../x.xml")), TaskResult::Failed);
    EXPECT_EQ(task_.errors, StringList{L"Bestand kon niet worden uitgepakt uit Zip-bestand: ../x.xml"});
    EXPECT_EQ(folder_.Names(), (StringList{L"a.zip", L"out"}));
}

TEST_F(Zip, AWrongChecksumLeavesNoFile) {
    // The stored member's bytes change while its recorded CRC does not, so the mismatch shows up
    // only once the contents are read.
    EXPECT_EQ(Extract(ReplaceAll(archive_, "stored", "stoned")), TaskResult::Failed);
    EXPECT_TRUE(ListFolder(folder_.Path(L"out\\ab")).empty());
}

TEST_F(Zip, NoDamagedByteGivesWrongOrOversizedContents) {
    for (size_t at = 0; at < archive_.size(); ++at) {
        ByteString damaged = archive_;
        // Inverting all bits guarantees that the byte differs from the original.
        damaged[at] = static_cast<char>(~damaged[at]);
        MemoryReader source(AsBytes(damaged));
        for (const ZipEntry& entry : ListZipEntries(source).value_or(std::vector<ZipEntry>())) {
            MemorySink sink;
            const bool done = ExtractZipEntry(source, entry, sink, task_) == TaskResult::Done;
            // The limit holds for failed extractions too, so a false size cannot make the output
            // grow past what the entry announces.
            EXPECT_LE(sink.Size(), entry.size) << at;
            EXPECT_TRUE(!done || sink.Size() == 0 || AsText(sink.Bytes()) == "stored" || sink.Size() == 200000) << at;
        }
    }
    // The zip directory stands at the end, so the first 100 bytes have none.
    EXPECT_EQ(Extract(archive_.substr(0, 100)), TaskResult::Failed);
}

}  // namespace
}  // namespace vesk
