/*
 * Drives an output file stream against real files in a temporary folder, then checks the bytes
 * read back, the posted progress notices and the error state. A message-only window stands in for
 * a progress display: the stream posts to it while writing, and TakeNotices drains the queue after
 * each case. The second test goes on to the same kind of stream seen through IStream, and to one
 * that was never given a file.
 */
#include "vesk/video/output_file_stream.h"

#include <gtest/gtest.h>

#include "tests/fixtures/vesk/core/temp_folder.h"
#include "tests/fixtures/vesk/video/container_reading.h"
#include "vesk/core/com_stream.h"
#include "vesk/core/file_stream.h"

namespace vesk {
namespace {

// The byte counts of the notices waiting for a message-only window.
std::vector<uint64_t> TakeNotices(HWND window) {
    std::vector<uint64_t> totals;
    MSG message;
    // Equal lower and upper filters leave other messages in the queue, and PM_REMOVE lets the next
    // case start with none of these notices left.
    while (
        PeekMessageW(&message, window, OutputFileStream::NoticeMessage, OutputFileStream::NoticeMessage, PM_REMOVE)) {
        auto* notice = reinterpret_cast<OutputFileStream::Notice*>(message.lParam);
        EXPECT_EQ(message.wParam, OutputFileStream::NoticeId);
        EXPECT_EQ(notice->kind, 8u);
        totals.push_back(uint64_t{notice->bytesHigh} << 32 | notice->bytesLow);
        // The receiver owns the notice: it comes as a process heap block in lParam, so each one
        // read must be freed here.
        HeapFree(GetProcessHeap(), 0, notice);
    }
    return totals;
}

TEST(OutputFileStream, PostsANoticeForEachFurtherMebibyte) {
    TempFolder folder;
    const HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    const struct {
        std::vector<size_t> writes;
        // One byte short of 1 MiB posts nothing, and the next byte posts 1,048,576. A single 5 MiB
        // write crosses five boundaries but posts one notice, holding the total.
        std::vector<uint64_t> notices;
    } cases[] = {
        {{1'048'575}, {}},
        {{1'048'575, 1}, {1'048'576}},
        {{5 << 20}, {5 << 20}},
        // More than the system takes in one call is still one write.
        {{20 << 20}, {20 << 20}},
        {{1 << 20, 1 << 20, 1}, {1 << 20, 2 << 20}},
    };
    for (const auto& test : cases) {
        OutputFileStream file;
        ASSERT_TRUE(file.Create(folder.Path(L"notices.bin")));
        file.SetProgressWindow(window);
        uint64_t total = 0;
        for (const size_t size : test.writes) {
            ASSERT_TRUE(file.Write(ByteBuffer(size, 1)));
            total += size;
        }
        ASSERT_TRUE(file.Close());
        EXPECT_EQ(file.BytesWritten(), total);
        EXPECT_EQ(TakeNotices(window), test.notices);
    }
    DestroyWindow(window);
}

TEST(OutputFileStream, OverwritesAfterSeekingBackAndStopsAtTheFirstFailure) {
    TempFolder folder;
    OutputFileStream file;
    ASSERT_TRUE(file.Create(folder.Path(L"a.bin")));
    ASSERT_TRUE(file.Write(ByteBuffer(3 << 20, 0)));
    ASSERT_TRUE(file.SeekTo(4));
    ASSERT_TRUE(file.WriteBigEndian<uint32_t>(0x01020304));
    // The position is 8 after the patch while Size() is still 3 MiB, so this returns to the end
    // and the next four bytes extend the file instead of overwriting it.
    ASSERT_TRUE(file.SeekTo(file.Size()));
    ASSERT_TRUE(file.WriteBigEndian<uint32_t>(0x05060708));
    ASSERT_TRUE(file.Close());
    const ByteBuffer bytes = ReadWholeFile(folder.Path(L"a.bin")).value();
    ASSERT_EQ(bytes.size(), (3u << 20) + 4);
    EXPECT_EQ(ReadBe32(bytes, 4), 0x01020304u);
    EXPECT_EQ(ReadBe32(bytes, 3 << 20), 0x05060708u);

    OutputFileStream full;
    full.Attach(ReadOnlyHandle(folder.Path(L"a.bin")));
    EXPECT_FALSE(full.Write(ByteBuffer(10, 1)));  // Refused by the system at once, counting nothing.
    EXPECT_EQ(full.BytesWritten(), 0u);
    EXPECT_FALSE(full.Write(ByteBuffer(10, 1)));
    EXPECT_FALSE(full.Close());
    EXPECT_NE(full.Error(), DWORD{ERROR_SUCCESS});

    // The same file as a COM stream, for components that write to one.
    OutputFileStream streamed;
    ASSERT_TRUE(streamed.Create(folder.Path(L"b.bin")));
    {
        const ComPtr<IStream> stream = MakeComStream(streamed);
        ULONG count = 0;
        EXPECT_EQ(stream->Write("0123456789abcdef", 16, &count), S_OK);
        EXPECT_EQ(count, 16u);
        char read[4] = {};
        EXPECT_EQ(stream->Read(read, 4, &count), E_NOTIMPL);
        // From the end at 16, -8 reaches 8, and -2 from there reaches 6. Origin 7 is none of the
        // three constants: the call still succeeds but lands at 0, not 3, so the X below replaces
        // the first character.
        const struct {
            int64_t move;
            DWORD origin;
            uint64_t reached;
        } seeks[] = {{0, STREAM_SEEK_END, 16}, {-8, STREAM_SEEK_END, 8}, {-2, STREAM_SEEK_CUR, 6}, {3, 7, 0}};
        for (const auto& seek : seeks) {
            ULARGE_INTEGER reached{};
            EXPECT_EQ(stream->Seek({.QuadPart = seek.move}, seek.origin, &reached), S_OK);
            EXPECT_EQ(reached.QuadPart, seek.reached) << seek.origin << " " << seek.move;
        }
        EXPECT_EQ(stream->Write("X", 1, &count), S_OK);
    }
    ASSERT_TRUE(streamed.Close());
    const ByteBuffer written = ReadWholeFile(folder.Path(L"b.bin")).value();
    EXPECT_EQ(std::string(written.begin(), written.end()), "X123456789abcdef");

    OutputFileStream none;
    EXPECT_FALSE(none.Write(ByteBuffer(1, 1)));
    EXPECT_FALSE(none.Close());
}

}  // namespace
}  // namespace vesk
