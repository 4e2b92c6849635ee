/*
 * Exercises paths, byte streams, safe replacement, text decoding, locks and folder cleanup, mostly
 * on real files in a TempFolder owned by the test that uses it. File and memory streams go through
 * the same steps and must agree. The replacement tests check the target's content and also the
 * names in its folder, so a leftover temporary shows up. Handles and writers sit in inner scopes
 * where they must be gone before those checks.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <thread>

#include "tests/fixtures/vesk/core/recording_task.h"
#include "tests/fixtures/vesk/core/scratch_settings.h"
#include "vesk/core/com_stream.h"
#include "vesk/core/file.h"
#include "vesk/core/file_stream.h"
#include "vesk/core/format.h"
#include "vesk/core/memory.h"
#include "vesk/core/path.h"
#include "vesk/core/product.h"

namespace vesk {
namespace {

// The values run from 0 to 250 and repeat. As 251 is prime, the cycle never lines up with blocks
// of a power of two, so a block read from the wrong place shows.
ByteBuffer Pattern(size_t size) {
    ByteBuffer bytes(size);
    std::ranges::generate(bytes, [next = 0]() mutable { return static_cast<uint8_t>(next++ % 251); });
    return bytes;
}

// While the returned handle is open, replacing the file fails; the tests below rely on that.
UniqueKernelHandle HoldOpen(const WideString& path) {
    return CreateFileRetrying(path, GENERIC_READ, 0, OPEN_EXISTING);
}

TEST(Path, TakesApartAndResolves) {
    EXPECT_EQ(GetFolderPart(L"C:\\x") + L"|" + GetFolderPart(L"/x") + L"|" + GetFolderPart(L"\\x"), L"C:|/|");
    // The dot in the first path belongs to a folder, so there is no extension. The bars make such
    // empty results visible.
    EXPECT_EQ(GetExtensionPart(L"a.b\\c") + L"|" + GetExtensionPart(L"c.tar.gz"), L"|.gz");
    EXPECT_EQ(GetFileTitle(L"a\\.b") + L"|" + GetFileTitle(L"a/b.c.d") + L"|" + GetFileNamePart(L"C:"), L".b|b.c|");
    EXPECT_EQ(ReplaceExtension(L"dir.v2\\song", L".lck"), L"dir.v2\\song.lck");
    // A leading dot belongs to the name.
    EXPECT_EQ(GetExtensionPart(L"C:\\a\\.vnl") + L"|" + GetExtensionPart(L"a/.hidden.vnl"), L"|.vnl");
    EXPECT_EQ(GetFileTitle(L"a\\.hidden.vnl") + L"|" + ReplaceExtension(L"a\\.lied", L".old"), L".hidden|a\\.lied.old");
    EXPECT_EQ(GetPathRoot(L"C:\\dir\\f") + L"|" + GetPathRoot(L"\\\\server\\share"), L"C:\\|\\\\server");
    EXPECT_EQ(ResolvePath(L"..\\.\\..\\x", L"C:\\a\\b\\c\\"), L"C:\\a\\x");
    // Three steps up from a folder two levels deep stop at the root.
    EXPECT_EQ(ResolvePath(L"../../../x", L"C:\\a\\b"), L"C:\\x");
    EXPECT_EQ(ResolvePath(L"D:x", L"C:\\a"), L"D:x");
}

TEST(Path, KeepsNamesFromOutsideHarmless) {
    // The colon and question mark are dropped, then the dot and space at the end.
    EXPECT_EQ(SanitizeFileName(L"Lied: 1?. "), L"Lied 1");
    EXPECT_EQ(SanitizeFileName(L"COM0"), L"COM0");
    // A device name stays reserved with an extension behind it.
    EXPECT_EQ(SanitizeFileName(L"con.txt"), std::nullopt);
    EXPECT_EQ(SanitizeFileName(L"..\\"), std::nullopt);
    for (const wchar_t* path :
         {L"", L"../x", L"a\\..\\..\\x", L"a/.. /x", L"/x", L"C:x", L"a/b:stream", L"a/LPT9.doc"}) {
        EXPECT_FALSE(IsContainedRelativePath(path)) << path;
    }
    // Only a whole component of two dots climbs; inside a name they are harmless.
    EXPECT_TRUE(IsContainedRelativePath(L"./META-INF/a..b.xml"));
}

TEST(ByteStream, FileAndMemoryReadAlike) {
    const TempFolder folder;
    const ByteBuffer bytes = Pattern(40000);
    BufferedFile file(folder.Write(L"a", bytes));
    MemoryReader memory(bytes);
    // Each pair is a distance to skip and a count to read. The second step reads from 8189 to
    // 8199, the third goes back to 8179 and reads to 28179. The fourth asks for a place before the
    // start, where both sources only have to agree.
    const std::pair<int64_t, size_t> steps[] = {{0, 4}, {8185, 10}, {-20, 20000}, {-99999, 1}, {39990, 50}, {5, 1}};
    for (const auto& [distance, count] : steps) {
        EXPECT_EQ(file.Skip(distance), memory.Skip(distance));
        // Taken after the skips but before either read, because the loop below moves memory on as
        // well.
        const ByteSpan expected = memory.Rest().first(std::min(count, memory.Rest().size()));
        for (ByteSource* source : std::initializer_list<ByteSource*>{&file, &memory}) {
            ByteBuffer read(count);
            read.resize(source->Read(read.data(), count));
            EXPECT_TRUE(std::ranges::equal(read, expected)) << distance;
        }
        EXPECT_EQ(file.Tell(), memory.Tell());
    }
    EXPECT_EQ(file.ReadBytes(UINT64_MAX), std::nullopt);
}

TEST(ByteStream, FileAndMemoryWriteAlike) {
    const TempFolder folder;
    FileSink file(folder.Path(L"a"));
    MemorySink memory;
    for (ByteSink* sink : std::initializer_list<ByteSink*>{&file, &memory}) {
        sink->WriteText("head");
        sink->Write(Pattern(100000));
        sink->SeekTo(1);
        // These bytes are 'A' and 'B' and replace the "ea" of "head", so the size stays 4 +
        // 100000.
        sink->WriteBigEndian<uint16_t>(0x4142);
        EXPECT_EQ(sink->Size(), 100004u);
        // One byte before the end: "tail" overwrites the last byte and adds three.
        sink->SeekTo(100003);
        sink->WriteText("tail");
    }
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(folder.Read(L"a"), AsText(memory.Bytes()));
    EXPECT_TRUE(AsText(memory.Bytes()).starts_with("hABd"));
    EXPECT_FALSE(file.WriteByte(1));
}

TEST(ByteStream, ReadsLines) {
    // A CR LF pair ends one line, and so does a CR alone, which makes the two in a row enclose an
    // empty line. The last line needs no ending.
    MemoryReader reader(AsBytes("ab\r\nc\r\rd"));
    for (const char* line : {"ab", "c", "", "d"}) {
        EXPECT_EQ(reader.ReadTextLine(), line);
    }
    EXPECT_EQ(reader.ReadTextLine(), std::nullopt);
}

TEST(ByteStream, MemorySinkStaysFailedWhenMemoryRunsShort) {
    const ScopedAvailableMemory limit({3'000'000});
    MemorySink sink;
    EXPECT_FALSE(sink.Write(ByteBuffer(2'000'000)));
    // The failure sticks even for a single byte, so content with a gap cannot pass for whole.
    EXPECT_FALSE(sink.WriteByte(1));
}

TEST(ComStream, CopiesFromSourceToSink) {
    const ByteBuffer bytes = Pattern(20010);
    MemoryReader source(bytes);
    MemorySink sink;
    const ComPtr<IStream> from = MakeComStream(source);
    ULARGE_INTEGER count{};
    EXPECT_EQ(from->Seek({.QuadPart = -20000}, STREAM_SEEK_END, &count), S_OK);
    // Seek reports the new position from the start: 20010 - 20000 = 10.
    EXPECT_EQ(count.QuadPart, 10u);
    EXPECT_EQ(from->CopyTo(MakeComStream(sink).get(), {.QuadPart = 20000}, nullptr, &count), S_OK);
    EXPECT_TRUE(std::ranges::equal(sink.Bytes(), ByteSpan(bytes).subspan(10)));
    // At the end of the stream; count merely serves as a place for the byte.
    EXPECT_EQ(from->Read(&count, 1, nullptr), S_FALSE);
}

TEST(SafeReplace, KeepsTheOldFileUntilTheNewOneIsWhole) {
    const TempFolder folder;
    const WideString path = folder.Write(L"score", "old");
    {
        // Goes out of scope without Commit, which must leave the old file alone. The writers here
        // share one target while alive, so their temporaries must not collide.
        SafeFileWriter abandoned(path);
        abandoned.Write(Pattern(100000));
        SafeFileWriter failed(path);
        failed.Fail();
        EXPECT_FALSE(failed.Commit());
        FileReplacement neverWritten(path);
        EXPECT_FALSE(neverWritten.Commit());
        EXPECT_FALSE(CopyFileRetrying(folder.Path(L"missing"), path));
    }
    {
        const UniqueKernelHandle held = HoldOpen(path);
        EXPECT_FALSE(WriteWholeFile(path, AsBytes("new")));
    }
    EXPECT_EQ(folder.Read(L"score"), "old");
    EXPECT_EQ(folder.Names(), StringList{L"score"});

    EXPECT_FALSE(WriteWholeFile(folder.Path(L"missing\\score"), {}));
    // The cause must still be the last error once the failed write has returned.
    EXPECT_EQ(GetLastError(), DWORD{ERROR_PATH_NOT_FOUND});
}

TEST(SafeReplace, TemporariesAreNamedForTheirTargetAndLeftoversOfEndedWritersGo) {
    const TempFolder folder;
    const WideString path = folder.Write(L"lied.vnl", "old");
    // A temporary's name is its target, the product, the writer's process id and a further number.
    // The id is what tells a leftover from a file still being written.
    const WideString ownPrefix = Format(L"lied.vnl.%s-%u-", ProductName, GetCurrentProcessId());
    // Of this process, of no process, of another file and of another program.
    const StringList kept{ownPrefix + L"9999.tmp", Format(L"lied.vnl.%s-77x-1.tmp", ProductName),
                          Format(L"ander.vnl.%s-4294967281-1.tmp", ProductName), L"lied.vnl.4-1.tmp"};
    for (const WideString& name : kept) folder.Write(name, "");
    // Ids so high belong to no process that runs.
    for (const wchar_t* name : {L"lied.vnl.%s-4294967281-1.tmp", L"lied.vnl.%s-4294967285-12.vnl"}) {
        folder.Write(Format(name, ProductName), "half a score");
    }
    {
        SafeFileWriter writing(path);
        const auto isBeingWritten = [&](const WideString& name) {
            // The first kept name has the same prefix but was planted above, so it is left out of
            // the count.
            return name.starts_with(ownPrefix) && name != kept.front();
        };
        EXPECT_EQ(std::ranges::count_if(folder.Names(), isBeingWritten), 1);
        writing.Write(AsBytes("new"));
        ASSERT_TRUE(writing.Commit());
    }
    StringList expected = kept;
    expected.push_back(L"lied.vnl");
    StringList names = folder.Names();
    std::ranges::sort(expected);
    std::ranges::sort(names);
    EXPECT_EQ(names, expected);
    EXPECT_EQ(folder.Read(L"lied.vnl"), "new");
}

TEST(SafeReplace, WaitsForAReaderToLetGo) {
    const TempFolder folder;
    const WideString path = folder.Write(L"score", "old");
    // The capture opens the file on this thread, before the reader starts, so the write below
    // surely meets a held file and has to keep trying until the handle is reset.
    const std::jthread reader([held = HoldOpen(path)]() mutable {
        Sleep(100);
        held.reset();
    });
    EXPECT_TRUE(WriteUtf16TextFile(path, L"één"));
    EXPECT_EQ(ReadTextFile(path), L"één");
    // The inner Write runs first and creates the target, so the copy has to replace an existing
    // file.
    EXPECT_TRUE(CopyFileRetrying(path, folder.Write(L"copy", "old")));
    EXPECT_EQ(folder.Read(L"copy"), folder.Read(L"score"));
    EXPECT_EQ(folder.Names(), (StringList{L"copy", L"score"}));
}

TEST(TextFile, ReadsPieceByPieceWhatItWouldReadWhole) {
    // Around the size of the pieces that are decoded at a time.
    constexpr size_t Piece = size_t{1} << 22;
    const TempFolder folder;
    for (const std::string_view start : {"", "\xEF\xBB\xBF"}) {
        // Two, three and four bytes of UTF-8; a byte that is not UTF-8 makes the file ANSI.
        for (const std::string_view character : {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9D\x84\x9E", "\xE9"}) {
            // Without a byte order mark, Piece - 1 leaves one byte of the character in the first
            // piece. Piece - 3 splits four bytes into three and one, while three bytes just fit.
            for (const size_t before : {Piece - 1, Piece - 2, Piece - 3}) {
                ByteString bytes(start);
                // The b right after \xE9 is no continuation byte, so \xE9 cannot begin a valid
                // character.
                bytes.append(before, 'a').append(character).append("b");
                EXPECT_EQ(ReadTextFile(folder.Write(L"tekst.txt", bytes)), DecodeText(AsBytes(bytes)))
                    << before << " " << character.size();
            }
        }
    }
    EXPECT_EQ(ReadTextFile(folder.Write(L"leeg.txt", "")), L"");
}

TEST(File, LockHasOneHolderAndLeavesNothing) {
    const TempFolder folder;
    FileLock first;
    FileLock second;
    EXPECT_TRUE(first.Acquire(folder.Path(L"a.vnl")));
    EXPECT_FALSE(second.Acquire(folder.Path(L"a.vnl")));
    first.Release();
    // Releasing the lock also removes its file.
    EXPECT_TRUE(folder.Names().empty());
    EXPECT_TRUE(second.Acquire(folder.Path(L"a.vnl")));
}

TEST(Folder, DeletesATreeWithReadOnlyFiles) {
    const TempFolder folder;
    // Windows refuses to delete a read-only file, so the attribute has to be cleared on the way.
    SetFileAttributesW(folder.Write(L"tree\\a\\b\\file", "12345").c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(FolderSizeBytes(folder.Path()), 5u);
    EXPECT_TRUE(DeleteFolderTree(folder.Path(L"tree")));
    EXPECT_TRUE(folder.Names().empty());
    EXPECT_FALSE(DeleteFolderTree(L""));
}

TEST(Folder, SweepsOnlyOldFilesAndStopsWhenCancelled) {
    const TempFolder folder;
    folder.Write(L"a\\file", "");
    folder.Write(L"b", "");
    ScopedClock clock({CurrentTime()});
    RecordingTask task;
    // The files are too young to delete, so the folder cannot be emptied and removed.
    EXPECT_EQ(CleanAndRemoveFolder(task, folder.Path(), SecondsPerDay), TaskResult::Failed);
    EXPECT_EQ(folder.Names().size(), 2u);

    // The clock counts milliseconds, the age limit seconds. Two days puts both files past the
    // limit of one.
    clock->Advance(2 * SecondsPerDay * 1000);
    task.cancelAtProgress = 0.5;
    EXPECT_EQ(DeleteOldFiles(task, folder.Path(), SecondsPerDay), TaskResult::Cancelled);
    // Cancelled halfway through two files, the sweep has not reached b.
    EXPECT_TRUE(FileExists(folder.Path(L"b")));
    task = {};
    EXPECT_EQ(DeleteOldFiles(task, folder.Path(), SecondsPerDay), TaskResult::Done);
    EXPECT_TRUE(folder.Names().empty());
}

TEST(DataFolders, InstalledDataPrefersTheSharedFolder) {
    const ScratchDataFolders folders;
    const WideString besideProgram = JoinPath(ExecutableFolder(), L"data\\sounds");
    EXPECT_EQ(InstalledDataPath(L"sounds"), besideProgram);
    const WideString shared = CreateSharedSubfolder(L"sounds");
    EXPECT_TRUE(IsFolderWritable(shared));
    EXPECT_EQ(InstalledDataPath(L"sounds"), shared);
    RemoveSharedDataFolder();
    // The path falls back once the shared folder is gone, so an earlier answer must not be reused.
    EXPECT_EQ(InstalledDataPath(L"sounds"), besideProgram);
}

}  // namespace
}  // namespace vesk
