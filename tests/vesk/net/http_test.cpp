/*
 * Drives the HTTP and HTTPS functions over real sockets and checks the TaskResult together with
 * the file or memory that took the body and the requests the server recorded. Each HttpTest starts
 * with a cleared record and an old file as the download target, so a failed or cancelled transfer
 * can be shown to leave that file alone. The shared server also plays the proxy and the hosts with
 * bad certificates. The handshake test uses a scripted peer instead, which accepts and then stays
 * silent.
 */
#include <gtest/gtest.h>

#include "tests/fixtures/vesk/core/recording_task.h"
#include "tests/fixtures/vesk/core/temp_folder.h"
#include "tests/fixtures/vesk/net/loopback_server.h"
#include "tests/fixtures/vesk/net/scripted_peer.h"
#include "vesk/core/format.h"
#include "vesk/core/json.h"
#include "vesk/core/unique_handle.h"
#include "vesk/net/http_client.h"
#include "vesk/net/https_request.h"

namespace vesk {
namespace {

// Cancels once its time has come, as a user pressing "Annuleer" does.
class CancellingTask : public RecordingTask {
public:
    explicit CancellingTask(DWORD afterMs) : cancelAt_(GetTickCount() + afterMs) {}

    // The signed view of the difference is what makes this work: 10 ms before the moment, the
    // subtraction wraps to 0xFFFFFFF6, which reads as -10. Comparing the two tick counts directly
    // would go wrong when the counter wraps.
    bool IsCancelled() override { return static_cast<LONG>(GetTickCount() - cancelAt_) >= 0; }
    /// Milliseconds since the cancel.
    LONG SinceCancel() const { return static_cast<LONG>(GetTickCount() - cancelAt_); }

private:
    DWORD cancelAt_;
};

class HttpTest : public testing::Test {
protected:
    void SetUp() override {
        server_ = &LoopbackServer::Shared();
        ASSERT_TRUE(server_->IsRunning());
        server_->Clear();
        old_ = folder_.Write(L"score.vnl", "the score that was there");
    }

    ByteString Url(std::wstring_view server, std::string_view path) const { return server_->Url(server, path); }
    ByteString OldFile() const { return folder_.Read(L"score.vnl"); }

    LoopbackServer* server_ = nullptr;
    TempFolder folder_;
    WideString old_;
    // One task serves all calls of a test, so status texts add up, which is why tests look at the
    // last one, and a cancelled state carries over to the next call until it is reset.
    RecordingTask task_;
};

TEST_F(HttpTest, UploadsAndDownloadsTheSameBytesOverTls) {
    const ByteBuffer score = LoopbackServer::Pattern(200'000);
    const WideString source = folder_.Write(L"Één.vnl", score);
    ByteString reply;
    // The path is the UTF-8 form of the name, percent-encoded: É is C3 89 and é is C3 A9. The
    // download below asks for the same form.
    ASSERT_EQ(HttpsRequest(task_, "PUT", Url(L"https", "/upload/%C3%89%C3%A9n.vnl"), "Authorization: Bearer token",
                           {.file = source, .contentType = "application/octet-stream"}, &reply),
              TaskResult::Done);
    const std::optional<JsonNode> answer = ParseJson(reply);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->FindMember(L"size")->GetInt64(), 200'000);
    // More than 64 KB shows how much has gone.
    EXPECT_EQ(task_.statusTexts.back(), L"Bestand Uploaden... [195 van 195 KB]");
    // Exactly 64 KB is not more than 64 KB, so no amount is shown for this one. The 200'000 bytes
    // before it did show one: 200'000 / 1024 is 195.3, shown as 195.
    const WideString small = folder_.Write(L"klein.vnl", LoopbackServer::Pattern(65'536));
    ASSERT_EQ(HttpsRequest(task_, "POST", Url(L"https", "/upload/klein"), {}, {.file = small}, nullptr),
              TaskResult::Done);
    EXPECT_EQ(task_.statusTexts.back(), L"Bestand Uploaden...");

    ASSERT_EQ(HttpsGetToFile(task_, Url(L"https", "/stored/%C3%89%C3%A9n.vnl"), {}, {}, old_, nullptr, false),
              TaskResult::Done);
    EXPECT_EQ(OldFile(), AsText(score));
    // The list is complete: the download replaced score.vnl and left no temporary file beside it.
    EXPECT_EQ(folder_.Names(), StringList({L"klein.vnl", L"score.vnl", L"Één.vnl"}));

    const std::vector<JsonNode> requests = server_->Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].FindMember(L"bodySize")->GetInt64(), 65'536);
    // HttpsRequest names the host without its port, unlike HttpGet, for which a later test expects
    // the port as well.
    EXPECT_EQ(requests[0].GetText(L"headers/Host"), L"localhost");
    EXPECT_EQ(requests[0].GetText(L"headers/Content-Type"), L"application/octet-stream");
    EXPECT_EQ(requests[0].GetText(L"headers/Authorization"), L"Bearer token");
}

TEST_F(HttpTest, CertificatesThatDoNotProveTheServerStopBeforeTheRequest) {
    // The four ways to send a request are each tried on every server, because a check that holds
    // for one of them proves nothing about the others.
    for (const wchar_t* server : {L"expired", L"wrongname", L"untrusted"}) {
        SCOPED_TRACE(testing::Message() << WideToUtf8(server));
        ByteString reply;
        EXPECT_EQ(HttpsRequest(task_, "POST", Url(server, "/upload/secret"), "Authorization: Bearer secret-token",
                               {.text = "password=geheim", .contentType = "application/x-www-form-urlencoded"}, &reply),
                  TaskResult::Failed);
        EXPECT_EQ(HttpsGetToFile(task_, Url(server, "/bytes/100"), {}, "Authorization: Bearer secret-token", old_,
                                 nullptr, false),
                  TaskResult::Failed);
        EXPECT_EQ(HttpsDownloadFile(Url(server, "/bytes/100"), task_, old_, true), TaskResult::Failed);
        int status = 0;
        ByteBuffer body;
        EXPECT_EQ(HttpsExchange(Url(server, "/bytes/100"), task_, "GET", "Authorization: Bearer secret-token", status,
                                body, 10'000, 10'000),
                  TaskResult::Failed);
    }
    // Failed could also come from a request that was sent and then refused. The empty record shows
    // that neither the tokens nor the password got as far as a request.
    EXPECT_TRUE(server_->Requests().empty());
    EXPECT_EQ(OldFile(), "the score that was there");
}

TEST_F(HttpTest, ReadsChunkedRepliesWhole) {
    ByteString reply;
    // The two chunks make up the whole body: 10 + 5000 = 5010 bytes. A reader that stopped after
    // the first chunk, or left the size lines in, would not match.
    ASSERT_EQ(HttpsRequest(task_, "GET", Url(L"https", "/bytes/5010?chunked=10,5000"), {}, {.text = ""}, &reply),
              TaskResult::Done);
    EXPECT_EQ(reply, AsText(LoopbackServer::Pattern(5010)));
    // A chunk of more than the 4,096 bytes read at a time, and a last one after it.
    ASSERT_EQ(HttpsRequest(task_, "GET", Url(L"https", "/bytes/70000?chunked=1,65536"), {}, {.text = ""}, &reply),
              TaskResult::Done);
    // After the chunks of 1 and 65'536 bytes, 4'463 of the 70'000 remain, so data goes on after
    // the large chunk.
    EXPECT_EQ(reply, AsText(LoopbackServer::Pattern(70000)));
}

TEST_F(HttpTest, AFailedStatusFailsButKeepsTheServicesAnswer) {
    ByteString reply;
    // The content type passed with this DELETE must not be sent; the check of requests[0] below
    // looks for it.
    EXPECT_EQ(
        HttpsRequest(task_, "DELETE", Url(L"https", "/status/409"), {}, {.text = "", .contentType = "x/y"}, &reply),
        TaskResult::Failed);
    EXPECT_EQ(reply, R"({"error": "as asked"})");
    EXPECT_EQ(HttpsGetToFile(task_, Url(L"https", "/status/404"), {}, {}, old_, nullptr, false), TaskResult::Failed);
    // With an empty path the answer goes to the string instead of a file, and it does so for a
    // failed status too.
    EXPECT_EQ(HttpsGetToFile(task_, Url(L"https", "/status/403"), "a=1", {}, {}, &reply, false), TaskResult::Failed);
    EXPECT_EQ(reply, R"({"error": "as asked"})");
    EXPECT_EQ(HttpsDownloadFile(Url(L"https", "/status/404"), task_, old_, false), TaskResult::Failed);
    EXPECT_EQ(OldFile(), "the score that was there");
    const std::vector<JsonNode> requests = server_->Requests();
    // The next check reads the first element, which an empty list does not have.
    ASSERT_FALSE(requests.empty());
    // Only a POST or a PUT names the type of its body.
    EXPECT_EQ(requests[0].FindPath(L"headers/Content-Type"), nullptr);
}

TEST_F(HttpTest, ABrokenOrCancelledDownloadLeavesTheOldFile) {
    for (const std::string_view path : {"/bytes/300000?dies", "/stored/nothing-here"}) {
        EXPECT_EQ(HttpsDownloadFile(Url(L"https", path), task_, old_, false), TaskResult::Failed) << path;
        EXPECT_EQ(HttpsGetToFile(task_, Url(L"https", path), {}, {}, old_, nullptr, false), TaskResult::Failed);
        EXPECT_EQ(HttpDownloadFile(Url(L"http", path), task_, old_, false), TaskResult::Failed);
    }
    // At 0.3 of 300'000 bytes some 90'000 have come in, so there is a partial download to get rid
    // of.
    task_.cancelAtProgress = 0.3;
    EXPECT_EQ(HttpsDownloadFile(Url(L"https", "/bytes/300000"), task_, old_, false), TaskResult::Cancelled);
    // The first download left the task cancelled. Without the reset the second would begin with
    // that and never reach the partial download that it is to clean up.
    task_.cancelled = false;
    EXPECT_EQ(HttpsGetToFile(task_, Url(L"https", "/bytes/300000"), {}, {}, old_, nullptr, false),
              TaskResult::Cancelled);
    EXPECT_EQ(OldFile(), "the score that was there");
    // The single name shows that none of the broken or cancelled downloads left a partial file
    // behind.
    EXPECT_EQ(folder_.Names(), StringList({L"score.vnl"}));
}

TEST_F(HttpTest, ABodyWithoutALengthEndsWhenTheServerCloses) {
    // When no length is announced, the close of the connection is the only sign that the body is
    // complete, so here it has to count as success.
    ASSERT_EQ(HttpsDownloadFile(Url(L"https", "/bytes/50000?unannounced"), task_, old_, false), TaskResult::Done);
    EXPECT_EQ(OldFile(), AsText(LoopbackServer::Pattern(50000)));
    // A body of no bytes is a valid one: the old file is replaced by an empty file rather than
    // kept.
    ASSERT_EQ(HttpDownloadFile(Url(L"http", "/bytes/0"), task_, old_, false), TaskResult::Done);
    EXPECT_EQ(OldFile(), "");
    int status = 0;
    ByteBuffer body;
    ASSERT_EQ(HttpsExchange(Url(L"https", "/bytes/40000?unannounced"), task_, "GET", {}, status, body, 10'000, 10'000),
              TaskResult::Done);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(body, LoopbackServer::Pattern(40000));
}

TEST_F(HttpTest, ATimeOutIsNoEndOfABody) {
    NetSocket socket;
    ASSERT_EQ(HttpsConnect(socket, task_, Format("localhost:%d", server_->Port(L"https")), 10'000), TaskResult::Done);
    // The request is written by hand so that the test holds the socket itself and can call
    // ReadBodyUntilClosed directly. The empty line at its end completes the request.
    ASSERT_EQ(socket.SendText("GET /bytes/2000?stalls HTTP/1.0\r\n\r\n", task_, 10'000), TaskResult::Done);
    ByteString line;
    // ReadLine gives an empty string for the blank line that ends the headers, so the loop leaves
    // the socket at the first byte of the body.
    do {
        ASSERT_EQ(socket.ReadLine(line, task_, 10'000), TaskResult::Done);
    } while (!line.empty());
    ByteBuffer body;
    // After 600 ms of silence the connection is still open. Taking that for the end would pass off
    // a body cut short as a whole one.
    EXPECT_EQ(ReadBodyUntilClosed(socket, body, task_, 600), TaskResult::Failed);
}

TEST_F(HttpTest, ALengthThatMemoryCannotHoldFailsBeforeReading) {
    NetSocket socket;
    ByteBuffer body;
    // With the largest 64-bit value, adding even 1 for a terminator or a rounding step would wrap
    // to 0 and ask for a tiny buffer.
    EXPECT_EQ(ReadBodyExact(socket, UINT64_MAX, body, task_, 1000), TaskResult::Failed);
    // 2^50 bytes passes 64-bit arithmetic but exceeds the address space of a process; cut down to
    // a 32-bit size it would even become 0.
    EXPECT_EQ(ReadBodyExact(socket, uint64_t{1} << 50, body, task_, 1000), TaskResult::Failed);
}

// The system's proxy settings of this user, for as long as it lives.
class ScopedSystemProxy {
public:
    explicit ScopedSystemProxy(const WideString& servers) {
        RegCreateKeyExW(HKEY_CURRENT_USER, KeyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key_.put(), nullptr);
        const DWORD enable = 1;
        RegSetValueExW(key_.get(), L"ProxyEnable", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&enable), sizeof enable);
        // The size of a REG_SZ value is in bytes and includes the terminating null: a text of 20
        // characters takes (20 + 1) * 2 = 42.
        RegSetValueExW(key_.get(), L"ProxyServer", 0, REG_SZ, reinterpret_cast<const BYTE*>(servers.c_str()),
                       static_cast<DWORD>((servers.size() + 1) * sizeof(wchar_t)));
    }
    ~ScopedSystemProxy() {
        RegDeleteValueW(key_.get(), L"ProxyEnable");
        RegDeleteValueW(key_.get(), L"ProxyServer");
    }

private:
    static constexpr wchar_t KeyPath[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
    UniqueRegistryKey key_;
};

TEST_F(HttpTest, TunnelsThroughTheSystemsProxyOnlyWhenTheDirectRouteFails) {
    const int proxy = server_->Port(L"proxy");
    // Needs a name to live until the end of the test; an unnamed temporary would withdraw the
    // settings before the first download. The value names a proxy for each scheme, here the same
    // one twice.
    const ScopedSystemProxy settings(Format(L"http=localhost:%d;https=localhost:%d", proxy, proxy));
    // The name resolves nowhere, so only the proxy reaches it; the certificate is still checked against it.
    const ByteString secure = Format("https://origin.test:%d/bytes/20000", server_->Port(L"https"));
    ASSERT_EQ(HttpsDownloadFile(secure, task_, old_, false), TaskResult::Done);
    EXPECT_EQ(OldFile(), AsText(LoopbackServer::Pattern(20000)));
    const ByteString plain = Format("http://origin.test:%d/bytes/30", server_->Port(L"http"));
    ASSERT_EQ(HttpDownloadFile(plain, task_, old_, false), TaskResult::Done);
    EXPECT_EQ(OldFile(), AsText(LoopbackServer::Pattern(30)));
    // Through the tunnel a certificate for another name is refused all the same.
    const ByteString wrong = Format("https://origin.test:%d/bytes/10", server_->Port(L"wrongname"));
    EXPECT_EQ(HttpsDownloadFile(wrong, task_, old_, false), TaskResult::Failed);
    // A direct route that works is taken.
    ASSERT_EQ(HttpsDownloadFile(Url(L"https", "/bytes/10"), task_, old_, false), TaskResult::Done);

    const std::vector<JsonNode> requests = server_->Requests();
    // Events 0 and 1 are the CONNECT and the request of the first download, 2 and 3 belong to the
    // plain one, 4 is the CONNECT for the wrong name, with no request after it, and 5 is the
    // direct download.
    ASSERT_EQ(requests.size(), 6u);
    EXPECT_EQ(requests[0].GetString(L"method"), L"CONNECT");
    // The proxy is given the name and not an address, for the name cannot be resolved on this
    // side.
    EXPECT_EQ(requests[0].GetString(L"path"), Format(L"origin.test:%d", server_->Port(L"https")));
    EXPECT_EQ(requests[1].GetText(L"headers/Host"), Format(L"origin.test:%d", server_->Port(L"https")));
    EXPECT_EQ(requests[4].GetString(L"method"), L"CONNECT");
    EXPECT_EQ(requests[5].GetString(L"server"), L"https");
}

TEST_F(HttpTest, FollowsOneRedirectButNeverFromTlsToPlain) {
    const ByteString target = Url(L"https", "/bytes/1000");
    ASSERT_EQ(HttpsDownloadFile(Url(L"https", "/redirect?to=" + target), task_, old_, true), TaskResult::Done);
    EXPECT_EQ(OldFile(), AsText(LoopbackServer::Pattern(1000)));
    ASSERT_EQ(HttpsGetToFile(task_, Url(L"https", "/redirect?to=" + target), {}, "Authorization: Bearer t", old_,
                             nullptr, true),
              TaskResult::Done);
    // The header lines are for the service, not for where it sends us.
    EXPECT_EQ(server_->Requests().back().FindPath(L"headers/Authorization"), nullptr);

    folder_.Write(L"score.vnl", "the score that was there");
    const ByteString plain = Url(L"http", "/bytes/1000");
    EXPECT_EQ(HttpsDownloadFile(Url(L"https", "/redirect?to=" + plain), task_, old_, true), TaskResult::Failed);
    EXPECT_EQ(HttpsGetToFile(task_, Url(L"https", "/redirect?to=" + plain), {}, {}, old_, nullptr, true),
              TaskResult::Failed);
    // A relative location, and a second redirect, which is not followed.
    EXPECT_EQ(HttpDownloadFile(Url(L"http", "/redirect?to=bytes/10"), task_, old_, true), TaskResult::Done);
    // This address is itself a redirect, so the download below would need two steps: first to this
    // one, then to the target.
    const ByteString again = Url(L"https", "/redirect?to=" + target);
    EXPECT_EQ(HttpsDownloadFile(Url(L"https", "/redirect?to=" + again), task_, old_, true), TaskResult::Failed);
    // These 10 bytes come from the relative redirect, which was resolved against the address asked
    // for. The failed download after it left them in place.
    EXPECT_EQ(OldFile(), AsText(LoopbackServer::Pattern(10)));
}

TEST_F(HttpTest, GetsIntoMemoryWithTheHostAsWritten) {
    ByteString reply;
    ASSERT_EQ(HttpGet(Url(L"http", "/bytes/100"), task_, reply, 4096, 10'000), TaskResult::Done);
    // HttpGet hands over the reply with its status line and headers, so the body can only be
    // compared at the end of the text.
    EXPECT_TRUE(reply.starts_with("HTTP/1.1 200"));
    EXPECT_TRUE(reply.ends_with(AsText(LoopbackServer::Pattern(100))));
    ASSERT_EQ(HttpsGet(Url(L"https", "/bytes/100000"), task_, reply, 1000), TaskResult::Done);
    // One byte less than the limit comes back: 1000 gives 999. A longer reply is cut there and
    // still counts as Done.
    EXPECT_EQ(reply.size(), 999u);
    EXPECT_EQ(HttpPostForm(Url(L"http", "/upload/form"), task_, "a=1&b=%C3%A9"), TaskResult::Done);
    const std::vector<JsonNode> requests = server_->Requests(3);
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].GetText(L"headers/Host"), Utf8ToWide(Format("localhost:%d", server_->Port(L"http"))));
}

// A server that takes the connection and never answers the handshake: the cloud's requests give up within a second
// of the user's cancel, as the mail does.
TEST(HttpPeerTest, AStalledTlsHandshakeHonoursCancel) {
    // Accepting the connection matters: the connect succeeds and the wait falls in the TLS
    // handshake. The result of Pause is dropped, since the test judges only the client's side.
    const auto stall = [](ScriptedPeer::Connection& peer) { std::ignore = peer.Pause(ScriptedPeer::MaxScriptMs); };
    {
        SCOPED_TRACE("connect");
        const ScriptedPeer peer(stall);
        NetSocket socket;
        // The second starts to run at construction, so the task is made right before the call. The
        // cancel comes long before the time-out of 30 seconds, which would give another result.
        CancellingTask task(1'000);
        EXPECT_EQ(HttpsConnect(socket, task, WideToUtf8(peer.Host()), 30'000), TaskResult::Cancelled);
        EXPECT_LT(task.SinceCancel(), 1'000);
    }
    {
        SCOPED_TRACE("request");
        // A peer of its own, so that this case does not depend on what the first connection left
        // behind.
        const ScriptedPeer peer(stall);
        CancellingTask task(1'000);
        const ByteString url = Format("https://%s/files", WideToUtf8(peer.Host()).c_str());
        EXPECT_EQ(HttpsRequest(task, "GET", url, "Authorization: Bearer token", {}, nullptr), TaskResult::Cancelled);
        // Negative would mean that the call ended before the cancel; the result of Cancelled above
        // rules that out, so this bounds the delay to a second.
        EXPECT_LT(task.SinceCancel(), 1'000);
    }
}

}  // namespace
}  // namespace vesk
