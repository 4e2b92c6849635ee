#include "vesk/net/net_socket.h"

#include <wincrypt.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "vesk/core/unique_handle.h"

namespace vesk {
namespace {

constexpr DWORD HandshakeBudgetMs = 60'000;
constexpr DWORD AddressLimitMs = 60'000;
constexpr size_t HandshakeReadBytes = 2048;
constexpr DWORD ContextRequest = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT | ISC_REQ_CONFIDENTIALITY |
                                 ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_EXTENDED_ERROR | ISC_REQ_STREAM;
// TLS 1.2, 1.1, 1.0 and SSL 3 on the client side; the package picks the best that the server speaks.
constexpr DWORD ClientProtocols =
    SP_PROT_TLS1_2_CLIENT | SP_PROT_TLS1_1_CLIENT | SP_PROT_TLS1_0_CLIENT | SP_PROT_SSL3_CLIENT;

/// A token that the security package allocated.
class PackageBuffer {
public:
    explicit PackageBuffer(SecBuffer& buffer) : buffer_(buffer) {}
    PackageBuffer(const PackageBuffer&) = delete;
    PackageBuffer& operator=(const PackageBuffer&) = delete;
    ~PackageBuffer() {
        if (buffer_.pvBuffer) {
            FreeContextBuffer(buffer_.pvBuffer);
        }
    }

    ByteSpan Bytes() const { return {static_cast<const uint8_t*>(buffer_.pvBuffer), buffer_.cbBuffer}; }

private:
    SecBuffer& buffer_;
};

SecBuffer* FindBuffer(std::span<SecBuffer> buffers, ULONG type) {
    const auto found = std::ranges::find(buffers, type, &SecBuffer::BufferType);
    return found == buffers.end() ? nullptr : &*found;
}

using UniqueCertificate = UniqueHandle<PCCERT_CONTEXT, CertFreeCertificateContext>;
using UniqueChain = UniqueHandle<PCCERT_CHAIN_CONTEXT, CertFreeCertificateChain>;
void CloseStore(HCERTSTORE store) {
    CertCloseStore(store, 0);
}
using UniqueStore = UniqueHandle<HCERTSTORE, CloseStore>;

// What the chain may report without failing: no revocation check is asked for, so its outcome is unknown.
constexpr DWORD ToleratedTrustErrors = CERT_TRUST_REVOCATION_STATUS_UNKNOWN | CERT_TRUST_IS_OFFLINE_REVOCATION;

// In this user's trusted roots or in the machine's.
bool IsTrustedRoot(PCCERT_CONTEXT root) {
    return std::ranges::any_of(
        std::array{CERT_SYSTEM_STORE_CURRENT_USER, CERT_SYSTEM_STORE_LOCAL_MACHINE}, [root](DWORD location) {
            const UniqueStore store(
                CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, location | CERT_STORE_READONLY_FLAG, L"Root"));
            return store && UniqueCertificate(CertFindCertificateInStore(store.get(), X509_ASN_ENCODING, 0,
                                                                         CERT_FIND_EXISTING, root, nullptr));
        });
}

// The SSL policy alone lets a chain through that stops at a certificate whose issuer is unknown, when the server
// sent no more than its own certificate. So every element must be sound, and the last one a root that this user
// trusts.
bool ChainEndsInTrustedRoot(const CERT_CHAIN_CONTEXT& chain) {
    if ((chain.TrustStatus.dwErrorStatus & ~ToleratedTrustErrors) != 0 || chain.cChain == 0) {
        return false;
    }
    for (const PCERT_SIMPLE_CHAIN simple : std::span(chain.rgpChain, chain.cChain)) {
        if (simple->cElement == 0 || (simple->TrustStatus.dwErrorStatus & ~ToleratedTrustErrors) != 0) {
            return false;
        }
        for (const PCERT_CHAIN_ELEMENT element : std::span(simple->rgpElement, simple->cElement)) {
            if ((element->TrustStatus.dwErrorStatus & ~ToleratedTrustErrors) != 0) {
                return false;
            }
        }
    }
    const CERT_SIMPLE_CHAIN& last = *chain.rgpChain[chain.cChain - 1];
    const CERT_CHAIN_ELEMENT& root = *last.rgpElement[last.cElement - 1];
    return (root.TrustStatus.dwInfoStatus & CERT_TRUST_IS_SELF_SIGNED) != 0 && IsTrustedRoot(root.pCertContext);
}

}  // namespace

NetSocket::NetSocket() {
    StartWinsock();
}

TaskResult NetSocket::Connect(std::wstring_view hostAndPort, uint16_t defaultPort, TaskContext& task, DWORD limitMs) {
    Disconnect();
    SetHostName(SplitHostPort(hostAndPort, defaultPort).host);
    return ConnectAddressList(socket_, ResolveHostPort(hostAndPort, defaultPort), task, limitMs);
}

TaskResult NetSocket::ConnectUtf8(std::string_view hostAndPort, uint16_t defaultPort, TaskContext& task,
                                  DWORD limitMs) {
    const WideString wide = Utf8ToWide(hostAndPort);
    return Connect(std::wstring_view(wide).substr(0, MaxShortTextLength), defaultPort, task, limitMs);
}

TaskResult NetSocket::ConnectToAddresses(std::wstring_view host, const AddressList& addresses, TaskContext& task) {
    Disconnect();
    SetHostName(SplitHostPort(host, 0).host);
    return ConnectAddressList(socket_, addresses, task, AddressLimitMs);
}

bool NetSocket::AcquireCredentials() {
    if (hasCredentials_) {
        return true;
    }
    SCHANNEL_CRED settings{};
    settings.dwVersion = SCHANNEL_CRED_VERSION;
    settings.grbitEnabledProtocols = ClientProtocols;
    settings.dwFlags = SCH_CRED_NO_DEFAULT_CREDS;
    WideString package = UNISP_NAME_W;
    TimeStamp expiry{};
    hasCredentials_ = AcquireCredentialsHandleW(nullptr, package.data(), SECPKG_CRED_OUTBOUND, nullptr, &settings,
                                                nullptr, nullptr, &credentials_, &expiry) == SEC_E_OK;
    return hasCredentials_;
}

TaskResult NetSocket::StartTls(TaskContext& task) {
    if (!AcquireCredentials()) {
        Disconnect();
        return TaskResult::Failed;
    }
    TaskResult result = Handshake(true, task, HandshakeBudgetMs);
    if (result == TaskResult::Done && (!QueryStreamSizes() || !VerifyServerCertificate())) {
        result = TaskResult::Failed;
    }
    if (result != TaskResult::Done) {
        Disconnect();
    }
    return result;
}

bool NetSocket::StartTls() {
    PlainTaskContext uncancelled;
    return StartTls(uncancelled) == TaskResult::Done;
}

TaskResult NetSocket::Handshake(bool newSession, TaskContext& task, DWORD budgetMs) {
    if (!socket_.IsValid() || !hasCredentials_) {
        return TaskResult::Failed;
    }
    ByteBuffer input;
    bool firstRound = newSession;
    DWORD left = budgetMs;
    // Counts one send or receive against the budget.
    const auto step = [&](auto&& transfer) {
        const DWORD started = GetTickCount();
        const TaskResult result = transfer(left);
        const DWORD elapsed = GetTickCount() - started;
        if (result != TaskResult::Done) {
            return result;
        }
        if (elapsed >= left) {
            return TaskResult::Failed;
        }
        left -= elapsed;
        return TaskResult::Done;
    };
    const auto sendToken = [&](ByteSpan token) {
        return token.empty() ? TaskResult::Done
                             : step([&](DWORD limit) { return SendAll(socket_.Get(), token, task, limit); });
    };
    const auto receiveMore = [&] {
        return step([&](DWORD limit) {
            std::array<uint8_t, HandshakeReadBytes> piece{};
            size_t count = 0;
            const TaskResult result = ReceiveSome(socket_.Get(), piece, count, task, limit);
            input.insert(input.end(), piece.begin(), piece.begin() + static_cast<ptrdiff_t>(count));
            return result;
        });
    };

    for (;;) {
        std::array<SecBuffer, 2> in = {
            {{static_cast<ULONG>(input.size()), SECBUFFER_TOKEN, input.data()}, {0, SECBUFFER_EMPTY, nullptr}}};
        SecBufferDesc inDescription{SECBUFFER_VERSION, static_cast<ULONG>(in.size()), in.data()};
        SecBuffer out{0, SECBUFFER_TOKEN, nullptr};
        SecBufferDesc outDescription{SECBUFFER_VERSION, 1, &out};
        ULONG attributes = 0;
        const SECURITY_STATUS status = InitializeSecurityContextW(
            &credentials_, firstRound ? nullptr : &context_, host_.data(), ContextRequest, 0, 0,
            firstRound ? nullptr : &inDescription, 0, &context_, &outDescription, &attributes, nullptr);
        const PackageBuffer token(out);
        if (firstRound && !FAILED(status)) {
            hasContext_ = true;
        }
        firstRound = false;
        const SecBuffer* extra = in[1].BufferType == SECBUFFER_EXTRA ? &in[1] : nullptr;

        if (status == SEC_E_OK || status == SEC_I_CONTEXT_EXPIRED) {
            if (extra && status == SEC_E_OK) {
                // The start of the application data came with the last handshake message.
                received_.resize(std::max<size_t>(received_.size(), receivedCount_ + extra->cbBuffer));
                std::memcpy(received_.data() + receivedCount_, input.data() + input.size() - extra->cbBuffer,
                            extra->cbBuffer);
                receivedCount_ += extra->cbBuffer;
            }
            const TaskResult sent = sendToken(token.Bytes());
            if (status == SEC_I_CONTEXT_EXPIRED && newSession) {
                DeleteContext();
                return TaskResult::Failed;
            }
            return sent;
        }
        if (status == SEC_I_INCOMPLETE_CREDENTIALS) {
            continue;
        }
        if (status == SEC_I_CONTINUE_NEEDED) {
            if (const TaskResult sent = sendToken(token.Bytes()); sent != TaskResult::Done) {
                return sent;
            }
            if (extra) {
                input.erase(input.begin(), input.end() - extra->cbBuffer);
                continue;
            }
            input.clear();
        } else if (status != SEC_E_INCOMPLETE_MESSAGE) {
            if (FAILED(status)) {
                DeleteContext();
                return TaskResult::Failed;
            }
        }
        if (const TaskResult more = receiveMore(); more != TaskResult::Done) {
            return more;
        }
    }
}

bool NetSocket::QueryStreamSizes() {
    if (QueryContextAttributesW(&context_, SECPKG_ATTR_STREAM_SIZES, &sizes_) != SEC_E_OK) {
        return false;
    }
    const size_t record = size_t{sizes_.cbHeader} + sizes_.cbMaximumMessage + sizes_.cbTrailer;
    received_.resize(std::max(received_.size(), record));
    return true;
}

bool NetSocket::VerifyServerCertificate() const {
    PCCERT_CONTEXT presented = nullptr;
    if (host_.empty() ||
        QueryContextAttributesW(const_cast<CtxtHandle*>(&context_), SECPKG_ATTR_REMOTE_CERT_CONTEXT, &presented) !=
            SEC_E_OK ||
        !presented) {
        return false;
    }
    const UniqueCertificate server(presented);
    std::array<LPSTR, 1> usages = {const_cast<LPSTR>(szOID_PKIX_KP_SERVER_AUTH)};
    CERT_CHAIN_PARA request{};
    request.cbSize = sizeof request;
    request.RequestedUsage.dwType = USAGE_MATCH_TYPE_OR;
    request.RequestedUsage.Usage.cUsageIdentifier = static_cast<DWORD>(usages.size());
    request.RequestedUsage.Usage.rgpszUsageIdentifier = usages.data();
    PCCERT_CHAIN_CONTEXT built = nullptr;
    if (!CertGetCertificateChain(nullptr, server.get(), nullptr, server.get()->hCertStore, &request, 0, nullptr,
                                 &built)) {
        return false;
    }
    const UniqueChain chain(built);
    if (!ChainEndsInTrustedRoot(*chain.get())) {
        return false;
    }
    WideString name = host_;
    HTTPSPolicyCallbackData server_name{};
    server_name.cbStruct = sizeof server_name;
    server_name.dwAuthType = AUTHTYPE_SERVER;
    server_name.pwszServerName = name.data();
    CERT_CHAIN_POLICY_PARA policy{};
    policy.cbSize = sizeof policy;
    policy.pvExtraPolicyPara = &server_name;
    CERT_CHAIN_POLICY_STATUS verdict{};
    verdict.cbSize = sizeof verdict;
    return CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain.get(), &policy, &verdict) &&
           verdict.dwError == 0;
}

TaskResult NetSocket::Send(ByteSpan bytes, TaskContext& task, DWORD limitMs) {
    if (!hasContext_) {
        return SendAll(socket_.Get(), bytes, task, limitMs);
    }
    const size_t record = size_t{sizes_.cbHeader} + sizes_.cbMaximumMessage + sizes_.cbTrailer;
    if (sendBuffer_.size() < record) {
        sendBuffer_.assign(record, 0);
    }
    while (!bytes.empty()) {
        const size_t piece = std::min<size_t>(bytes.size(), sizes_.cbMaximumMessage);
        uint8_t* const start = sendBuffer_.data();
        std::memcpy(start + sizes_.cbHeader, bytes.data(), piece);
        std::array<SecBuffer, 4> parts = {
            {{sizes_.cbHeader, SECBUFFER_STREAM_HEADER, start},
             {static_cast<ULONG>(piece), SECBUFFER_DATA, start + sizes_.cbHeader},
             {sizes_.cbTrailer, SECBUFFER_STREAM_TRAILER, start + sizes_.cbHeader + piece},
             {0, SECBUFFER_EMPTY, nullptr}}};
        SecBufferDesc description{SECBUFFER_VERSION, static_cast<ULONG>(parts.size()), parts.data()};
        if (EncryptMessage(&context_, 0, &description, 0) != SEC_E_OK) {
            return TaskResult::Failed;
        }
        const size_t length = size_t{parts[0].cbBuffer} + parts[1].cbBuffer + parts[2].cbBuffer;
        if (const TaskResult sent = SendAll(socket_.Get(), {start, length}, task, limitMs); sent != TaskResult::Done) {
            return sent;
        }
        bytes = bytes.subspan(piece);
    }
    return TaskResult::Done;
}

TaskResult NetSocket::SendJoined(std::string_view first, std::string_view second, std::string_view third,
                                 TaskContext& task) {
    ByteString joined = ByteString(first) + ByteString(second) + ByteString(third);
    joined.resize(std::min(joined.size(), MaxShortTextLength));
    return SendText(joined, task, DefaultSendLimitMs);
}

size_t NetSocket::TakeLeftover(std::span<uint8_t> buffer) {
    const size_t count = std::min(buffer.size(), leftover_.size() - leftoverOffset_);
    if (count == 0) {
        return 0;
    }
    std::memcpy(buffer.data(), leftover_.data() + leftoverOffset_, count);
    leftoverOffset_ += count;
    if (leftoverOffset_ == leftover_.size()) {
        leftover_.clear();
        leftoverOffset_ = 0;
    }
    return count;
}

TaskResult NetSocket::ReceivePlain(std::span<uint8_t> buffer, size_t& received, TaskContext& task, DWORD limitMs) {
    received = 0;
    if (buffer.empty()) {
        return TaskResult::Done;
    }
    if (const TaskResult waited = WaitReadable(socket_.Get(), task, limitMs); waited != TaskResult::Done) {
        return waited;
    }
    const int count = recv(socket_.Get(), reinterpret_cast<char*>(buffer.data()),
                           static_cast<int>(std::min<size_t>(buffer.size(), INT_MAX)), 0);
    peerClosed_ = count == 0;
    if (count <= 0) {
        return TaskResult::Failed;
    }
    received = static_cast<size_t>(count);
    return TaskResult::Done;
}

TaskResult NetSocket::ReceiveEncrypted(TaskContext& task, DWORD limitMs, bool& failed) {
    if (receivedCount_ == received_.size()) {
        failed = true;  // A record larger than the session allows.
        return TaskResult::Failed;
    }
    size_t count = 0;
    const TaskResult result = ReceivePlain(std::span(received_).subspan(receivedCount_), count, task, limitMs);
    if (result == TaskResult::Cancelled) {
        return result;
    }
    failed = failed || result == TaskResult::Failed;
    receivedCount_ += count;
    return TaskResult::Done;
}

TaskResult NetSocket::Receive(std::span<uint8_t> buffer, size_t& received, TaskContext& task, DWORD limitMs) {
    received = 0;
    peerClosed_ = false;
    if (!hasContext_) {
        return ReceivePlain(buffer, received, task, limitMs);
    }
    received = TakeLeftover(buffer);
    if (received > 0 || buffer.empty()) {
        return TaskResult::Done;
    }
    if (task.IsCancelled()) {
        return TaskResult::Cancelled;
    }
    bool failed = !socket_.IsValid();
    bool read = receivedCount_ == 0;
    const Deadline deadline(limitMs);
    for (bool first = true;; first = false) {
        if (read) {
            failed = failed || (!first && deadline.Passed());
            if (failed ||
                ReceiveEncrypted(task, first ? limitMs : deadline.LeftMs(), failed) == TaskResult::Cancelled) {
                return failed ? TaskResult::Failed : TaskResult::Cancelled;
            }
            if (receivedCount_ == 0) {
                return TaskResult::Failed;
            }
        }
        std::array<SecBuffer, 4> parts = {{{static_cast<ULONG>(receivedCount_), SECBUFFER_DATA, received_.data()},
                                           {0, SECBUFFER_EMPTY, nullptr},
                                           {0, SECBUFFER_EMPTY, nullptr},
                                           {0, SECBUFFER_EMPTY, nullptr}}};
        SecBufferDesc description{SECBUFFER_VERSION, static_cast<ULONG>(parts.size()), parts.data()};
        const SECURITY_STATUS status = DecryptMessage(&context_, &description, 0, nullptr);
        if (status == SEC_E_INCOMPLETE_MESSAGE) {
            if (failed) {
                return TaskResult::Failed;
            }
            read = true;
            continue;
        }
        if (status == SEC_I_CONTEXT_EXPIRED) {
            // The server's close notify: answer it, and end with what was delivered.
            receivedCount_ = 0;
            if (ShutdownTls(task, limitMs) == TaskResult::Cancelled) {
                return TaskResult::Cancelled;
            }
            peerClosed_ = true;
            return TaskResult::Failed;
        }
        if (status != SEC_E_OK) {
            return TaskResult::Failed;  // Renegotiation too: it is not supported.
        }
        if (const SecBuffer* plain = FindBuffer(parts, SECBUFFER_DATA)) {
            const auto* text = static_cast<const uint8_t*>(plain->pvBuffer);
            received = std::min<size_t>(plain->cbBuffer, buffer.size());
            std::copy_n(text, received, buffer.data());
            leftover_.assign(text + received, text + plain->cbBuffer);
            leftoverOffset_ = 0;
        }
        if (const SecBuffer* extra = FindBuffer(parts, SECBUFFER_EXTRA); extra && extra->cbBuffer > 0) {
            // The next record's first bytes, still encrypted, end what was decrypted.
            std::memmove(received_.data(), received_.data() + receivedCount_ - extra->cbBuffer, extra->cbBuffer);
            receivedCount_ = extra->cbBuffer;
        } else {
            receivedCount_ = 0;
        }
        if (received > 0) {
            return TaskResult::Done;
        }
        if (task.IsCancelled()) {
            return TaskResult::Cancelled;
        }
        read = receivedCount_ == 0;
    }
}

TaskResult NetSocket::ReceiveExact(std::span<uint8_t> buffer, size_t& received, TaskContext& task, DWORD limitMs) {
    received = 0;
    while (received < buffer.size()) {
        if (task.IsCancelled()) {
            return TaskResult::Cancelled;
        }
        size_t count = 0;
        if (const TaskResult result = Receive(buffer.subspan(received), count, task, limitMs);
            result != TaskResult::Done) {
            return result;
        }
        received += count;
    }
    return TaskResult::Done;
}

TaskResult NetSocket::ReadLine(ByteString& line, TaskContext& task, DWORD limitMs) {
    if (!hasContext_) {
        return ReadSocketLine(socket_.Get(), line, task, limitMs);
    }
    line.clear();
    bool anything = false;
    bool carriageReturn = false;  // One is waiting for the byte after it.
    for (;;) {
        uint8_t byte = 0;
        size_t count = 0;
        if (const TaskResult result = Receive({&byte, 1}, count, task, limitMs); result != TaskResult::Done) {
            return result == TaskResult::Cancelled || !anything ? result : TaskResult::Done;
        }
        anything = true;
        if (carriageReturn && byte == '\n') {
            return TaskResult::Done;
        }
        if (line.size() + 2 <= MaxLineBytes) {
            if (carriageReturn) {
                line += '\r';
            }
            if (byte != '\r') {
                line += static_cast<char>(byte);
            }
        }
        carriageReturn = byte == '\r';
    }
}

TaskResult NetSocket::ReadLine(ByteString& line, TaskContext& task, const Deadline& deadline, size_t maxBytes,
                               LineError& error) {
    if (!hasContext_) {
        return ReadSocketLine(socket_.Get(), line, task, deadline, maxBytes, error);
    }
    line.clear();
    error = LineError::None;
    bool carriageReturn = false;  // One is waiting for the byte after it.
    for (;;) {
        uint8_t byte = 0;
        size_t count = 0;
        const TaskResult result =
            deadline.Passed() ? TaskResult::Failed : Receive({&byte, 1}, count, task, deadline.LeftMs());
        if (result == TaskResult::Cancelled) {
            return result;
        }
        if (result != TaskResult::Done) {
            error = deadline.Passed() ? LineError::TimedOut : peerClosed_ ? LineError::Closed : LineError::Broken;
            return result;
        }
        if (carriageReturn && byte == '\n') {
            return TaskResult::Done;
        }
        if (carriageReturn) {
            line += '\r';
        }
        if (byte != '\r') {
            line += static_cast<char>(byte);
        }
        if (line.size() > maxBytes) {
            error = LineError::TooLong;
            return TaskResult::Failed;
        }
        carriageReturn = byte == '\r';
    }
}

TaskResult NetSocket::ShutdownTls(TaskContext& task, DWORD limitMs) {
    if (!hasContext_) {
        return TaskResult::Done;
    }
    DWORD shutdown = SCHANNEL_SHUTDOWN;
    SecBuffer token{sizeof shutdown, SECBUFFER_TOKEN, &shutdown};
    SecBufferDesc description{SECBUFFER_VERSION, 1, &token};
    if (ApplyControlToken(&context_, &description) != SEC_E_OK) {
        return TaskResult::Failed;
    }
    const TaskResult result = Handshake(false, task, limitMs);
    DeleteContext();
    return result;
}

void NetSocket::DeleteContext() {
    if (hasContext_) {
        DeleteSecurityContext(&context_);
        hasContext_ = false;
    }
    context_.dwLower = context_.dwUpper = static_cast<ULONG_PTR>(-1);
}

void NetSocket::Disconnect() {
    receivedCount_ = 0;
    leftover_.clear();
    leftoverOffset_ = 0;
    DeleteContext();
    socket_.Reset();
    host_.clear();
}

void NetSocket::FreeTls() {
    Disconnect();
    if (hasCredentials_) {
        FreeCredentialsHandle(&credentials_);
        hasCredentials_ = false;
    }
}

void NetSocket::Close() {
    FreeTls();
    sendBuffer_ = {};
    leftover_ = {};
    received_ = {};
}

}  // namespace vesk
