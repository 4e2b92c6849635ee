#include "vesk/net/http_client.h"

#include <netlistmgr.h>
#include <wininet.h>

#include <algorithm>
#include <array>

#include "vesk/core/com.h"
#include "vesk/core/dynamic_library.h"
#include "vesk/core/file_stream.h"
#include "vesk/core/format.h"
#include "vesk/core/memory.h"
#include "vesk/net/url.h"

namespace vesk {
namespace {

constexpr uint16_t HttpPort = 80;
constexpr uint16_t HttpsPort = 443;
constexpr size_t MemoryPathCapacity = 1024;
constexpr size_t DownloadPathCapacity = 8194;
constexpr size_t RequestCapacity = 2047;
constexpr size_t DownloadPiece = 8192;
constexpr size_t GrowthStep = 32'768;
constexpr DWORD ConnectLimitMs = 60'000;
constexpr DWORD HttpsGetConnectLimitMs = 22'000;
constexpr DWORD HttpsGetSendLimitMs = 35'025;
constexpr DWORD HttpsGetReadLimitMs = 20'000;
constexpr DWORD PostLimitMs = 23'194;
constexpr DWORD DownloadSendLimitMs = 33'194;
constexpr DWORD StatusLimitMs = 180'000;
constexpr DWORD HeaderLimitMs = 60'000;
constexpr DWORD LocationLimitMs = 10'000;
constexpr DWORD TunnelSendLimitMs = 15'260;
constexpr DWORD TunnelStatusLimitMs = 15'000;
constexpr DWORD TunnelHeaderLimitMs = 10'000;
constexpr DWORD UnannouncedLength = 4'294'967'295;

constexpr std::array<std::string_view, 4> ProxyKeys = {"http=", "https=", "ftp=", "socks="};

bool IsSuccess(int status) {
    return status >= 200 && status <= 299;
}

// Reads header lines up to the empty one that ends them.
TaskResult SkipHeaders(NetSocket& socket, TaskContext& task, DWORD limitMs) {
    for (ByteString line;;) {
        if (const TaskResult result = socket.ReadLine(line, task, limitMs); result != TaskResult::Done) {
            return result;
        }
        if (line.empty()) {
            return TaskResult::Done;
        }
    }
}

// The value of the Location header of a redirect; nothing when the headers end without one.
std::optional<ByteString> ReadLocation(NetSocket& socket, TaskContext& task) {
    for (ByteString line;;) {
        if (socket.ReadLine(line, task, LocationLimitMs) != TaskResult::Done || line.empty()) {
            return std::nullopt;
        }
        if (StartsWithNoCase(line, "Location:")) {
            return ByteString(TrimStart(std::string_view(line).substr(9)));
        }
    }
}

TaskResult Download(std::string_view url, bool tls, TaskContext& task, const WideString& target, bool followRedirect) {
    NetSocket socket;
    const UrlParts parts = SplitUrl(url, DownloadPathCapacity);
    if (const TaskResult connected = ConnectWeb(socket, parts.host, tls, task, ConnectLimitMs);
        connected != TaskResult::Done) {
        return connected;
    }
    const ByteString request = Format("GET %s HTTP/1.0\r\nHost: %s\r\n\r\n", parts.path, parts.host);
    if (const TaskResult sent = socket.SendText(request, task, DownloadSendLimitMs); sent != TaskResult::Done) {
        return sent;
    }
    ByteString line;
    if (const TaskResult read = socket.ReadLine(line, task, StatusLimitMs); read != TaskResult::Done) {
        return read;
    }
    if (!StartsWithNoCase(line, "HTTP")) {
        return TaskResult::Failed;
    }
    const int status = ParseHttpStatus(line);
    if (followRedirect && status >= 300 && status <= 399) {
        const std::optional<ByteString> location = ReadLocation(socket, task);
        if (!location) {
            return TaskResult::Failed;
        }
        const ByteString next = ResolveRedirectUrl(*location, url);
        const bool nextTls = StartsWithNoCase(next, "https:");
        if (tls && !nextTls) {
            return TaskResult::Failed;  // A redirect may not drop TLS.
        }
        socket.Close();
        return Download(next, nextTls, task, target, false);
    }
    if (!IsSuccess(status)) {
        return TaskResult::Failed;
    }
    SafeFileWriter file(target);
    if (!file.Ok()) {
        return TaskResult::Failed;
    }
    std::optional<uint64_t> length;
    for (;;) {
        if (socket.ReadLine(line, task, HeaderLimitMs) != TaskResult::Done || line.empty()) {
            break;
        }
        if (line.starts_with("Content-Length: ")) {
            length = ParseContentLength(line);
            if (!length) {
                return TaskResult::Failed;
            }
        }
    }
    const double step = 1.0 / static_cast<double>(length.value_or(UnannouncedLength) / DownloadPiece + 1);
    double progress = 0;
    std::array<uint8_t, DownloadPiece> piece{};
    for (uint64_t left = length.value_or(UINT64_MAX); left > 0;) {
        if (task.IsCancelled()) {
            return TaskResult::Cancelled;
        }
        const auto wanted = std::span(piece).first(static_cast<size_t>(std::min<uint64_t>(left, piece.size())));
        size_t count = 0;
        const TaskResult read = socket.ReceiveExact(wanted, count, task, HeaderLimitMs);
        if (!file.Write(piece.data(), count)) {
            return TaskResult::Failed;
        }
        if (read != TaskResult::Done) {
            if (read == TaskResult::Failed && !length && socket.PeerClosed()) {
                break;
            }
            return read;
        }
        left -= length ? count : 0;
        progress += step;
        task.SetProgress(std::min(progress, 1.0));
    }
    return file.Commit() ? TaskResult::Done : TaskResult::Failed;
}

struct MemoryGetLimits {
    DWORD connectMs;
    DWORD sendMs;
    DWORD readMs;
};

// A closed connection ends the reply; only cancelling is reported as such.
TaskResult GetIntoMemory(std::string_view url, bool tls, TaskContext& task, ByteString& reply, size_t size,
                         const MemoryGetLimits& limits) {
    reply.clear();
    const UrlParts parts = SplitUrl(url, MemoryPathCapacity);
    NetSocket socket;
    if (const TaskResult connected = ConnectWeb(socket, parts.host, tls, task, limits.connectMs);
        connected != TaskResult::Done) {
        return connected;
    }
    ByteString request = Format("GET %s HTTP/1.0\r\nHost: %s\r\n\r\n", parts.path, parts.host);
    request.resize(std::min(request.size(), RequestCapacity));
    if (const TaskResult sent = socket.SendText(request, task, limits.sendMs); sent != TaskResult::Done) {
        return sent;
    }
    reply.resize(size > 0 ? size - 1 : 0);
    size_t count = 0;
    const TaskResult read = socket.ReceiveExact(std::span(reinterpret_cast<uint8_t*>(reply.data()), reply.size()),
                                                count, task, limits.readMs);
    reply.resize(count);
    return read == TaskResult::Cancelled ? read : TaskResult::Done;
}

}  // namespace

std::optional<ProxyServer> FindProxyInList(std::string_view list, ProxyKind kind) {
    if (list.find('=') != list.npos) {
        const std::string_view key = ProxyKeys.at(static_cast<size_t>(kind));
        size_t found = list.find(key);
        while (found != list.npos && found > 0 && list[found - 1] != ';' && list[found - 1] != ' ') {
            found = list.find(key, found + 1);
        }
        if (found == list.npos) {
            return std::nullopt;
        }
        list.remove_prefix(found + key.size());
        list = list.substr(0, std::min(list.find_first_of("; "), list.size()));
    }
    const HostAndPort<char> split = SplitHostPort(list, 0);
    if (split.host.empty()) {
        return std::nullopt;
    }
    return ProxyServer{split.host, split.port};
}

std::optional<ProxyServer> ReadProxySettings(ProxyKind kind) {
    const DynamicLibrary internet = DynamicLibrary::System(L"wininet.dll");
    const auto query = internet.Find<decltype(InternetQueryOptionA)>("InternetQueryOptionA");
    std::array<uint8_t, 4096> buffer{};
    DWORD size = static_cast<DWORD>(buffer.size());
    if (!query || !query(nullptr, INTERNET_OPTION_PROXY, buffer.data(), &size)) {
        return std::nullopt;
    }
    const auto* info = reinterpret_cast<const INTERNET_PROXY_INFO*>(buffer.data());
    if (info->dwAccessType != INTERNET_OPEN_TYPE_PROXY || !info->lpszProxy) {
        return std::nullopt;
    }
    return FindProxyInList(reinterpret_cast<const char*>(info->lpszProxy), kind);
}

TaskResult OpenProxyTunnel(NetSocket& socket, std::string_view targetHost, uint16_t targetPort, TaskContext& task) {
    ByteString request = Format("CONNECT %s:%d HTTP/1.0\r\n\r\n", ByteString(targetHost), static_cast<int>(targetPort));
    if (const TaskResult sent = socket.SendText(request, task, TunnelSendLimitMs); sent != TaskResult::Done) {
        return sent;
    }
    ByteString line;
    if (const TaskResult read = socket.ReadLine(line, task, TunnelStatusLimitMs); read != TaskResult::Done) {
        return read;
    }
    if (!IsSuccess(ParseHttpStatus(line))) {
        return TaskResult::Failed;
    }
    return SkipHeaders(socket, task, TunnelHeaderLimitMs);
}

TaskResult ConnectWeb(NetSocket& socket, std::string_view hostAndPort, bool tls, TaskContext& task, DWORD limitMs) {
    const uint16_t defaultPort = tls ? HttpsPort : HttpPort;
    const TaskResult direct = socket.ConnectUtf8(hostAndPort, defaultPort, task, limitMs);
    if (direct == TaskResult::Cancelled) {
        return direct;
    }
    if (direct == TaskResult::Failed) {
        const std::optional<ProxyServer> proxy = ReadProxySettings(tls ? ProxyKind::Https : ProxyKind::Http);
        if (!proxy) {
            return TaskResult::Failed;
        }
        const HostAndPort<char> origin = SplitHostPort(hostAndPort, defaultPort);
        const ByteString proxyAddress = Format("%s:%d", proxy->host, static_cast<int>(proxy->port));
        if (const TaskResult reached = socket.ConnectUtf8(proxyAddress, 0, task, limitMs);
            reached != TaskResult::Done) {
            return reached;
        }
        if (const TaskResult tunnel = OpenProxyTunnel(socket, origin.host, origin.port, task);
            tunnel != TaskResult::Done) {
            return tunnel;
        }
        // The certificate to check is the origin's, not the proxy's.
        socket.SetHostName(Utf8ToWide(origin.host));
    }
    return tls ? socket.StartTls(task) : TaskResult::Done;
}

TaskResult HttpsConnect(NetSocket& socket, TaskContext& task, std::string_view hostAndPort, DWORD limitMs) {
    return ConnectWeb(socket, hostAndPort, true, task, limitMs);
}

TaskResult HttpGet(std::string_view url, TaskContext& task, ByteString& reply, size_t size, DWORD limitMs) {
    return GetIntoMemory(url, false, task, reply, size, {limitMs, limitMs + 15'025, limitMs});
}

TaskResult HttpsGet(std::string_view url, TaskContext& task, ByteString& reply, size_t size) {
    return GetIntoMemory(url, true, task, reply, size,
                         {HttpsGetConnectLimitMs, HttpsGetSendLimitMs, HttpsGetReadLimitMs});
}

TaskResult HttpPostForm(std::string_view url, TaskContext& task, std::string_view form) {
    const UrlParts parts = SplitUrl(url, MaxShortTextLength + 1);
    NetSocket socket;
    if (const TaskResult connected = ConnectWeb(socket, parts.host, false, task, PostLimitMs);
        connected != TaskResult::Done) {
        return connected;
    }
    ByteString head = Format(
        "POST %s HTTP/1.0\r\nHost: %s\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: %d\r\n\r\n",
        parts.path, parts.host, static_cast<int>(form.size()));
    if (head.size() > RequestCapacity) {
        return TaskResult::Failed;
    }
    if (const TaskResult sent = socket.SendText(head, task, PostLimitMs); sent != TaskResult::Done) {
        return sent;
    }
    return socket.SendText(form, task, PostLimitMs);
}

TaskResult HttpDownloadFile(std::string_view url, TaskContext& task, const WideString& target, bool followRedirect) {
    return Download(url, false, task, target, followRedirect);
}

TaskResult HttpDownloadFile(std::wstring_view url, TaskContext& task, const WideString& target) {
    return Download(WideToUtf8(url), false, task, target, false);
}

TaskResult HttpsDownloadFile(std::string_view url, TaskContext& task, const WideString& target, bool followRedirect) {
    return Download(url, true, task, target, followRedirect);
}

TaskResult ReadBodyExact(NetSocket& socket, uint64_t length, ByteBuffer& body, TaskContext& task, DWORD limitMs) {
    body.clear();
    if (length >= SIZE_MAX || !ResizeGuarded(body, length)) {
        return TaskResult::Failed;
    }
    return socket.ReceiveExact(body, task, limitMs);
}

TaskResult ReadBodyUntilClosed(NetSocket& socket, ByteBuffer& body, TaskContext& task, DWORD limitMs) {
    body.clear();
    for (;;) {
        const size_t held = body.size();
        if (!ResizeGuarded(body, uint64_t{held} + GrowthStep)) {
            body.clear();
            return TaskResult::Failed;
        }
        size_t count = 0;
        const TaskResult read = socket.Receive(std::span(body).subspan(held), count, task, limitMs);
        body.resize(held + count);
        if (read != TaskResult::Done) {
            return read == TaskResult::Failed && socket.PeerClosed() ? TaskResult::Done : read;
        }
    }
}

TaskResult HttpsExchange(std::string_view url, TaskContext& task, std::string_view method,
                         std::string_view extraHeaders, int& status, ByteBuffer& body, DWORD sendLimitMs,
                         DWORD readLimitMs) {
    body.clear();
    status = 0;
    const UrlParts parts = SplitUrl(url, DownloadPathCapacity);
    NetSocket socket;
    if (const TaskResult connected = HttpsConnect(socket, task, parts.host, ConnectLimitMs);
        connected != TaskResult::Done) {
        return connected;
    }
    const ByteString extra = extraHeaders.empty() ? ByteString() : ByteString(extraHeaders) + "\r\n";
    const ByteString head = Format("%s %s HTTP/1.0\r\nHost: %s\r\nContent-Length: 0\r\n%s\r\n", ByteString(method),
                                   parts.path, parts.host, extra);
    if (const TaskResult sent = socket.SendText(head, task, sendLimitMs); sent != TaskResult::Done) {
        return sent;
    }
    ByteString line;
    if (const TaskResult read = socket.ReadLine(line, task, readLimitMs); read != TaskResult::Done) {
        return read;
    }
    if (!line.starts_with("HTTP/") || (status = ParseHttpStatus(line)) == 0) {
        return TaskResult::Failed;
    }
    std::optional<uint64_t> length;
    for (;;) {
        if (const TaskResult read = socket.ReadLine(line, task, readLimitMs); read != TaskResult::Done) {
            return read;
        }
        if (line.empty()) {
            break;
        }
        length = length ? length : ParseContentLength(line);
    }
    return length ? ReadBodyExact(socket, *length, body, task, readLimitMs)
                  : ReadBodyUntilClosed(socket, body, task, readLimitMs);
}

bool IsInternetConnected() {
    const ComScope com;
    // The network list manager's class and interface.
    static constexpr GUID ManagerClass = {0xDCB00C01, 0x570F, 0x4A9B, {0x8D, 0x69, 0x19, 0x9F, 0xDB, 0xA5, 0x72, 0x3B}};
    static constexpr GUID ManagerInterface = {
        0xDCB00000, 0x570F, 0x4A9B, {0x8D, 0x69, 0x19, 0x9F, 0xDB, 0xA5, 0x72, 0x3B}};
    ComPtr<INetworkListManager> manager;
    if (SUCCEEDED(CoCreateInstance(ManagerClass, nullptr, CLSCTX_INPROC_SERVER, ManagerInterface,
                                   reinterpret_cast<void**>(manager.put())))) {
        NLM_CONNECTIVITY connectivity{};
        const HRESULT asked = manager->GetConnectivity(&connectivity);
        return SUCCEEDED(asked) &&
               (connectivity & (NLM_CONNECTIVITY_IPV4_INTERNET | NLM_CONNECTIVITY_IPV6_INTERNET)) != 0;
    }
    const DynamicLibrary internet = DynamicLibrary::System(L"wininet.dll");
    const auto state = internet.Find<decltype(InternetGetConnectedState)>("InternetGetConnectedState");
    DWORD flags = 0;
    return state && state(&flags, 0) && (flags & INTERNET_CONNECTION_OFFLINE) == 0;
}

}  // namespace vesk
