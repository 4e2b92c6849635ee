#include "vesk/net/ftp_client.h"

#include <gtest/gtest.h>

#include "tests/fixtures/vesk/core/temp_folder.h"
#include "tests/fixtures/vesk/net/loopback_server.h"
#include "vesk/core/format.h"
#include "vesk/core/unique_handle.h"
#include "vesk/core/web_encoding.h"

namespace vesk {
namespace {

constexpr wchar_t User[] = L"varnelo";
constexpr wchar_t Password[] = L"geheim";

// Cancels once the upload has come that far.
class CancellingTask : public PlainTaskContext {
public:
    explicit CancellingTask(double at) : at_(at) {}

    bool IsCancelled() override { return progress_ >= at_; }
    void SetProgress(double fraction) override { progress_ = fraction; }

private:
    double at_;
    double progress_ = 0;
};

class FtpClientTest : public testing::Test {
protected:
    void SetUp() override {
        servers_ = &LoopbackServer::SharedMail();
        ASSERT_TRUE(servers_->IsRunning());
        servers_->Clear();
    }

    static TaskResult Upload(std::wstring_view server, const WideString& path, std::wstring_view name,
                             TaskContext& task, DWORD keepAliveMs = 30'000) {
        NetSocket control;
        FtpClient client(control, keepAliveMs);
        const WideString host = Format(L"localhost:%d", static_cast<int>(servers_->Port(server)));
        if (const TaskResult login = client.Login(task, host, User, Password); login != TaskResult::Done) {
            return login;
        }
        return client.UploadFile(task, path, name);
    }

    static StringList Commands(std::wstring_view server) {
        StringList commands;
        for (const JsonNode& event : servers_->Requests()) {
            if (event.GetString(L"server") == server) {
                commands.push_back(event.GetString(L"command"));
            }
        }
        return commands;
    }

    static inline LoopbackServer* servers_ = nullptr;
};

TEST_F(FtpClientTest, UploadKeepsTheBytesAndTheTime) {
    TempFolder folder;
    const ByteBuffer bytes = LoopbackServer::Pattern(300'001);
    const WideString path = folder.Write(L"Één.vnl", bytes);
    {
        const UniqueKernelHandle file(
            CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        // 2024-03-03 14:05:06 UTC.
        const SYSTEMTIME utc = {2024, 3, 0, 3, 14, 5, 6, 0};
        FILETIME time{};
        ASSERT_TRUE(SystemTimeToFileTime(&utc, &time));
        ASSERT_TRUE(SetFileTime(file.get(), nullptr, nullptr, &time));
    }
    PlainTaskContext task;
    ASSERT_EQ(Upload(L"ftp", path, L"Één.vnl", task), TaskResult::Done);
    const std::optional<JsonNode> stored = servers_->Command(WideToUtf8(L"file Één.vnl"));
    ASSERT_TRUE(stored && stored->FindMember(L"data"));
    EXPECT_EQ(Base64Decode(WideToUtf8(stored->GetString(L"data"))), bytes);
    EXPECT_EQ(stored->FindMember(L"mtime")->GetInt64(), 1'709'474'706);
}

TEST_F(FtpClientTest, CancelSendsAbortAndFailuresAreNeverSuccess) {
    TempFolder folder;
    const WideString path = folder.Write(L"groot.vnl", LoopbackServer::Pattern(4'000'000));
    CancellingTask cancelling(0.05);
    EXPECT_EQ(Upload(L"ftp", path, L"geannuleerd.vnl", cancelling), TaskResult::Cancelled);
    const StringList commands = Commands(L"ftp");
    EXPECT_NE(std::ranges::find(commands, L"ABOR"), commands.end());

    PlainTaskContext task;
    const WideString small = folder.Write(L"klein.vnl", LoopbackServer::Pattern(5'000));
    EXPECT_EQ(Upload(L"ftp-full", small, L"vol.vnl", task), TaskResult::Failed);
    // With a keep-alive still unanswered, the replies after the transfer are searched, and the refusal is found.
    const WideString twoBlocks = folder.Write(L"twee.vnl", LoopbackServer::Pattern(2'000));
    EXPECT_EQ(Upload(L"ftp-full", twoBlocks, L"vol.vnl", task, 0), TaskResult::Failed);
    // Dropped while the data flows, and after all of it was sent: no final reply is no success then.
    EXPECT_EQ(Upload(L"ftp-drop", path, L"weg.vnl", task), TaskResult::Failed);
    EXPECT_EQ(Upload(L"ftp-drop", small, L"weg.vnl", task), TaskResult::Failed);
    EXPECT_EQ(Upload(L"ftp", folder.Path(L"nergens.vnl"), L"nergens.vnl", task), TaskResult::Failed);
}

TEST_F(FtpClientTest, LineBreaksNeverReachACommand) {
    TempFolder folder;
    const WideString path = folder.Write(L"a.vnl", "abc");
    PlainTaskContext task;
    NetSocket control;
    FtpClient client(control);
    const WideString host = Format(L"localhost:%d", static_cast<int>(servers_->Port(L"ftp")));
    EXPECT_EQ(client.Login(task, host, L"varnelo\r\nDELE x", Password), TaskResult::Failed);
    EXPECT_EQ(client.Login(task, host, User, L"geheim\r\nDELE x"), TaskResult::Failed);
    ASSERT_EQ(client.Login(task, host, User, Password), TaskResult::Done);
    EXPECT_FALSE(client.ChangeFolder(L"map\r\nDELE x"));
    EXPECT_EQ(client.UploadFile(task, path, L"b.vnl\r\nDELE a.vnl"), TaskResult::Failed);
    EXPECT_EQ(Commands(L"ftp"), StringList({L"USER", L"PASS"}));
}

TEST(FtpReplyTest, PassiveAddressesAndListingLines) {
    EXPECT_EQ(ParsePassiveAddress("Entering Passive Mode (10,0,0,5,19,137)."), "10.0.0.5:5001");
    EXPECT_EQ(ParsePassiveAddress("Entering Passive Mode 10,0,0,5,19,137"), std::nullopt);
    EXPECT_EQ(ParsePassiveAddress("(10,0,0,5,19)"), std::nullopt);

    const std::optional<FtpListEntry> unix =
        ParseFtpListLine("-rw-r--r--   1 owner group   2048 Mar  3 14:05 score.pdf");
    ASSERT_TRUE(unix);
    EXPECT_EQ(unix->name, "score.pdf");
    EXPECT_EQ(unix->size, 2048u);
    EXPECT_FALSE(unix->isFolder);
    EXPECT_EQ(unix->month, 3);
    EXPECT_EQ(unix->hour, 14);
    const std::optional<FtpListEntry> dos = ParseFtpListLine("03-03-24  02:05PM       <DIR>          scores");
    ASSERT_TRUE(dos);
    EXPECT_EQ(dos->name, "scores");
    EXPECT_TRUE(dos->isFolder);
    EXPECT_EQ(dos->hour, 14);
    const struct {
        const char* line;
        const char* name;
        uint64_t size;
    } more[] = {
        {"drwxr-xr-x folder 0 Jan 10 2023 Mijn scores", "Mijn scores", 0},
        {"lrwxrwxrwx 1 a b 7 Dec 31 2020 link -> doel", "link", 7},
        {"-rw-r--r-- 1 Mijn Naam staff 1.5K Jul 4 2021 x.vnl", "x.vnl", 1536},
        {"12-25-2023  11:00AM            1,234,567 Kerst.vnl", "Kerst.vnl", 1'234'567},
    };
    for (const auto& [line, name, size] : more) {
        SCOPED_TRACE(line);
        const std::optional<FtpListEntry> entry = ParseFtpListLine(line);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->name, name);
        EXPECT_EQ(entry->size, size);
    }
    EXPECT_FALSE(ParseFtpListLine("total 12"));
}

}  // namespace
}  // namespace vesk
