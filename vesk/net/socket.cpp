#include "vesk/net/socket.h"

#include <iphlpapi.h>
#include <windns.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>

#include "vesk/core/dynamic_library.h"

namespace vesk {
namespace {

constexpr int SendBufferBytes = 262'144;
constexpr int ReceiveBufferBytes = 524'288;
constexpr size_t PeekBytes = 48;
constexpr uint16_t MailPort = 25;

std::atomic<bool> winsockStarted = false;

template <class Char>
HostAndPort<Char> SplitHostPortOf(std::basic_string_view<Char> text, uint16_t defaultPort) {
    const size_t colon = text.find(Char(':'));
    HostAndPort<Char> result{std::basic_string<Char>(text.substr(0, std::min(colon, MaxShortTextLength))), defaultPort};
    if (colon != text.npos) {
        uint32_t port = 0;
        for (const Char digit : text.substr(colon + 1)) {
            if (digit < Char('0') || digit > Char('9')) {
                break;
            }
            port = std::min<uint32_t>(port * 10 + static_cast<uint32_t>(digit - Char('0')), 0x10000);
        }
        result.port = port > 0xFFFF ? 0 : static_cast<uint16_t>(port);
    }
    return result;
}

bool WouldBlock() {
    return WSAGetLastError() == WSAEWOULDBLOCK;
}

// One select step: positive when ready, 0 on time-out, negative on error.
int SelectOnce(SOCKET socket, bool forWriting, DWORD milliseconds) {
    fd_set ready;
    fd_set errors;
    FD_ZERO(&ready);
    FD_ZERO(&errors);
    FD_SET(socket, &ready);
    FD_SET(socket, &errors);
    timeval timeout{static_cast<long>(milliseconds / 1000), static_cast<long>(milliseconds % 1000 * 1000)};
    const int count = select(0, forWriting ? nullptr : &ready, forWriting ? &ready : nullptr, &errors, &timeout);
    if (count > 0 && forWriting && !FD_ISSET(socket, &ready)) {
        return -1;
    }
    return count == SOCKET_ERROR ? -1 : count;
}

// Peeks at what has come and reads it up to and including the first LF, never further.
TaskResult PeekLine(SOCKET socket, std::array<char, PeekBytes>& chunk, size_t& length, TaskContext& task, DWORD limitMs,
                    LineError& error) {
    length = 0;
    if (const TaskResult waited = WaitReadable(socket, task, limitMs); waited != TaskResult::Done) {
        error = socket == INVALID_SOCKET ? LineError::Broken : LineError::TimedOut;
        return waited;
    }
    const int peeked = recv(socket, chunk.data(), static_cast<int>(chunk.size()), MSG_PEEK);
    if (peeked <= 0) {
        error = peeked == 0 ? LineError::Closed : LineError::Broken;
        return TaskResult::Failed;
    }
    const auto end = chunk.begin() + peeked;
    const auto feed = std::find(chunk.begin(), end, '\n');
    const int wanted = static_cast<int>(feed == end ? peeked : feed - chunk.begin() + 1);
    const int taken = recv(socket, chunk.data(), wanted, 0);
    if (taken <= 0) {
        error = LineError::Broken;
        return TaskResult::Failed;
    }
    length = static_cast<size_t>(taken);
    return TaskResult::Done;
}

}  // namespace

void StartWinsock() {
    if (!winsockStarted.exchange(true)) {
        WSADATA data{};
        WSAStartup(MAKEWORD(2, 2), &data);
    }
}

void Socket::Reset(SOCKET socket) {
    if (const SOCKET old = std::exchange(socket_, socket); old != INVALID_SOCKET) {
        closesocket(old);
    }
}

HostAndPort<char> SplitHostPort(std::string_view text, uint16_t defaultPort) {
    return SplitHostPortOf(text, defaultPort);
}

HostAndPort<wchar_t> SplitHostPort(std::wstring_view text, uint16_t defaultPort) {
    return SplitHostPortOf(text, defaultPort);
}

std::vector<uint32_t> ResolveAddresses(const ByteString& host) {
    StartWinsock();
    if (const uint32_t dotted = inet_addr(host.c_str()); dotted != INADDR_NONE) {
        return {dotted};
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (host.empty() || getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) {
        return {};
    }
    std::vector<uint32_t> addresses;
    for (const addrinfo* entry = found; entry && addresses.size() < AddressList::MaxAddresses; entry = entry->ai_next) {
        const uint32_t address = reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr.s_addr;
        if (std::ranges::find(addresses, address) == addresses.end()) {
            addresses.push_back(address);
        }
    }
    freeaddrinfo(found);
    return addresses;
}

AddressList ResolveHostPort(std::string_view text, uint16_t defaultPort) {
    const HostAndPort<char> split = SplitHostPort(text, defaultPort);
    return {split.port, ResolveAddresses(split.host)};
}

AddressList ResolveHostPort(std::wstring_view text, uint16_t defaultPort) {
    return ResolveHostPort(WideToAnsi(text), defaultPort);
}

uint32_t ResolveFirstAddress(std::wstring_view host) {
    const std::vector<uint32_t> addresses = ResolveAddresses(WideToAnsi(host));
    return addresses.empty() ? 0 : addresses.front();
}

TaskResult ConnectAddress(Socket& socket, TaskContext& task, uint32_t address, uint16_t port, DWORD limitMs) {
    socket.Reset();
    if (task.IsCancelled()) {
        return TaskResult::Cancelled;
    }
    StartWinsock();
    Socket connecting(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    u_long nonBlocking = 1;
    if (!connecting.IsValid() || ioctlsocket(connecting.Get(), FIONBIO, &nonBlocking) != 0 || address == INADDR_NONE) {
        return TaskResult::Failed;
    }
    setsockopt(connecting.Get(), SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&SendBufferBytes),
               sizeof SendBufferBytes);
    setsockopt(connecting.Get(), SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&ReceiveBufferBytes),
               sizeof ReceiveBufferBytes);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    target.sin_addr.s_addr = address;
    if (connect(connecting.Get(), reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
        if (!WouldBlock()) {
            return TaskResult::Failed;
        }
        for (DWORD left = limitMs;; left -= PollStepMs) {
            const int ready = SelectOnce(connecting.Get(), true, PollStepMs);
            if (ready < 0) {
                return TaskResult::Failed;
            }
            if (ready > 0) {
                break;
            }
            if (task.IsCancelled()) {
                return TaskResult::Cancelled;
            }
            if (left <= PollStepMs) {
                return TaskResult::Failed;
            }
        }
    }
    socket = std::move(connecting);
    return TaskResult::Done;
}

TaskResult ConnectAddressList(Socket& socket, const AddressList& addresses, TaskContext& task, DWORD limitMs) {
    for (const uint32_t address : addresses.addresses) {
        if (const TaskResult result = ConnectAddress(socket, task, address, addresses.port, limitMs);
            result != TaskResult::Failed) {
            return result;
        }
    }
    return TaskResult::Failed;
}

TaskResult SendAll(SOCKET socket, ByteSpan bytes, TaskContext& task, DWORD limitMs) {
    if (task.IsCancelled()) {
        return TaskResult::Cancelled;
    }
    for (DWORD left = limitMs;;) {
        while (!bytes.empty()) {
            const int piece = static_cast<int>(std::min<size_t>(bytes.size(), INT_MAX));
            const int sent = send(socket, reinterpret_cast<const char*>(bytes.data()), piece, 0);
            if (sent == SOCKET_ERROR) {
                if (!WouldBlock()) {
                    return TaskResult::Failed;
                }
                break;
            }
            bytes = bytes.subspan(static_cast<size_t>(sent));
        }
        if (bytes.empty()) {
            return TaskResult::Done;
        }
        const int ready = SelectOnce(socket, true, PollStepMs);
        if (ready < 0 || (ready == 0 && left <= PollStepMs)) {
            return TaskResult::Failed;
        }
        if (ready == 0) {
            left -= PollStepMs;
        }
        if (task.IsCancelled()) {
            return TaskResult::Cancelled;
        }
    }
}

TaskResult WaitReadable(SOCKET socket, TaskContext& task, DWORD limitMs) {
    for (DWORD left = limitMs; !task.IsCancelled(); left -= PollStepMs) {
        if (socket == INVALID_SOCKET) {
            return TaskResult::Failed;
        }
        if (SelectOnce(socket, false, PollStepMs) != 0) {
            return TaskResult::Done;
        }
        if (left <= PollStepMs) {
            return TaskResult::Failed;
        }
    }
    return TaskResult::Cancelled;
}

TaskResult ReceiveSome(SOCKET socket, std::span<uint8_t> buffer, size_t& received, TaskContext& task, DWORD limitMs) {
    received = 0;
    if (buffer.empty()) {
        return TaskResult::Done;
    }
    if (const TaskResult waited = WaitReadable(socket, task, limitMs); waited != TaskResult::Done) {
        return waited;
    }
    const int count = recv(socket, reinterpret_cast<char*>(buffer.data()),
                           static_cast<int>(std::min<size_t>(buffer.size(), INT_MAX)), 0);
    if (count <= 0) {
        return TaskResult::Failed;
    }
    received = static_cast<size_t>(count);
    return TaskResult::Done;
}

TaskResult ReceiveFill(SOCKET socket, std::span<uint8_t> buffer, size_t& received, TaskContext& task, DWORD limitMs) {
    received = 0;
    while (received < buffer.size()) {
        size_t count = 0;
        if (const TaskResult result = ReceiveSome(socket, buffer.subspan(received), count, task, limitMs);
            result != TaskResult::Done) {
            return result;
        }
        received += count;
    }
    return TaskResult::Done;
}

TaskResult ReceiveUntilClosed(SOCKET socket, std::span<uint8_t> buffer, size_t& received, TaskContext& task,
                              DWORD limitMs) {
    return ReceiveFill(socket, buffer, received, task, limitMs) == TaskResult::Cancelled ? TaskResult::Cancelled
                                                                                         : TaskResult::Done;
}

TaskResult ReadSocketLine(SOCKET socket, ByteString& line, TaskContext& task, DWORD limitMs) {
    line.clear();
    std::array<char, PeekBytes> chunk{};
    bool anything = false;
    for (;;) {
        size_t length = 0;
        LineError error = LineError::None;
        if (const TaskResult result = PeekLine(socket, chunk, length, task, limitMs, error);
            result != TaskResult::Done) {
            return result == TaskResult::Cancelled || !anything ? result : TaskResult::Done;
        }
        anything = true;
        const bool ended = chunk[length - 1] == '\n';
        size_t kept = length - (ended ? 1 : 0);
        if (ended && kept > 0 && chunk[kept - 1] == '\r') {
            --kept;
        }
        line.append(chunk.data(), std::min(kept, MaxLineBytes - std::min(MaxLineBytes, line.size())));
        if (ended) {
            return TaskResult::Done;
        }
    }
}

TaskResult ReadSocketLine(SOCKET socket, ByteString& line, TaskContext& task, const Deadline& deadline, size_t maxBytes,
                          LineError& error) {
    line.clear();
    error = LineError::None;
    std::array<char, PeekBytes> chunk{};
    for (;;) {
        size_t length = 0;
        if (deadline.Passed()) {
            error = LineError::TimedOut;
            return TaskResult::Failed;
        }
        if (const TaskResult result = PeekLine(socket, chunk, length, task, deadline.LeftMs(), error);
            result != TaskResult::Done) {
            if (result == TaskResult::Cancelled) {
                error = LineError::None;
            }
            return result;
        }
        const bool ended = chunk[length - 1] == '\n';
        size_t kept = length - (ended ? 1 : 0);
        if (ended && kept > 0 && chunk[kept - 1] == '\r') {
            --kept;
        }
        line.append(chunk.data(), kept);
        // A CR that may yet be followed by its LF does not count.
        if (line.size() > maxBytes + (!ended && line.ends_with('\r') ? 1 : 0)) {
            error = LineError::TooLong;
            return TaskResult::Failed;
        }
        if (ended) {
            return TaskResult::Done;
        }
    }
}

MailHost ResolveMailHost(std::wstring_view hostOrDomain) {
    HostAndPort<wchar_t> split = SplitHostPort(hostOrDomain, 0);
    if (split.port == 0) {
        const DynamicLibrary dns = DynamicLibrary::System(L"dnsapi.dll");
        const auto query = dns.Find<decltype(DnsQuery_W)>("DnsQuery_W");
        const auto release = dns.Find<decltype(DnsFree)>("DnsFree");
        DNS_RECORDW* records = nullptr;
        if (query && release &&
            query(split.host.c_str(), DNS_TYPE_MX, DNS_QUERY_STANDARD, nullptr, &records, nullptr) == 0) {
            for (const DNS_RECORDW* record = records; record; record = record->pNext) {
                if (record->wType == DNS_TYPE_MX && record->Data.MX.pNameExchange) {
                    split.host = record->Data.MX.pNameExchange;
                    break;
                }
            }
            release(records, DnsFreeRecordList);
        }
        split.port = MailPort;
    }
    const uint32_t address = ResolveFirstAddress(split.host);
    return {std::move(split.host), split.port, address};
}

std::optional<WideString> MailDomainOfAddress(std::wstring_view address) {
    const size_t at = address.rfind(L'@');
    if (at == address.npos || at + 1 == address.size()) {
        return std::nullopt;
    }
    return WideString(address.substr(at + 1, MaxShortTextLength));
}

uint32_t GetLocalHostAddress() {
    StartWinsock();
    std::array<char, 256> name{};
    if (gethostname(name.data(), static_cast<int>(name.size())) != 0) {
        return 0;
    }
    const std::vector<uint32_t> addresses = ResolveAddresses(name.data());
    return addresses.empty() ? 0 : addresses.front();
}

WideString GetLocalHostName() {
    StartWinsock();
    std::array<char, 256> name{};
    if (gethostname(name.data(), static_cast<int>(name.size())) == 0) {
        const std::vector<uint32_t> addresses = ResolveAddresses(name.data());
        std::array<char, NI_MAXHOST> found{};
        if (!addresses.empty()) {
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = addresses.front();
            if (getnameinfo(reinterpret_cast<const sockaddr*>(&address), sizeof address, found.data(),
                            static_cast<DWORD>(found.size()), nullptr, 0, NI_NAMEREQD) == 0) {
                return AnsiToWide(std::string_view(found.data()).substr(0, MaxShortTextLength));
            }
        }
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_flags = AI_CANONNAME;
        addrinfo* canonical = nullptr;
        if (getaddrinfo(name.data(), nullptr, &hints, &canonical) == 0) {
            WideString official = canonical->ai_canonname ? AnsiToWide(canonical->ai_canonname) : WideString();
            freeaddrinfo(canonical);
            if (!official.empty()) {
                return official.substr(0, MaxShortTextLength);
            }
        }
    }
    return L"127.0.0.1";
}

std::array<uint8_t, 6> GetAdapterHardwareAddress() {
    std::array<uint8_t, 6> hardware{};
    const DynamicLibrary helper = DynamicLibrary::System(L"iphlpapi.dll");
    const auto list = helper.Find<decltype(GetAdaptersAddresses)>("GetAdaptersAddresses");
    ULONG size = 0;
    if (!list || list(AF_INET, 0, nullptr, nullptr, &size) != ERROR_BUFFER_OVERFLOW || size == 0) {
        return hardware;
    }
    std::vector<uint8_t> storage(size);
    auto* adapters = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(storage.data());
    if (list(AF_INET, 0, nullptr, adapters, &size) == ERROR_SUCCESS) {
        std::copy_n(adapters->PhysicalAddress, std::min<size_t>(adapters->PhysicalAddressLength, hardware.size()),
                    hardware.begin());
    }
    return hardware;
}

}  // namespace vesk
