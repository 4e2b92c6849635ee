/*
 * Exercises NetSocket against local servers: reading lines and exact byte counts with and without
 * TLS, refusing certificates, and explaining why a line could not be read. Connect joins the
 * shared server, StartTls switches that same connection over, and AskForRawBytes makes the server
 * send chosen bytes so that line endings can be checked one by one. A ScriptedPeer plays the other
 * side where it has to misbehave. Each read goes on where the previous one stopped, so the order
 * of reads in a test matters.
 */
#include "vesk/net/net_socket.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "tests/fixtures/vesk/net/loopback_server.h"
#include "tests/fixtures/vesk/net/scripted_peer.h"
#include "vesk/core/format.h"

namespace vesk {
namespace {

constexpr DWORD LimitMs = 20'000;

class NetSocketTest : public testing::Test {
protected:
    void SetUp() override {
        server_ = &LoopbackServer::Shared();
        ASSERT_TRUE(server_->IsRunning());
        server_->Clear();
    }

    // The port to reach travels inside the host text, after "localhost:", and wins over the 443
    // argument. SetUp must have set server_ first.
    static TaskResult Connect(NetSocket& socket, std::wstring_view server) {
        return socket.Connect(Format(L"localhost:%d", static_cast<int>(server_->Port(server))), 443, task_, LimitMs);
    }

    static inline LoopbackServer* server_ = nullptr;
    static inline PlainTaskContext task_;
};

TEST_F(NetSocketTest, LinesThroughTlsLeaveTheBodyThatFollowsThem) {
    NetSocket socket;
    ASSERT_EQ(Connect(socket, L"https"), TaskResult::Done);
    EXPECT_EQ(socket.HostName(), L"localhost");
    ASSERT_TRUE(socket.StartTls());
    ASSERT_TRUE(socket.IsTls());
    ASSERT_EQ(socket.SendText("GET /bytes/40000 HTTP/1.0\r\nHost: localhost\r\n\r\n", task_, LimitMs),
              TaskResult::Done);
    ByteString line;
    ASSERT_EQ(socket.ReadLine(line, task_, LimitMs), TaskResult::Done);
    EXPECT_EQ(line, "HTTP/1.1 200 OK");
    // An empty line closes the headers. A failed ASSERT returns from the test, so a broken
    // connection cannot keep this loop going.
    do {
        ASSERT_EQ(socket.ReadLine(line, task_, LimitMs), TaskResult::Done);
    } while (!line.empty());
    ByteBuffer body(40000);
    ASSERT_EQ(socket.ReceiveExact(body, task_, LimitMs), TaskResult::Done);
    EXPECT_EQ(body, LoopbackServer::Pattern(body.size()));
    uint8_t more = 0;
    size_t count = 0;
    // Once the 40000 bytes are taken, the end of the connection counts as Failed, not as Done with
    // a count of zero.
    EXPECT_EQ(socket.Receive({&more, 1}, count, task_, LimitMs), TaskResult::Failed);
}

// Sends a request for those raw bytes and reads up to the end of the headers.
void AskForRawBytes(NetSocket& socket, std::string_view hex, TaskContext& task) {
    ASSERT_EQ(socket.SendText(Format("GET /raw?hex=%s HTTP/1.0\r\n\r\n", ByteString(hex)), task, LimitMs),
              TaskResult::Done);
    ByteString line;
    // A failed ASSERT leaves only this helper; the calling test still goes on to its own checks.
    do {
        ASSERT_EQ(socket.ReadLine(line, task, LimitMs), TaskResult::Done);
    } while (!line.empty());
}

TEST_F(NetSocketTest, OnlyCrLfEndsALineThroughTls) {
    NetSocket socket;
    ASSERT_EQ(Connect(socket, L"https"), TaskResult::Done);
    ASSERT_TRUE(socket.StartTls());
    // "abc" CR CR LF, "a" LF "b" CR LF, "x" CR in one record and LF in the next, then "tail" and the end.
    AskForRawBytes(socket, "6162630d0d0a610a620d0a780d-0a7461696c", task_);
    std::vector<ByteString> lines;
    // "tail" has no CR LF after it: the read that meets the end of the connection still gives it
    // as a line, and the next read fails and ends the loop.
    for (ByteString line; socket.ReadLine(line, task_, LimitMs) == TaskResult::Done;) {
        lines.push_back(line);
    }
    EXPECT_EQ(lines, std::vector<ByteString>({"abc\r", "a\nb", "x", "tail"}));
}

// The bytes are "abc" LF, CR LF, "xyz". Unlike through TLS, a lone LF ends a line here, and a CR
// just before the LF is dropped, so the second line is empty. Finding "xyz" afterwards shows that
// ReadLine keeps what follows the line for later reads.
TEST_F(NetSocketTest, APlainLineEndsAtItsLineFeedAndLeavesTheRest) {
    NetSocket socket;
    ASSERT_EQ(Connect(socket, L"http"), TaskResult::Done);
    AskForRawBytes(socket, "6162630a0d0a78797a", task_);
    ByteString line;
    ASSERT_EQ(socket.ReadLine(line, task_, LimitMs), TaskResult::Done);
    EXPECT_EQ(line, "abc");
    ASSERT_EQ(socket.ReadLine(line, task_, LimitMs), TaskResult::Done);
    EXPECT_EQ(line, "");
    std::array<uint8_t, 3> rest{};
    ASSERT_EQ(socket.ReceiveExact(rest, task_, LimitMs), TaskResult::Done);
    EXPECT_EQ(AsText(rest), "xyz");
}

TEST_F(NetSocketTest, RefusesCertificatesThatDoNotProveTheServer) {
    // "untrusted-leaf" sends its own certificate without the authority's, and "selfsigned" signs its own.
    for (const wchar_t* server :
         {L"expired", L"wrongname", L"untrusted", L"untrusted-leaf", L"selfsigned", L"clientonly"}) {
        SCOPED_TRACE(testing::Message() << WideToUtf8(server));
        NetSocket socket;
        ASSERT_EQ(Connect(socket, server), TaskResult::Done);
        // Connecting succeeds because the certificate is first seen in the handshake. A refusal
        // must also close the socket, or a caller could go on sending in the clear.
        EXPECT_FALSE(socket.StartTls());
        EXPECT_FALSE(socket.IsTls());
        EXPECT_FALSE(socket.IsConnected());
    }
}

// A reply line is read against one deadline for the whole line and a longest length, whether it comes plainly or
// through TLS, and the reader says why it failed.
TEST_F(NetSocketTest, ALineWithADeadlineAndALongestLengthSaysWhyItFailed) {
    constexpr size_t Longest = 4096;
    const struct {
        const char* what;
        ScriptedPeer::Script script;
        LineError error;
    } cases[] = {
        {"a byte now and then",
         [](ScriptedPeer::Connection& peer) {
             // 29 bytes at 300 ms each take about 8.7 s, yet no single wait comes near the 1.5 s
             // limit, so it takes a deadline over the whole line to stop this.
             for (const char byte : std::string_view("220 Welkom en nog veel meer\r\n")) {
                 if (!peer.Send({&byte, 1}) || !peer.Pause(300)) return;
             }
         },
         LineError::TimedOut},
        {"a line without end",
         [](ScriptedPeer::Connection& peer) {
             const ByteString block(65'536, 'x');
             for (int i = 0; i < 800 && peer.Send(block); ++i) {
             }
         },
         LineError::TooLong},
        {"closed inside the line", [](ScriptedPeer::Connection& peer) { std::ignore = peer.Send("220 half"); },
         LineError::Closed},
    };
    for (const auto& [what, script, expected] : cases) {
        SCOPED_TRACE(what);
        const ScriptedPeer peer(script);
        NetSocket socket;
        ASSERT_EQ(socket.Connect(peer.Host(), 25, task_, LimitMs), TaskResult::Done);
        const DWORD began = GetTickCount();
        ByteString line;
        LineError error = LineError::None;
        EXPECT_EQ(socket.ReadLine(line, task_, Deadline(1'500), Longest, error), TaskResult::Failed);
        EXPECT_EQ(error, expected);
        EXPECT_LT(GetTickCount() - began, 5'000u);
    }

    NetSocket socket;
    ASSERT_EQ(Connect(socket, L"https"), TaskResult::Done);
    ASSERT_EQ(socket.StartTls(task_), TaskResult::Done);
    // Two hex digits make one byte: "ok" CR LF, then 2 * 4106 sevens, which are 4106 bytes without
    // a line end, 10 over the limit.
    AskForRawBytes(socket, "6f6b0d0a" + ByteString(2 * (Longest + 10), '7'), task_);
    ByteString line;
    LineError error = LineError::None;
    ASSERT_EQ(socket.ReadLine(line, task_, Deadline(LimitMs), Longest, error), TaskResult::Done);
    EXPECT_EQ(line, "ok");
    EXPECT_EQ(socket.ReadLine(line, task_, Deadline(LimitMs), Longest, error), TaskResult::Failed);
    EXPECT_EQ(error, LineError::TooLong);
}

}  // namespace
}  // namespace vesk
