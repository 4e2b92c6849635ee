#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "vesk/core/service.h"
#include "vesk/core/strings.h"
#include "vesk/core/task_context.h"
#include "vesk/net/net_socket.h"

// The program's own mail sender: one message with its attachments, to the configured SMTP server (with TLS and a
// login when asked) or straight to each recipient's mail exchanger. It writes the MIME message itself: a UTF-8 text
// part and base64 attachments. Every failure is reported once through the task, in Dutch.

namespace vesk {

struct SmtpRequest {
    WideString to;  // Addresses separated by commas; blanks around them are passed over.
    WideString from;
    WideString subject;
    WideString body;
    std::vector<WideString> attachments;
    WideString host;  // "name" or "name:port"; empty for direct delivery.
    WideString userName;
    WideString password;
    bool tryDirectOnFailure = false;
    bool useTls = false;  // Then a server that offers no STARTTLS gets nothing in plain text.
};

/// A server may send reply lines of 512 octets (RFC 5321); a line longer than this is no reply, and is refused as
/// soon as this much of it has come.
inline constexpr size_t MaxReplyLineBytes = 4'096;
/// For the whole of one reply, however slowly its bytes come; the reply to the greeting command, which tells whether
/// the server offers STARTTLS, has less.
inline constexpr DWORD SmtpReplyLimitMs = 60'000;
inline constexpr DWORD SmtpGreetingReplyLimitMs = 40'000;

/// The edges of the mail network that a test replaces: the mail exchanger of a domain, the port that means TLS from
/// the first byte, how long a server may take, and the dial-up connection.
struct SmtpNetwork {
    std::function<MailHost(std::wstring_view domain)> findMailHost = ResolveMailHost;
    uint16_t implicitTlsPort = 465;
    DWORD replyLimitMs = SmtpReplyLimitMs;
    DWORD greetingReplyLimitMs = SmtpGreetingReplyLimitMs;
    std::function<bool()> isConnected = IsConnectedToInternet;
    /// Dials the default connection; true when a line was opened that must be hung up afterwards.
    std::function<bool()> dial = DialDefaultConnection;
    std::function<void()> hangUp = HangUpDialedConnection;

    static bool IsConnectedToInternet();
    static bool DialDefaultConnection();
    static void HangUpDialedConnection();
};

/// While it lives, the program's mail goes through this network in place of the system's.
using ScopedSmtpNetwork = ScopedOverride<SmtpNetwork>;

/// Sends the message. Done, Cancelled, or Failed with the reason already reported through the task.
[[nodiscard]] TaskResult SendSmtpMail(TaskContext& task, const SmtpRequest& request, const SmtpNetwork& network);
/// Through a ScopedSmtpNetwork's network when there is one, else the system's.
[[nodiscard]] TaskResult SendSmtpMail(TaskContext& task, const SmtpRequest& request);

/// Walks a recipient list: an address runs to a blank, tab or comma, and a next one only follows a comma.
class AddressCursor {
public:
    explicit AddressCursor(std::wstring_view list) : rest_(list) {}

    /// Takes the first address and passes over what follows it up to code 32.
    void First();
    /// On a comma: takes the next address; false when there is none or the cursor stands on anything else.
    bool Next();

    /// At most 259 characters; a longer address is cut there and marks the list as too long.
    const WideString& Current() const { return current_; }
    bool HadLongAddress() const { return tooLong_; }

private:
    void TakeAddress();

    std::wstring_view rest_;
    WideString current_;
    bool tooLong_ = false;
};

/// The addresses of a list, in order, as AddressCursor finds them.
StringList RecipientAddresses(std::wstring_view list);

/// One reply of the server within a minute: its code, and with text given what follows the first colon, at most 255
/// characters.
[[nodiscard]] TaskResult ReadSmtpReply(NetSocket& socket, TaskContext& task, int& code, WideString* text = nullptr);
/// The reply to the greeting command, and whether it offers STARTTLS.
[[nodiscard]] TaskResult ReadEhloReply(NetSocket& socket, TaskContext& task, int& code, bool& offersStartTls);

/// A header text as it is when it is ASCII, else as one "=?utf-8?q?...?=" word of at most 780 bytes.
ByteString EncodeHeaderWord(std::string_view utf8);
/// A subject fit for its header: every control character becomes a blank.
WideString CleanHeaderText(std::wstring_view text);
/// The body as the lines that are sent between DATA and the final dot: every line end made CR LF, long lines broken
/// at a blank or otherwise at 700 bytes (never inside a character), and a line that starts with "." given another.
/// The last line has no line end when the text has none.
ByteString BodyLinesForSending(std::wstring_view body);
/// The date header's value for a moment in local time and its offset from UTC in minutes.
ByteString FormatMailDate(const SYSTEMTIME& local, int offsetMinutes);

}  // namespace vesk
