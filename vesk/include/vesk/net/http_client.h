#pragma once

#include <optional>

#include "vesk/core/strings.h"
#include "vesk/core/task_context.h"
#include "vesk/net/net_socket.h"

// The program's own small HTTP/1.0 client: one request per connection, read until the server closes or the announced
// length has come. A direct connection is tried first; only when it fails is the system's proxy asked for and
// reached through a CONNECT tunnel. Failures are TaskResult::Failed without a message: callers word their own.

namespace vesk {

/// The keys of the system's proxy list.
enum class ProxyKind : int32_t { Http = 0, Https = 1, Ftp = 2, Socks = 3 };

struct ProxyServer {
    ByteString host;
    uint16_t port = 0;
};

/// Reads "http=p1:3128;https=p2:8443" or one "host:port" for every kind. Nothing when no entry applies.
std::optional<ProxyServer> FindProxyInList(std::string_view list, ProxyKind kind);
/// The proxy of the system's internet settings for that kind; the bypass list is not consulted.
std::optional<ProxyServer> ReadProxySettings(ProxyKind kind);

/// Connects to "host[:port]", through the proxy when the direct route fails, and with tls set starts TLS with the
/// origin's name. Cancellation is returned at once, and a failing proxy is never followed by another try.
[[nodiscard]] TaskResult ConnectWeb(NetSocket& socket, std::string_view hostAndPort, bool tls, TaskContext& task,
                                    DWORD limitMs);
/// ConnectWeb for TLS, default port 443.
[[nodiscard]] TaskResult HttpsConnect(NetSocket& socket, TaskContext& task, std::string_view hostAndPort,
                                      DWORD limitMs);
/// A CONNECT through a connected socket to the target host and port.
[[nodiscard]] TaskResult OpenProxyTunnel(NetSocket& socket, std::string_view targetHost, uint16_t targetPort,
                                         TaskContext& task);

/// The whole raw reply (status line, headers, body), at most size - 1 bytes. A closed connection ends it.
[[nodiscard]] TaskResult HttpGet(std::string_view url, TaskContext& task, ByteString& reply, size_t size,
                                 DWORD limitMs);
[[nodiscard]] TaskResult HttpsGet(std::string_view url, TaskContext& task, ByteString& reply, size_t size);
/// Sends an URL-encoded form; no reply is read.
[[nodiscard]] TaskResult HttpPostForm(std::string_view url, TaskContext& task, std::string_view form);

/// Downloads into a file written beside the target and put in its place only when the body has come whole, so
/// an existing file survives a failure or a cancel. With followRedirect one redirect is followed, but never from
/// TLS to plain HTTP. Without an announced length the server's orderly close ends the body; a time-out fails it.
[[nodiscard]] TaskResult HttpDownloadFile(std::string_view url, TaskContext& task, const WideString& target,
                                          bool followRedirect);
[[nodiscard]] TaskResult HttpDownloadFile(std::wstring_view url, TaskContext& task, const WideString& target);
[[nodiscard]] TaskResult HttpsDownloadFile(std::string_view url, TaskContext& task, const WideString& target,
                                           bool followRedirect);

/// A request without a body, over TLS. Done whatever the status: the caller judges it.
[[nodiscard]] TaskResult HttpsExchange(std::string_view url, TaskContext& task, std::string_view method,
                                       std::string_view extraHeaders, int& status, ByteBuffer& body, DWORD sendLimitMs,
                                       DWORD readLimitMs);

/// Reads a body of that length into body; a length that memory cannot take fails before anything is read.
[[nodiscard]] TaskResult ReadBodyExact(NetSocket& socket, uint64_t length, ByteBuffer& body, TaskContext& task,
                                       DWORD limitMs);
/// Reads until the server closes the connection; a time-out fails.
[[nodiscard]] TaskResult ReadBodyUntilClosed(NetSocket& socket, ByteBuffer& body, TaskContext& task, DWORD limitMs);

/// Whether the machine reaches the internet, as the system sees it.
bool IsInternetConnected();

}  // namespace vesk
