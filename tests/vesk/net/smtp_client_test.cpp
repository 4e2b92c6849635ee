/*
 * Checks how a mail message is put into SMTP form and how SendSmtpMail behaves with good,
 * refusing, stalling and wrongly certified servers. A test fills an SmtpRequest with the message
 * and account and an SmtpNetwork with the ports, time limits and lookups, then passes both to
 * SendSmtpMail with a recording task. The outcome is judged from several sides: the result, the
 * errors that reached the task, and what the server logged or heard. The loopback servers share
 * one log, so it has to be cleared before a send whose events are counted.
 */
#include "vesk/net/smtp_client.h"

#include <gtest/gtest.h>

#include "tests/fixtures/vesk/core/temp_folder.h"
#include "tests/fixtures/vesk/net/loopback_server.h"
#include "tests/fixtures/vesk/net/mail_readback.h"
#include "tests/fixtures/vesk/net/scripted_peer.h"
#include "vesk/core/file.h"
#include "vesk/core/file_stream.h"
#include "vesk/core/format.h"
#include "vesk/core/web_encoding.h"

namespace vesk {
namespace {

constexpr wchar_t User[] = L"varnelo";
constexpr wchar_t Password[] = L"geheim";

// Remembers what the client reported.
class RecordingTask : public PlainTaskContext {
public:
    // The text is a view, so a copy is kept for the checks that follow the send.
    void ReportError(std::wstring_view text) override { errors.emplace_back(text); }

    // In the order of reporting. A failed send is expected to leave exactly one entry and a
    // cancelled one none.
    StringList errors;
};

// Cancels once its time has come, as a user pressing "Annuleer" does, and counts how often it was asked.
class CancellingTask : public RecordingTask {
public:
    // The time runs from construction, not from the start of the send, so the task is made just
    // before SendSmtpMail is called.
    explicit CancellingTask(DWORD afterMs) : cancelAt_(GetTickCount() + afterMs) {}

    // The signed difference keeps the comparison right when the tick count wraps. With cancelAt_
    // at 0x100 just after a wrap and the clock still at 0xFFFFFF00, the difference is -512, so the
    // time has not come yet; a plain >= on the unsigned values would cancel at once.
    bool IsCancelled() override {
        ++checks;
        return static_cast<LONG>(GetTickCount() - cancelAt_) >= 0;
    }
    /// Milliseconds since the cancel.
    LONG SinceCancel() const { return static_cast<LONG>(GetTickCount() - cancelAt_); }

    // Counts each call, before and after the cancel, to show that a long wait keeps coming back to
    // the task.
    int checks = 0;

private:
    DWORD cancelAt_;
};

// Looks for the part anywhere inside a text, so callers can test a fragment of a longer message.
// An empty list gives false.
bool Contains(const StringList& texts, std::wstring_view part) {
    return std::ranges::any_of(texts, [part](const WideString& text) { return text.find(part) != text.npos; });
}

// Holds the shared mail servers and the helpers that build a request for one of them and read its
// events back out of the log. The helpers use servers_, so they work only after SetUp.
class SmtpClientTest : public testing::Test {
protected:
    void SetUp() override {
        servers_ = &LoopbackServer::SharedMail();
        ASSERT_TRUE(servers_->IsRunning());
        servers_->Clear();
    }

    static WideString HostOf(std::wstring_view server) {
        return Format(L"localhost:%d", static_cast<int>(servers_->Port(server)));
    }

    // Gives a complete request with one recipient, a login and encryption, and without
    // attachments. Tests change just the fields they are about.
    static SmtpRequest Request(std::wstring_view server) {
        SmtpRequest request;
        request.to = L"ontvanger@example.test";
        request.from = L"afzender@example.test";
        request.subject = L"Partituur";
        request.body = L"Hallo";
        request.host = HostOf(server);
        request.userName = User;
        request.password = Password;
        request.useTls = true;
        return request;
    }

    // The events of one kind that a server saw.
    static std::vector<JsonNode> Events(std::wstring_view server, std::wstring_view kind) {
        std::vector<JsonNode> events;
        for (JsonNode& event : servers_->Requests()) {
            // Several servers write into the same log, so both the server and the kind have to
            // match. The order of the log is kept, which lets Commands be compared as a sequence.
            if (event.GetString(L"server") == server && event.GetString(L"kind") == kind) {
                events.push_back(std::move(event));
            }
        }
        return events;
    }

    // Gives the command words in the order in which the server received them, so one comparison
    // shows both what was sent and where the client stopped.
    static StringList Commands(std::wstring_view server) {
        StringList commands;
        for (const JsonNode& event : Events(server, L"command")) {
            commands.push_back(event.GetString(L"command"));
        }
        return commands;
    }

    // The one message that the server received, as Python's e-mail package reads it back.
    static ByteString ReceivedMessage(std::wstring_view server) {
        const std::vector<JsonNode> messages = Events(server, L"message");
        // ASSERT macros need a function that returns void, so this records a failure and returns
        // an empty text; the caller then goes on.
        if (messages.size() != 1) {
            ADD_FAILURE() << messages.size() << " messages";
            return {};
        }
        // The log carries the message as Base64. Text that does not decode becomes an empty
        // message, which fails the later checks instead of crashing on a missing value.
        const ByteBuffer data = Base64Decode(WideToUtf8(messages[0].GetString(L"data"))).value_or(ByteBuffer());
        return ByteString(AsText(data));
    }

    // Replaces what would depend on the machine and the outside world. When the host's port equals
    // implicitTlsPort, the client starts TLS at once instead of waiting for a greeting.
    // findMailHost sends any domain to the local STARTTLS server, with the address in network byte
    // order.
    static SmtpNetwork Network() {
        SmtpNetwork network;
        network.implicitTlsPort = servers_->Port(L"smtp-implicit");
        network.isConnected = [] { return true; };
        network.findMailHost = [](std::wstring_view) -> MailHost {
            return {L"localhost", servers_->Port(L"smtp-starttls"), htonl(INADDR_LOOPBACK)};
        };
        return network;
    }

    static inline LoopbackServer* servers_ = nullptr;
};

// A CR, an LF or a CR LF in the body each become one CR LF, and a dot that begins a line is
// doubled, since a line with a single dot would end the message. Long lines are cut at 700 bytes,
// so 1500 becomes 700, 700 and 100. In the fifth case the cut moves back to the space at byte 691,
// and the dot that then begins a line is doubled too. In the last case it moves back to 699,
// because "é" takes two bytes that must stay together.
TEST(MimeMessageTest, BodyLinesEndInCrLfAndAreStuffedAndBroken) {
    const WideString long1500(1500, L'x');
    const WideString accents = WideString(699, L'a') + L"éé";  // The 700th byte is inside the first "é".
    const struct {
        WideString body;
        ByteString sent;
    } cases[] = {
        {L"een\ntwee\rdrie\r\nvier", "een\r\ntwee\r\ndrie\r\nvier"},
        {L".\n..\r\nx.", "..\r\n...\r\nx."},
        {L"a\n.\n", "a\r\n..\r\n"},
        {long1500, ByteString(700, 'x') + "\r\n" + ByteString(700, 'x') + "\r\n" + ByteString(100, 'x')},
        {WideString(690, L'a') + L" ." + WideString(20, L'b'), ByteString(690, 'a') + " \r\n.." + ByteString(20, 'b')},
        {accents, ByteString(699, 'a') + "\r\n" + WideToUtf8(L"éé")},
    };
    // The first 20 characters are enough to tell the cases apart without printing 1500 of them.
    for (const auto& [body, sent] : cases) {
        SCOPED_TRACE(WideToUtf8(body.substr(0, 20)));
        EXPECT_EQ(BodyLinesForSending(body), sent);
    }
}

TEST(MimeMessageTest, HeaderWordsAndControlCharacters) {
    EXPECT_EQ(EncodeHeaderWord("Partituur"), "Partituur");
    // The underscore, the equals sign and the question mark have a meaning of their own in this
    // encoding, so they are written as hex, like the space and the bytes of "É" (C3 89) and "é"
    // (C3 A9).
    EXPECT_EQ(EncodeHeaderWord(WideToUtf8(L"Één_a=b? c")), "=?utf-8?q?=C3=89=C3=A9n=5Fa=3Db=3F=20c?=");
    // CR, LF and tab each become one space, which gives two spaces after "Hoi". The "Bcc:" stays
    // part of the text and cannot begin a header line.
    EXPECT_EQ(CleanHeaderText(L"Hoi\r\nBcc: x@y\t."), L"Hoi  Bcc: x@y .");
}

TEST(MimeMessageTest, RecipientListsAndTheDate) {
    EXPECT_EQ(RecipientAddresses(L"a@b.c, d@e.f,g@h.i"), StringList({L"a@b.c", L"d@e.f", L"g@h.i"}));
    // Without a comma the space ends the address, and what follows it is dropped.
    EXPECT_EQ(RecipientAddresses(L"a@b.c d@e.f"), StringList({L"a@b.c"}));
    EXPECT_EQ(RecipientAddresses(L""), StringList());
    // 264 characters are too long for one address. The cursor knows this only after First has gone
    // over the text.
    AddressCursor cursor(WideString(260, L'a') + L"@b.c");
    cursor.First();
    EXPECT_TRUE(cursor.HadLongAddress());
    SYSTEMTIME local{};
    local.wYear = 2026, local.wMonth = 3, local.wDay = 5, local.wDayOfWeek = 4, local.wHour = 9, local.wMinute = 7;
    // The offset is in minutes and is only written behind the time, without shifting it: 60
    // becomes +0100, and -330, or 5 * 60 + 30 to the west, becomes -0530.
    EXPECT_EQ(FormatMailDate(local, 60), "Thu, 05 Mar 2026 09:07:00 +0100");
    EXPECT_EQ(FormatMailDate(local, -330), "Thu, 05 Mar 2026 09:07:00 -0530");
}

TEST_F(SmtpClientTest, SendsThroughStartTlsWithLoginAndImplicitTls) {
    TempFolder folder;
    const WideString score = folder.Path(L"Één.vnl");
    // 100'003 leaves 1 after division by 3, the length at which Base64 needs padding.
    const ByteBuffer bytes = LoopbackServer::Pattern(100'003);
    ASSERT_TRUE(WriteWholeFile(score, bytes));
    for (const wchar_t* server : {L"smtp-starttls", L"smtp-implicit"}) {
        SCOPED_TRACE(WideToUtf8(server));
        servers_->Clear();
        SmtpRequest request = Request(server);
        // The line break tries to start a Bcc header. The read-back must show it as two spaces
        // inside the subject and find no Bcc.
        request.subject = L"Partituur é\r\nBcc: spion@example.test";
        // The middle line would end the message early if its dot were sent as it stands.
        request.body = L"Eerste regel\n.\nLaatste regel";
        request.attachments = {score};
        RecordingTask task;
        ASSERT_EQ(SendSmtpMail(task, request, Network()), TaskResult::Done) << WideToUtf8(Join(task.errors, L"|"));
        const std::vector<JsonNode> logins = Events(server, L"login");
        ASSERT_EQ(logins.size(), 1u);
        EXPECT_EQ(logins[0].GetString(L"password"), Password);
        const std::vector<JsonNode> messages = Events(server, L"message");
        ASSERT_EQ(messages.size(), 1u);
        // The server notes for each message whether it came through TLS, so a fallback to a plain
        // connection would show here.
        EXPECT_TRUE(messages[0].FindMember(L"tls")->GetBool());
        const ByteString checked = ReadBackWithPython(ReceivedMessage(server), score);
        EXPECT_NE(checked.find(WideToUtf8(L"subject=Partituur é  Bcc: spion@example.test\n")), checked.npos) << checked;
        EXPECT_NE(checked.find("bcc=None\n"), checked.npos) << checked;
        // The read-back prints the body with its line ends escaped, so a backslash and an "n" are
        // matched here. The closing quote is left out to allow for a line end after the last line.
        EXPECT_NE(checked.find("body='Eerste regel\\n.\\nLaatste regel"), checked.npos) << checked;
        EXPECT_NE(checked.find(WideToUtf8(L"file=Één.vnl same")), checked.npos) << checked;
    }
}

TEST_F(SmtpClientTest, ABadCertificateEndsTheSessionBeforeAnyLogin) {
    // The "-leaf" servers send only their own certificate, without the unknown authority's.
    for (const wchar_t* server : {L"smtp-expired", L"smtp-wrongname", L"smtp-untrusted", L"smtp-untrusted-leaf"}) {
        SCOPED_TRACE(WideToUtf8(server));
        servers_->Clear();
        RecordingTask task;
        EXPECT_EQ(SendSmtpMail(task, Request(server), Network()), TaskResult::Failed);
        EXPECT_EQ(task.errors.size(), 1u);
        EXPECT_TRUE(Contains(task.errors, L"mailserver \"localhost\"")) << WideToUtf8(Join(task.errors, L"|"));
        // The list has to match exactly. A second EHLO after the failed handshake would mean that
        // the client went on talking to a server it could not verify.
        EXPECT_EQ(Commands(server), StringList({L"EHLO", L"STARTTLS"}));
        EXPECT_TRUE(Events(server, L"login").empty());
    }
    // TLS from the first byte that fails: not even the greeting command is sent.
    for (const wchar_t* server : {L"smtp-implicit-untrusted", L"smtp-implicit-untrusted-leaf"}) {
        SCOPED_TRACE(WideToUtf8(server));
        SmtpNetwork network = Network();
        // Naming this server's port as the implicit one makes the client begin with the handshake;
        // the port from Network() belongs to another server.
        network.implicitTlsPort = servers_->Port(server);
        servers_->Clear();
        RecordingTask task;
        EXPECT_EQ(SendSmtpMail(task, Request(server), network), TaskResult::Failed);
        EXPECT_EQ(task.errors.size(), 1u);
        EXPECT_TRUE(Contains(task.errors, L"mailserver \"localhost\"")) << WideToUtf8(Join(task.errors, L"|"));
        EXPECT_EQ(Commands(server), StringList());
        EXPECT_TRUE(Events(server, L"login").empty());
    }
}

// A server that does not offer STARTTLS, or one whose offer was taken out on the way, gets neither the login nor the
// message while encryption is chosen; only an account without encryption logs in plainly.
TEST_F(SmtpClientTest, WithEncryptionChosenAServerWithoutStartTlsGetsNothing) {
    RecordingTask refused;
    EXPECT_EQ(SendSmtpMail(refused, Request(L"smtp-plain"), Network()), TaskResult::Failed);
    ASSERT_EQ(refused.errors.size(), 1u);
    EXPECT_NE(refused.errors[0].find(L"Mailserver \"localhost\" biedt geen versleutelde verbinding"), WideString::npos)
        << WideToUtf8(refused.errors[0]);
    EXPECT_EQ(Commands(L"smtp-plain"), StringList({L"EHLO"}));
    EXPECT_TRUE(Events(L"smtp-plain", L"login").empty());

    // The refused attempt above left its EHLO in the log, so it is cleared before the second send
    // is counted.
    servers_->Clear();
    SmtpRequest plain = Request(L"smtp-plain");
    plain.useTls = false;
    RecordingTask task;
    ASSERT_EQ(SendSmtpMail(task, plain, Network()), TaskResult::Done);
    EXPECT_EQ(Events(L"smtp-plain", L"login").size(), 1u);
    EXPECT_EQ(Events(L"smtp-plain", L"message").size(), 1u);
}

// Through a mail server the recipients share one session, and one refusal stops the send before
// the message. The first address was acceptable, yet it gets nothing either, and the error names
// the refused address with the reply code.
TEST_F(SmtpClientTest, ARefusedRecipientFailsTheSendAndNobodyGetsIt) {
    SmtpRequest request = Request(L"smtp-starttls");
    request.to = L"een@example.test, refuse@example.test";
    RecordingTask task;
    EXPECT_EQ(SendSmtpMail(task, request, Network()), TaskResult::Failed);
    ASSERT_EQ(task.errors.size(), 1u);
    EXPECT_NE(task.errors[0].find(L"refuse@example.test (550)"), WideString::npos) << WideToUtf8(task.errors[0]);
    EXPECT_TRUE(Events(L"smtp-starttls", L"message").empty());
}

// Without a host the client looks up the exchanger of each recipient and delivers there itself.
// One refusal therefore does not hold back the other message, but the result is still Failed with
// a single error. The account in the request is not used, since an exchanger gets no login.
TEST_F(SmtpClientTest, DirectDeliveryVerifiesTheExchangersNameAndFailsForAnyRecipient) {
    SmtpRequest request = Request(L"smtp-starttls");
    request.host.clear();
    request.to = L"een@example.test, refuse@example.test";
    RecordingTask task;
    EXPECT_EQ(SendSmtpMail(task, request, Network()), TaskResult::Failed);
    // Each recipient had a session of its own, through TLS for the certificate's "localhost".
    const std::vector<JsonNode> messages = Events(L"smtp-starttls", L"message");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].FindMember(L"tls")->GetBool());
    EXPECT_TRUE(Events(L"smtp-starttls", L"login").empty());
    EXPECT_EQ(task.errors.size(), 1u);
}

TEST_F(SmtpClientTest, RefusedMessagesAndUnsafeTextsFail) {
    // Each case changes an otherwise good request. reachesData tells whether the server gets a
    // complete message: it does when the refusal comes after the final dot, and its log then has
    // the message although the send failed.
    const struct {
        const char* what;
        void (*change)(SmtpRequest&);
        bool reachesData;
    } cases[] = {
        {"final 554", [](SmtpRequest& r) { r.to = L"reject@example.test"; }, true},
        {"missing attachment", [](SmtpRequest& r) { r.attachments = {L"C:\\nergens\\x.vnl"}; }, false},
        {"line break in the recipients", [](SmtpRequest& r) { r.to = L"a@example.test\r\nRCPT TO:<b@example.test>"; },
         false},
        {"line break in the sender", [](SmtpRequest& r) { r.from = L"a@example.test\nBcc: x"; }, false},
        {"recipient longer than a field", [](SmtpRequest& r) { r.to = WideString(255, L'a') + L"@example.test"; },
         false},
    };
    for (const auto& [what, change, reachesData] : cases) {
        SCOPED_TRACE(what);
        servers_->Clear();
        SmtpRequest request = Request(L"smtp-starttls");
        // The change is made on a fresh request, so one case does not carry over into the next.
        // The overlong recipient has 255 + 13 = 268 characters.
        change(request);
        RecordingTask task;
        EXPECT_EQ(SendSmtpMail(task, request, Network()), TaskResult::Failed);
        EXPECT_EQ(task.errors.size(), 1u);
        // A message cut short is never ended with its dot, so the server keeps nothing.
        EXPECT_EQ(Events(L"smtp-starttls", L"message").size(), reachesData ? 1u : 0u);
    }
}

// Plays an ordinary server up to the answer to DATA, for a client without login or TLS.
bool ServeUpToData(ScriptedPeer::Connection& peer) {
    // The && chain stops at the first step that fails, so a client that breaks off ends the
    // script. It waits for HELO because a client without login or TLS greets with that, while the
    // scripts with a login wait for EHLO.
    return peer.Send("220 klaar\r\n") && peer.ReadUntil("HELO") && peer.Send("250 hallo\r\n") &&
           peer.ReadUntil("MAIL") && peer.Send("250 ok\r\n") && peer.ReadUntil("RCPT") && peer.Send("250 ok\r\n") &&
           peer.ReadUntil("DATA") && peer.Send("354 ga je gang\r\n");
}

// Every reply has a deadline for the whole of it and a longest line, and a conversation that breaks off says at which
// step and how.
TEST(SmtpPeerTest, AServerThatStallsTricklesOrBreaksOffFailsSoonAndSaysWhere) {
    TempFolder folder;
    const WideString score = folder.Path(L"groot.vnl");
    ASSERT_TRUE(WriteWholeFile(score, LoopbackServer::Pattern(4'000'000)));
    const struct {
        const char* what;
        ScriptedPeer::Script script;
        const wchar_t* reason;
    } cases[] = {
        {"silent", [](ScriptedPeer::Connection& peer) { std::ignore = peer.Pause(ScriptedPeer::MaxScriptMs); },
         L"antwoordde niet op tijd bij het welkomstbericht"},
        {"welcome without end",
         [](ScriptedPeer::Connection& peer) {
             // Each line arrives quickly, but the dash after 220 says that more will follow. A
             // limit per line would start again each time, so the limit has to cover the reply as
             // a whole.
             while (peer.Send("220-en nog een regel\r\n") && peer.Pause(100)) {
             }
         },
         L"antwoordde niet op tijd bij het welkomstbericht"},
        {"welcome a byte at a time",
         [](ScriptedPeer::Connection& peer) {
             // 34 bytes at 300 ms each need about 10 s, well past both the 1.5 s reply limit and
             // the 8 s that the test allows.
             for (const char byte : std::string_view("220 welkom bij deze trage server\r\n")) {
                 if (!peer.Send({&byte, 1}) || !peer.Pause(300)) return;
             }
         },
         L"antwoordde niet op tijd bij het welkomstbericht"},
        {"50 MB welcome line",
         [](ScriptedPeer::Connection& peer) {
             const ByteString block(65'536, 'x');
             // Only the first block begins with "220 ", so the data looks like one reply line that
             // never ends. Up to 800 blocks of 65'536 bytes are offered, and sending stops when
             // the client hangs up.
             for (int i = 0; i < 800 && peer.Send(i == 0 ? "220 " + block : block); ++i) {
             }
         },
         L"bij het welkomstbericht een antwoordregel van meer dan 4096 tekens"},
        {"drop in DATA",
         [](ScriptedPeer::Connection& peer) {
             // One line of the message is read and then the script ends, which drops the
             // connection while the client is still sending.
             ByteString line;
             std::ignore = ServeUpToData(peer) && peer.ReadLine(line);
         },
         L"werd verbroken bij het verzenden van het bericht"},
        {"drop after the final dot",
         [](ScriptedPeer::Connection& peer) { std::ignore = ServeUpToData(peer) && peer.ReadUntil("."); },
         L"werd verbroken bij het einde van het bericht. Het is niet zeker"},
        {"final dot never answered",
         [](ScriptedPeer::Connection& peer) {
             // Here the connection stays open, so the client has to report a missed deadline and
             // not a broken connection.
             std::ignore = ServeUpToData(peer) && peer.ReadUntil(".") && peer.Pause(ScriptedPeer::MaxScriptMs);
         },
         L"antwoordde niet op tijd bij het einde van het bericht"},
    };
    SmtpNetwork network;
    network.isConnected = [] { return true; };
    // Both limits are shortened, so that a server that never answers costs 1.5 s instead of the
    // normal waiting time.
    network.replyLimitMs = network.greetingReplyLimitMs = 1'500;
    for (const auto& [what, script, reason] : cases) {
        SCOPED_TRACE(what);
        const ScriptedPeer peer(script);
        SmtpRequest request;
        request.to = L"ontvanger@example.test";
        request.from = L"afzender@example.test";
        request.subject = L"Partituur";
        request.body = L"Hallo";
        request.host = peer.Host();
        // A message too large for the connection's buffers, so that a drop in it is met while sending.
        request.attachments = {score};
        RecordingTask task;
        const DWORD began = GetTickCount();
        EXPECT_EQ(SendSmtpMail(task, request, network), TaskResult::Failed);
        EXPECT_LT(GetTickCount() - began, 8'000u);
        ASSERT_EQ(task.errors.size(), 1u);
        // The first letter is left out, so that the name matches at the start of a sentence as
        // well as inside one.
        EXPECT_NE(task.errors[0].find(L"ailserver \"localhost\""), WideString::npos) << WideToUtf8(task.errors[0]);
        EXPECT_NE(task.errors[0].find(reason), WideString::npos) << WideToUtf8(task.errors[0]);
    }
}

// Replies that refuse a step each give their own message, and an offer of STARTTLS counts wherever in the reply it
// comes, even in a later piece of it.
TEST(SmtpPeerTest, EachRefusalOfTheServerGivesItsOwnMessage) {
    // The returned script keeps a view of the reply, not a copy. That holds because the replies
    // are string literals, which live as long as the program.
    const auto greetWith = [](std::string_view reply) {
        return [reply](ScriptedPeer::Connection& peer) {
            // The pause at the end keeps the connection open, so the error must come from the
            // reply and not from a disconnect.
            std::ignore = peer.Send("220 klaar\r\n") && peer.ReadUntil("EHLO") && peer.Send(reply) &&
                          peer.Pause(ScriptedPeer::MaxScriptMs);
        };
    };
    // Plays a login in steps: a reply to AUTH, a reply to the line with the user name, and 535 to
    // the line with the password. A client that gives up earlier makes the next read fail and ends
    // the script there.
    const auto loginAnswered = [](std::string_view userReply, std::string_view passwordReply) {
        return [userReply, passwordReply](ScriptedPeer::Connection& peer) {
            ByteString line;
            std::ignore = peer.Send("220 klaar\r\n") && peer.ReadUntil("EHLO") && peer.Send("250 hallo\r\n") &&
                          peer.ReadUntil("AUTH") && peer.Send(userReply) && peer.ReadLine(line) &&
                          peer.Send(passwordReply) && peer.ReadLine(line) && peer.Send("535 nee\r\n") &&
                          peer.Pause(ScriptedPeer::MaxScriptMs);
        };
    };
    // heard is a text that the client must have sent, which proves that it came as far as the step
    // that is refused.
    const struct {
        const char* what;
        bool useTls;
        ScriptedPeer::Script script;
        const wchar_t* message;
        const char* heard;
    } cases[] = {
        {"greeting refused as 504", false, greetWith("504 wie ben jij\r\n"),
         L"HELO wordt niet geaccepteerd, foutcode 504", "EHLO"},
        {"greeting refused otherwise", false, greetWith("501 nee\r\n"), L"(HELO niet geaccepteerd): 501 emailto:",
         "EHLO"},
        {"login needs encryption", false, loginAnswered("530 eerst versleutelen\r\n", ""),
         L"Versleuteling vereist voor de gevraagde E-mailserver.", "AUTH LOGIN"},
        {"password refused", false, loginAnswered("334 VXNlcm5hbWU6\r\n", "334 UGFzc3dvcmQ6\r\n"),
         L"wachtwoord niet geaccepteerd (535): ontvanger@example.test", "AUTH LOGIN"},
        {"offer in a later piece of the reply", true,
         [](ScriptedPeer::Connection& peer) {
             // The pauses split the reply into three pieces, and STARTTLS comes in the last one. A
             // client that judged the first piece alone would miss the offer and give another
             // message. The 454 then refuses the step, so the expected text shows that the offer
             // was taken up.
             std::ignore = peer.Send("220 klaar\r\n") && peer.ReadUntil("EHLO") && peer.Send("250-hallo\r\n") &&
                           peer.Pause(300) && peer.Send("250-SIZE 1000\r\n") && peer.Pause(300) &&
                           peer.Send("250 STARTTLS\r\n") && peer.ReadUntil("STARTTLS") &&
                           peer.Send("454 nu even niet\r\n") && peer.Pause(ScriptedPeer::MaxScriptMs);
         },
         L"Kan geen beveiligde verbinding maken met mailserver \"localhost\"", "STARTTLS"},
    };
    for (const auto& [what, useTls, script, message, heard] : cases) {
        SCOPED_TRACE(what);
        const ScriptedPeer peer(script);
        SmtpNetwork network;
        network.isConnected = [] { return true; };
        SmtpRequest request;
        request.to = L"ontvanger@example.test";
        request.from = L"afzender@example.test";
        request.host = peer.Host();
        request.userName = User;
        request.password = Password;
        request.useTls = useTls;
        request.tryDirectOnFailure = false;
        RecordingTask task;
        EXPECT_EQ(SendSmtpMail(task, request, network), TaskResult::Failed);
        ASSERT_EQ(task.errors.size(), 1u);
        EXPECT_NE(task.errors[0].find(message), WideString::npos) << WideToUtf8(task.errors[0]);
        EXPECT_NE(peer.Heard().find(heard), ByteString::npos);
        // Whichever step is refused, the client must not go on to the message.
        EXPECT_EQ(peer.Heard().find("MAIL FROM"), ByteString::npos);
    }
}

// A handshake that never ends is cancelled within a second of the user's cancel, and the task was asked all along,
// which is what keeps a progress window painting.
TEST(SmtpPeerTest, AStalledTlsHandshakeHonoursCancel) {
    const struct {
        const char* what;
        bool implicit;
        ScriptedPeer::Script script;
    } cases[] = {
        {"from the first byte", true,
         [](ScriptedPeer::Connection& peer) { std::ignore = peer.Pause(ScriptedPeer::MaxScriptMs); }},
        {"after STARTTLS", false,
         [](ScriptedPeer::Connection& peer) {
             std::ignore = peer.Send("220 klaar\r\n") && peer.ReadUntil("EHLO") &&
                           peer.Send("250-hallo\r\n250 STARTTLS\r\n") && peer.ReadUntil("STARTTLS") &&
                           peer.Send("220 begin maar\r\n") && peer.Pause(ScriptedPeer::MaxScriptMs);
         }},
    };
    for (const auto& [what, implicit, script] : cases) {
        SCOPED_TRACE(what);
        const ScriptedPeer peer(script);
        SmtpNetwork network;
        network.isConnected = [] { return true; };
        // With the peer's own port here the client starts the handshake at once; with 465 it waits
        // for a greeting and goes through STARTTLS first.
        network.implicitTlsPort = implicit ? peer.Port() : 465;
        SmtpRequest request;
        request.to = L"ontvanger@example.test";
        request.host = peer.Host();
        request.userName = User;
        request.password = Password;
        request.useTls = true;
        // Made right before the send, so the cancel comes 1 s into the conversation, while the
        // handshake is waiting.
        CancellingTask task(1'000);
        EXPECT_EQ(SendSmtpMail(task, request, network), TaskResult::Cancelled);
        EXPECT_LT(task.SinceCancel(), 1'000);
        // Asking once before and once after the wait would not reach this number, so the wait
        // itself has to be cut into short turns.
        EXPECT_GT(task.checks, 3);
        // A cancel is the user's own choice and is not reported as an error.
        EXPECT_TRUE(task.errors.empty()) << WideToUtf8(Join(task.errors, L"|"));
        EXPECT_EQ(peer.Heard().find("AUTH"), ByteString::npos);
    }
}

}  // namespace
}  // namespace vesk
