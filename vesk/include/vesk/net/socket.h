#pragma once

// winsock2.h must come before anything that pulls in the older winsock.h.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "vesk/core/strings.h"
#include "vesk/core/task_context.h"

// Plain TCP for clients that never need TLS. Every call looks blocking, but the sockets are non-blocking and each wait
// is a select of at most PollStepMs, between which the task is asked whether the user has cancelled. Time limits are
// milliseconds. A failure is TaskResult::Failed: a time-out, a refusal, a closed connection.

namespace vesk {

inline constexpr DWORD PollStepMs = 200;
/// A longer line is kept only up to here; the rest is read and dropped.
inline constexpr size_t MaxLineBytes = 536'870'912;

/// One limit for several waits together, such as every read of one reply, so that a peer that sends a byte now and
/// then cannot stretch it.
class Deadline {
public:
    explicit Deadline(DWORD limitMs) : start_(GetTickCount()), limitMs_(limitMs) {}

    /// Milliseconds left, 0 once it has passed.
    DWORD LeftMs() const {
        const DWORD elapsed = GetTickCount() - start_;
        return elapsed >= limitMs_ ? 0 : limitMs_ - elapsed;
    }
    bool Passed() const { return LeftMs() == 0; }

private:
    DWORD start_;
    DWORD limitMs_;
};

/// Why a line read against a deadline failed.
enum class LineError : uint8_t {
    None,
    TimedOut,  // The deadline passed before the line ended.
    Closed,    // The peer ended the connection.
    Broken,    // The connection failed otherwise.
    TooLong,   // The line passed its longest length; the rest of it was not read.
};

/// Starts Winsock once for the whole process; it is never cleaned up.
void StartWinsock();

/// Owns one socket; INVALID_SOCKET means none.
class Socket {
public:
    Socket() = default;
    explicit Socket(SOCKET socket) : socket_(socket) {}
    Socket(Socket&& other) noexcept : socket_(std::exchange(other.socket_, INVALID_SOCKET)) {}
    Socket& operator=(Socket&& other) noexcept {
        Reset(std::exchange(other.socket_, INVALID_SOCKET));
        return *this;
    }
    ~Socket() { Reset(); }

    SOCKET Get() const { return socket_; }
    bool IsValid() const { return socket_ != INVALID_SOCKET; }
    void Reset(SOCKET socket = INVALID_SOCKET);

private:
    SOCKET socket_ = INVALID_SOCKET;
};

/// A port and the IPv4 addresses of one host, tried in order.
struct AddressList {
    static constexpr size_t MaxAddresses = 4;

    uint16_t port = 0;                // Host byte order.
    std::vector<uint32_t> addresses;  // Network byte order; empty when the name did not resolve.
};

template <class Char>
struct HostAndPort {
    std::basic_string<Char> host;
    uint16_t port = 0;
};

/// "name:8080" gives the name and 8080; a ':' without digits after it gives port 0; no ':' gives the default.
HostAndPort<char> SplitHostPort(std::string_view text, uint16_t defaultPort);
HostAndPort<wchar_t> SplitHostPort(std::wstring_view text, uint16_t defaultPort);

/// A dotted address as the only entry, else the first four addresses of the name.
std::vector<uint32_t> ResolveAddresses(const ByteString& host);
AddressList ResolveHostPort(std::string_view text, uint16_t defaultPort);
/// The wide text goes through the ANSI code page, as the resolver expects.
AddressList ResolveHostPort(std::wstring_view text, uint16_t defaultPort);
/// One IPv4 address in network order; 0 when unknown.
uint32_t ResolveFirstAddress(std::wstring_view host);

/// Replaces what the socket held. On success it is connected and non-blocking; else it is closed.
[[nodiscard]] TaskResult ConnectAddress(Socket& socket, TaskContext& task, uint32_t address, uint16_t port,
                                        DWORD limitMs);
/// The first result other than Failed; Failed when every address failed or there is none.
[[nodiscard]] TaskResult ConnectAddressList(Socket& socket, const AddressList& addresses, TaskContext& task,
                                            DWORD limitMs);

/// Everything or a failure. The limit is the total time spent waiting for the socket to take more.
[[nodiscard]] TaskResult SendAll(SOCKET socket, ByteSpan bytes, TaskContext& task, DWORD limitMs);
/// Done when there is something to read, or an error to learn by reading.
[[nodiscard]] TaskResult WaitReadable(SOCKET socket, TaskContext& task, DWORD limitMs);
/// At least one byte, or a failure; a closed connection is a failure.
[[nodiscard]] TaskResult ReceiveSome(SOCKET socket, std::span<uint8_t> buffer, size_t& received, TaskContext& task,
                                     DWORD limitMs);
/// The whole buffer; received tells how much came before a failure.
[[nodiscard]] TaskResult ReceiveFill(SOCKET socket, std::span<uint8_t> buffer, size_t& received, TaskContext& task,
                                     DWORD limitMs);
/// As ReceiveFill, but a closed connection is the normal end: only cancellation is reported.
[[nodiscard]] TaskResult ReceiveUntilClosed(SOCKET socket, std::span<uint8_t> buffer, size_t& received,
                                            TaskContext& task, DWORD limitMs);
/// One line without its LF and a CR before it; a lone LF ends a line here. Never reads past the LF. A connection that
/// ends after part of a line gives that part as a line.
[[nodiscard]] TaskResult ReadSocketLine(SOCKET socket, ByteString& line, TaskContext& task, DWORD limitMs);
/// As above, but the whole line within what is left of the deadline, and a line of more than maxBytes fails as soon as
/// that much has come. A connection that ends after part of a line fails too. error tells why it failed.
[[nodiscard]] TaskResult ReadSocketLine(SOCKET socket, ByteString& line, TaskContext& task, const Deadline& deadline,
                                        size_t maxBytes, LineError& error);

/// The server and port of a mail domain: given a port, the host as it is; else its first mail exchanger, port 25.
struct MailHost {
    WideString host;
    uint16_t port = 0;
    uint32_t address = 0;  // Network byte order; 0 when it did not resolve.
};
MailHost ResolveMailHost(std::wstring_view hostOrDomain);
/// The text after the last '@'; nothing when there is none or it is empty.
std::optional<WideString> MailDomainOfAddress(std::wstring_view address);

/// This machine's first IPv4 address in network order, 0 when unknown.
uint32_t GetLocalHostAddress();
/// The name of that address, else the host's official name, else "127.0.0.1".
WideString GetLocalHostName();
/// The first adapter's hardware address, zeros when there is none.
std::array<uint8_t, 6> GetAdapterHardwareAddress();

}  // namespace vesk
