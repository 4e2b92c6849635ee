/*
 * Runs FtpClient against loopback servers and checks both the result of a call and what the server
 * recorded of it. One fixture uses the shared mail servers, the other the peers of a script; both
 * clear the record before a test, so that counts and command lists concern that test alone. The
 * upload helpers log in first and return a failed login in place of the upload's result. The last
 * test needs no server: it parses reply and listing text directly.
 */
#include "vesk/net/ftp_client.h"

#include <gtest/gtest.h>

#include "tests/fixtures/vesk/core/temp_folder.h"
#include "tests/fixtures/vesk/net/loopback_server.h"
#include "vesk/core/format.h"
#include "vesk/core/path.h"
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

    // Progress starts at 0, so with at_ above 0 nothing is cancelled before the first SetProgress.
    // The comparison uses the last fraction reported, not the highest.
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
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with a
        // server that did not start.
        ASSERT_TRUE(servers_->IsRunning());
        servers_->Clear();
    }

    // Socket and client live for this call only, so each upload is a conversation of its own.
    // Login and upload share the task, so a cancel can end either of them.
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

    // Keeps the recorded order, and filters on the server because one record holds the events of
    // several.
    static StringList Commands(std::wstring_view server) {
        StringList commands;
        for (const JsonNode& event : servers_->Requests()) {
            if (event.GetString(L"server") == server) {
                commands.push_back(event.GetString(L"command"));
            }
        }
        return commands;
    }

    // Static because Upload and Commands are static; SetUp sets it again for each test.
    static inline LoopbackServer* servers_ = nullptr;
};

TEST_F(FtpClientTest, UploadKeepsTheBytesAndTheTime) {
    TempFolder folder;
    // An odd size is no multiple of an even block size, so sending in such blocks ends with a
    // partial one.
    const ByteBuffer bytes = LoopbackServer::Pattern(300'001);
    const WideString path = folder.Write(L"Één.vnl", bytes);
    {
        // The right to write attributes is enough for SetFileTime. The inner block closes the
        // handle before the upload opens the file.
        const UniqueKernelHandle file(
            CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        // 2024-03-03 14:05:06 UTC.
        const SYSTEMTIME utc = {2024, 3, 0, 3, 14, 5, 6, 0};
        FILETIME time{};
        // The 0 after the month in utc is the day of the week, which SystemTimeToFileTime ignores.
        ASSERT_TRUE(SystemTimeToFileTime(&utc, &time));
        // The two null pointers leave the creation and access times as they are; only the last
        // write time changes.
        ASSERT_TRUE(SetFileTime(file.get(), nullptr, nullptr, &time));
    }
    PlainTaskContext task;
    ASSERT_EQ(Upload(L"ftp", path, L"Één.vnl", task), TaskResult::Done);
    const std::optional<JsonNode> stored = servers_->Command(WideToUtf8(L"file Één.vnl"));
    ASSERT_TRUE(stored && stored->FindMember(L"data"));
    EXPECT_EQ(Base64Decode(WideToUtf8(stored->GetString(L"data"))), bytes);
    // In seconds since 1970, the midnight that starts 3 March 2024 is 1'709'424'000, and 14:05:06
    // adds 50'706. A time sent in the local zone would be off by that zone's distance from UTC.
    EXPECT_EQ(stored->FindMember(L"mtime")->GetInt64(), 1'709'474'706);
}

TEST_F(FtpClientTest, CancelSendsAbortAndFailuresAreNeverSuccess) {
    TempFolder folder;
    const WideString path = folder.Write(L"groot.vnl", LoopbackServer::Pattern(4'000'000));
    // At 5% of 4'000'000 bytes, some 200'000 have gone, so the cancel falls while the data
    // connection is busy and there is a transfer to abort.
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
    // No file was written under this name: the login succeeds, but there is nothing to read.
    EXPECT_EQ(Upload(L"ftp", folder.Path(L"nergens.vnl"), L"nergens.vnl", task), TaskResult::Failed);
}

TEST_F(FtpClientTest, LineBreaksNeverReachACommand) {
    TempFolder folder;
    const WideString path = folder.Write(L"a.vnl", "abc");
    PlainTaskContext task;
    NetSocket control;
    FtpClient client(control);
    const WideString host = Format(L"localhost:%d", static_cast<int>(servers_->Port(L"ftp")));
    // Sent as it stands, this name would end the USER line and start a DELE line of its own.
    EXPECT_EQ(client.Login(task, host, L"varnelo\r\nDELE x", Password), TaskResult::Failed);
    EXPECT_EQ(client.Login(task, host, User, L"geheim\r\nDELE x"), TaskResult::Failed);
    ASSERT_EQ(client.Login(task, host, User, Password), TaskResult::Done);
    EXPECT_EQ(client.ChangeFolder(task, L"map\r\nDELE x"), TaskResult::Failed);
    EXPECT_EQ(client.UploadFile(task, path, L"b.vnl\r\nDELE a.vnl"), TaskResult::Failed);
    // The whole list is compared, not just searched for DELE. It holds one USER and one PASS, both
    // of the good login, so the login with the broken password must fail before its sound user
    // name is sent.
    EXPECT_EQ(Commands(L"ftp"), StringList({L"USER", L"PASS"}));
}

/// The servers of ftp_peers.py, each misbehaving in its own way.
class FtpPeerTest : public testing::Test {
protected:
    // Passed as the client's third argument, so that waiting for a peer that stays silent costs
    // two seconds and not the default time.
    static constexpr DWORD ShortReplyMs = 2'000;

    void SetUp() override {
        // Started by the first test that gets here and shared by the later ones in the same
        // process, which is why the record is cleared below.
        static LoopbackServer peers("ftp_peers.py");
        peers_ = &peers;
        ASSERT_TRUE(peers_->IsRunning());
        peers_->Clear();
    }

    WideString Host(std::wstring_view peer) const {
        return Format(L"localhost:%d", static_cast<int>(peers_->Port(peer)));
    }

    /// Logs in without a cancel, and uploads under the task.
    TaskResult Upload(FtpClient& client, std::wstring_view peer, const WideString& path, TaskContext& task) const {
        // With a task of its own the login cannot be cancelled, so the cancel under test falls
        // within the upload. A task that measures time still counts the login, for its clock runs
        // from its construction.
        PlainTaskContext login;
        if (const TaskResult in = client.Login(login, Host(peer), User, Password); in != TaskResult::Done) {
            return in;
        }
        return client.UploadFile(task, path, GetFileNamePart(path));
    }

    // The minimum goes to Requests before the filter on kind, so it counts events of all kinds.
    std::vector<JsonNode> Events(std::wstring_view kind, size_t atLeast = 0) const {
        std::vector<JsonNode> events;
        for (const JsonNode& event : peers_->Requests(atLeast)) {
            if (event.GetString(L"kind") == kind) {
                events.push_back(event);
            }
        }
        return events;
    }

    LoopbackServer* peers_ = nullptr;
    TempFolder folder_;
};

TEST_F(FtpPeerTest, TheFileGoesOnlyToTheServerOfTheConversation) {
    const WideString path = folder_.Write(L"lied.vnl", LoopbackServer::Pattern(5'000));
    NetSocket control;
    FtpClient client(control);
    PlainTaskContext task;
    ASSERT_EQ(Upload(client, L"ftp-elsewhere", path, task), TaskResult::Done);
    EXPECT_FALSE(client.UploadUnconfirmed());
    // The passive reply named 127.0.0.2, where the server listened too.
    const std::vector<JsonNode> data = Events(L"data");
    ASSERT_EQ(data.size(), 1u);
    // The server listens on both addresses, so an upload to the wrong one would succeed as well;
    // only the recorded address tells them apart.
    EXPECT_EQ(data[0].GetString(L"address"), L"127.0.0.1");
    EXPECT_EQ(data[0].FindMember(L"size")->GetInt64(), 5'000);
}

TEST_F(FtpPeerTest, AnUploadThatTheServerNeverConfirmsFails) {
    const struct {
        size_t bytes;
        DWORD keepAliveMs;  // 0 leaves a keep-alive unanswered before the first block.
    } cases[] = {{5'000, 30'000}, {500, 0}};
    for (const auto& [bytes, keepAliveMs] : cases) {
        SCOPED_TRACE(keepAliveMs);
        // Without this the second case would find the data event of the first one too, and the
        // count of 1 would fail.
        peers_->Clear();
        const WideString path = folder_.Write(L"stil.vnl", LoopbackServer::Pattern(bytes));
        NetSocket control;
        FtpClient client(control, keepAliveMs, ShortReplyMs);
        PlainTaskContext task;
        EXPECT_EQ(Upload(client, L"ftp-unconfirmed", path, task), TaskResult::Failed);
        // Failed alone does not say why. The flag tells a missing confirmation from other
        // failures, and the size below shows that the server had received every byte.
        EXPECT_TRUE(client.UploadUnconfirmed());
        const std::vector<JsonNode> data = Events(L"data");
        ASSERT_EQ(data.size(), 1u);
        EXPECT_EQ(data[0].FindMember(L"size")->GetInt64(), static_cast<int64_t>(bytes));
    }
}

// A server that says it aborted the transfer may still have the file: its own listing of the folder tells, and only a
// size equal to the local one counts as arrived.
TEST_F(FtpPeerTest, AnAbortedTransferCountsWhenTheServersListingShowsTheWholeFile) {
    const WideString path = folder_.Write(L"afgebroken.vnl", LoopbackServer::Pattern(3'000));
    for (const auto& [peer, expected] :
         {std::pair(L"ftp-aborting", TaskResult::Done), std::pair(L"ftp-aborting-short", TaskResult::Failed)}) {
        SCOPED_TRACE(WideToUtf8(peer));
        peers_->Clear();
        NetSocket control;
        FtpClient client(control, 30'000, ShortReplyMs);
        PlainTaskContext task;
        EXPECT_EQ(Upload(client, peer, path, task), expected);
        StringList commands;
        for (const JsonNode& event : Events(L"command")) {
            commands.push_back(event.GetString(L"command"));
        }
        EXPECT_NE(std::ranges::find(commands, L"MLSD"), commands.end()) << WideToUtf8(Join(commands, L" "));
        // LIST may show a rounded size, such as the 1.5K in the listing test below, which is no
        // use for a comparison that needs the exact number of bytes.
        EXPECT_EQ(std::ranges::find(commands, L"LIST"), commands.end());
    }
}

TEST_F(FtpPeerTest, AReplyLineThatNeverEndsIsGivenUpOn) {
    for (const wchar_t* peer : {L"ftp-longline", L"ftp-dribble"}) {
        SCOPED_TRACE(WideToUtf8(peer));
        peers_->Clear();
        {
            // Client and socket are gone at the end of this block, before the events are asked
            // for: the peer can record a hang-up only after the connection has ended.
            NetSocket control;
            FtpClient client(control, 30'000, ShortReplyMs);
            PlainTaskContext task;
            EXPECT_EQ(client.Login(task, Host(peer), User, Password), TaskResult::Failed);
        }
        // The server learns of it when it sends on: before it got through its 50 MB, or its thirty seconds.
        const std::vector<JsonNode> hangups = Events(L"hangup", 1);
        ASSERT_EQ(hangups.size(), 1u);
        EXPECT_TRUE(hangups[0].FindMember(L"clientClosed")->GetBool());
    }
}

// Stands for a progress window: it notes the longest time that it was not asked, in which its window would have
// painted nothing and ignored the cancel button, and the time since the user cancelled.
class WatchedTask : public PlainTaskContext {
public:
    // Either limit can be left out with nullopt. With both given, the one reached first cancels.
    WatchedTask(std::optional<double> cancelAtProgress, std::optional<DWORD> cancelAfterMs)
        : cancelAtProgress_(cancelAtProgress), cancelAfterMs_(cancelAfterMs), started_(GetTickCount()) {}

    bool IsCancelled() override {
        // The tick count wraps to 0 after some 49.7 days. Unsigned subtraction stays right across
        // that: from 0xFFFFFFF0 to 0x10 is 32 ms.
        const DWORD now = GetTickCount();
        // Has to come before lastAsked_ moves, because LongestGapMs measures from there; the other
        // way round each gap would come out as about zero.
        longestGapMs_ = LongestGapMs();
        lastAsked_ = now;
        // Only the first moment is stored, so the answer stays true from then on and SinceCancelMs
        // counts from the actual cancel, not from the latest question.
        if (!cancelledAt_ && ((cancelAtProgress_ && progress_ >= *cancelAtProgress_) ||
                              (cancelAfterMs_ && now - started_ >= *cancelAfterMs_))) {
            cancelledAt_ = now;
        }
        return cancelledAt_.has_value();
    }
    void SetProgress(double fraction) override { progress_ = fraction; }

    // Empty as long as nothing was cancelled. The test checks that separately, because its
    // value_or(0) would pass the time limit without any cancel.
    std::optional<DWORD> SinceCancelMs() const {
        return cancelledAt_ ? std::optional(GetTickCount() - *cancelledAt_) : std::nullopt;
    }
    /// Up to now, for the time since the last question counts too.
    DWORD LongestGapMs() const { return std::max(longestGapMs_, GetTickCount() - lastAsked_); }

private:
    std::optional<double> cancelAtProgress_;
    std::optional<DWORD> cancelAfterMs_;
    DWORD started_;
    // Starts at construction, so the time before the first question is a gap too. It reads
    // started_, which therefore has to be declared before it.
    DWORD lastAsked_ = started_;
    DWORD longestGapMs_ = 0;
    double progress_ = 0;
    std::optional<DWORD> cancelledAt_;
};

TEST_F(FtpPeerTest, EveryWaitKeepsTheWindowAliveAndEndsSoonAfterACancel) {
    const WideString small = folder_.Write(L"klein.vnl", LoopbackServer::Pattern(5'000));
    const WideString large = folder_.Write(L"groot.vnl", LoopbackServer::Pattern(4'000'000));
    // Progress 1.0 puts the cancel after the last byte, when only the final reply is awaited; 0.05
    // puts it amid the data, which leads to ABOR; 300 ms lets it fall while a command goes
    // unanswered. The files are held by reference and must outlive the table.
    const struct {
        const char* wait;
        const wchar_t* peer;
        const WideString& file;
        std::optional<double> cancelAtProgress;
        std::optional<DWORD> cancelAfterMs;
    } cases[] = {
        {"the final reply", L"ftp-unconfirmed", small, 1.0, std::nullopt},
        {"the answer to ABOR", L"ftp-unconfirmed", large, 0.05, std::nullopt},
        {"the reply that a cancelled command is owed", L"ftp-unanswered", small, std::nullopt, 300},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.wait);
        NetSocket control;
        // The reply time of 10 seconds is well above the 2 seconds allowed after a cancel, so
        // running into that time-out cannot pass for honouring the cancel.
        FtpClient client(control, 30'000, 10'000);
        WatchedTask task(test.cancelAtProgress, test.cancelAfterMs);
        EXPECT_EQ(Upload(client, test.peer, test.file, task), TaskResult::Cancelled);
        EXPECT_LT(task.LongestGapMs(), 1'000u);
        EXPECT_TRUE(task.SinceCancelMs());
        EXPECT_LT(task.SinceCancelMs().value_or(0), 2'000u);
    }
}

TEST(FtpReplyTest, PassiveAddressesAndListingLines) {
    // The last two numbers are the high and low byte of the port: 19 * 256 + 137 = 5001. The
    // parentheses and all six numbers are required, as the next two lines show.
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
    // 02:05PM becomes 14, for hours are kept on the 24-hour clock in both listing styles.
    EXPECT_EQ(dos->hour, 14);
    // The rows vary what a parser might count on: columns are missing, an owner or a file name
    // contains a space, a link's name stops before the arrow, 1.5K means 1.5 * 1024 = 1536 bytes,
    // and the commas in 1,234,567 are dropped.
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
    // A Unix listing can open with such a total, which is no entry and must not turn up as a file.
    EXPECT_FALSE(ParseFtpListLine("total 12"));
}

}  // namespace
}  // namespace vesk
