#pragma once

#include "vesk/net/socket.h"

#define SECURITY_WIN32
#include <schannel.h>
#include <security.h>

namespace vesk {

/// One TCP connection that can be turned into TLS through the system's security package. Every handshake is
/// followed by our own check of the server's certificate chain and name, because not every system does that inside
/// the package. A NetSocket belongs to the thread that made it.
///
/// Order of use: Connect, perhaps StartTls, any sends, receives and line reads, Close (or let it go).
class NetSocket {
public:
    NetSocket();
    NetSocket(const NetSocket&) = delete;
    NetSocket& operator=(const NetSocket&) = delete;
    ~NetSocket() { Close(); }

    /// "host" or "host:port". Drops any earlier connection and TLS session; the credentials stay.
    [[nodiscard]] TaskResult Connect(std::wstring_view hostAndPort, uint16_t defaultPort, TaskContext& task,
                                     DWORD limitMs);
    [[nodiscard]] TaskResult ConnectUtf8(std::string_view hostAndPort, uint16_t defaultPort, TaskContext& task,
                                         DWORD limitMs);
    /// Tries each address for at most a minute. Only the host part of the text is kept.
    [[nodiscard]] TaskResult ConnectToAddresses(std::wstring_view host, const AddressList& addresses,
                                                TaskContext& task);

    /// The name that TLS expects on the server's certificate. A tunnel through a proxy sets the origin's name here.
    const WideString& HostName() const { return host_; }
    void SetHostName(std::wstring_view host) { host_ = host.substr(0, MaxShortTextLength); }

    /// Negotiates TLS and verifies the server's chain and its name. Anything but Done leaves no session and no
    /// connection: report, unless it was cancelled. The handshake's waits ask the task whether the user has cancelled,
    /// and so keep a progress window alive.
    [[nodiscard]] TaskResult StartTls(TaskContext& task);
    /// The same for a caller without a task: nothing cancels it. False: disconnect and report.
    [[nodiscard]] bool StartTls();
    bool IsTls() const { return hasContext_; }
    bool IsConnected() const { return socket_.IsValid(); }
    /// Whether the last failed receive met the server's orderly end rather than a time-out or a broken connection.
    bool PeerClosed() const { return peerClosed_; }

    [[nodiscard]] TaskResult Send(ByteSpan bytes, TaskContext& task, DWORD limitMs);
    [[nodiscard]] TaskResult SendText(std::string_view text, TaskContext& task, DWORD limitMs) {
        return Send(AsBytes(text), task, limitMs);
    }
    [[nodiscard]] TaskResult SendTextDefault(std::string_view text, TaskContext& task) {
        return SendText(text, task, DefaultSendLimitMs);
    }
    /// The three texts joined, of which at most the first 259 bytes are sent.
    [[nodiscard]] TaskResult SendJoined(std::string_view first, std::string_view second, std::string_view third,
                                        TaskContext& task);

    /// At least one byte, or a failure. Through TLS at most one record is decrypted beyond what was left over; the
    /// limit holds for the whole call, however slowly that record comes.
    [[nodiscard]] TaskResult Receive(std::span<uint8_t> buffer, size_t& received, TaskContext& task, DWORD limitMs);
    /// The whole buffer; received stays valid after a failure.
    [[nodiscard]] TaskResult ReceiveExact(std::span<uint8_t> buffer, size_t& received, TaskContext& task,
                                          DWORD limitMs);
    [[nodiscard]] TaskResult ReceiveExact(std::span<uint8_t> buffer, TaskContext& task, DWORD limitMs) {
        size_t received = 0;
        return ReceiveExact(buffer, received, task, limitMs);
    }

    /// One line without its CR LF. Through TLS only CR LF ends a line, and nothing after the LF is consumed, so the
    /// bytes that follow (a body) are still there to receive.
    [[nodiscard]] TaskResult ReadLine(ByteString& line, TaskContext& task, DWORD limitMs);
    /// One line of a server's reply: the whole line within what is left of the deadline, and no more than maxBytes
    /// of it (a longer line fails as soon as that much has come, and the rest is left unread). A connection that ends
    /// inside a line fails. error tells why it failed; it is None after a cancel.
    [[nodiscard]] TaskResult ReadLine(ByteString& line, TaskContext& task, const Deadline& deadline, size_t maxBytes,
                                      LineError& error);

    /// Sends the close notify and returns to a plain connection.
    [[nodiscard]] TaskResult ShutdownTls(TaskContext& task, DWORD limitMs);

    /// Drops buffered bytes, the TLS session, the socket and the host name.
    void Disconnect();
    /// Disconnect, and the credentials too.
    void FreeTls();
    void Close();

    /// What the FTP client learnt of its server; nothing here reads or writes it.
    uint32_t& FtpFeatures() { return ftpFeatures_; }

private:
    static constexpr DWORD DefaultSendLimitMs = 20'000;

    [[nodiscard]] bool AcquireCredentials();
    [[nodiscard]] TaskResult Handshake(bool newSession, TaskContext& task, DWORD budgetMs);
    [[nodiscard]] bool QueryStreamSizes();
    [[nodiscard]] bool VerifyServerCertificate() const;
    void DeleteContext();
    size_t TakeLeftover(std::span<uint8_t> buffer);
    [[nodiscard]] TaskResult ReceiveEncrypted(TaskContext& task, DWORD limitMs, bool& failed);
    [[nodiscard]] TaskResult ReceivePlain(std::span<uint8_t> buffer, size_t& received, TaskContext& task,
                                          DWORD limitMs);

    ByteBuffer received_;  // Encrypted bytes, not yet decrypted, at its start.
    size_t receivedCount_ = 0;
    ByteBuffer leftover_;  // Decrypted bytes that did not fit the caller's last request.
    size_t leftoverOffset_ = 0;
    Socket socket_;
    CtxtHandle context_{};
    bool hasContext_ = false;
    bool peerClosed_ = false;
    SecPkgContext_StreamSizes sizes_{};
    ByteBuffer sendBuffer_;
    WideString host_;
    CredHandle credentials_{};
    bool hasCredentials_ = false;
    uint32_t ftpFeatures_ = 0;
};

}  // namespace vesk
