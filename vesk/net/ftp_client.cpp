#include "vesk/net/ftp_client.h"

#include <array>

#include "vesk/core/format.h"
#include "vesk/core/path.h"
#include "vesk/core/unique_handle.h"
#include "vesk/net/url.h"

namespace vesk {
namespace {

constexpr uint16_t ControlPort = 21;
constexpr DWORD DataConnectLimitMs = 20'000;
constexpr DWORD KeepAliveReplyLimitMs = 5'000;
constexpr DWORD LateReplyLimitMs = 10'000;
constexpr DWORD AbortReplyLimitMs = 2'000;
constexpr DWORD CommandLimitMs = 20'000;
constexpr DWORD StatusCommandLimitMs = 30'000;
constexpr DWORD BlockLimitMs = 20'000;
constexpr DWORD FileRetryMs = 500;
constexpr size_t BlockBytes = 1024;
constexpr size_t ReplyLineBytes = 259;
// No server's reply line comes near this; a longer one is refused as soon as it gets there.
constexpr size_t MaxReplyLineBytes = 4'096;
// Lines of one reply that CollectReply keeps at most; a feature list or a fact line takes a few dozen.
constexpr size_t MaxReplyLines = 1'000;
// What a listing may bring, for it only has to hold the line of one file.
constexpr size_t MaxListingBytes = 16 << 20;
// After a cancel, how long an answer that keeps the conversation in step may still take.
constexpr DWORD CancelGraceMs = 750;

bool IsPositive(int code) {
    return code >= 200 && code <= 399;
}

/// A text fit for one command line: no control character may end the line early.
std::optional<ByteString> CommandText(std::wstring_view text) {
    if (std::ranges::any_of(text, [](wchar_t unit) { return unit < L' ' || unit == 0x7F; })) {
        return std::nullopt;
    }
    ByteString utf8 = WideToUtf8(text);
    utf8.resize(std::min(utf8.size(), MaxShortTextLength));
    return utf8;
}

UniqueKernelHandle OpenShared(const WideString& path) {
    for (const DWORD began = GetTickCount();;) {
        UniqueKernelHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file || GetLastError() != ERROR_SHARING_VIOLATION || GetTickCount() - began > FileRetryMs) {
            return file;
        }
        Sleep(50);
    }
}

/// Asks the task all along, so that its window keeps handling its messages, but lets a cancel end the wait only a
/// grace after the task first reported it: long enough for the answer that a cancelled command is still owed.
class GraceTaskContext final : public TaskContext {
public:
    explicit GraceTaskContext(TaskContext& task) : task_(task) {}

    bool IsCancelled() override {
        if (!task_.IsCancelled()) {
            return false;
        }
        if (!cancelSeen_) {
            cancelSeen_ = true;
            cancelSeenAt_ = GetTickCount();
        }
        return GetTickCount() - cancelSeenAt_ >= CancelGraceMs;
    }

protected:
    WaitResult Wait(std::span<const HANDLE> handles, DWORD milliseconds) override {
        for (const DWORD started = GetTickCount();;) {
            if (IsCancelled()) {
                return WaitResult::Cancelled;
            }
            const DWORD elapsed = GetTickCount() - started;
            if (milliseconds != INFINITE && elapsed >= milliseconds) {
                return handles.empty() ? WaitResult::Done : WaitResult::TimedOut;
            }
            const DWORD step = milliseconds == INFINITE ? PollStepMs : std::min(PollStepMs, milliseconds - elapsed);
            if (handles.empty()) {
                ::Sleep(step);
                continue;
            }
            const DWORD woken = WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE, step);
            if (woken < WAIT_OBJECT_0 + handles.size()) {
                return WaitResult::Done;
            }
            if (woken != WAIT_TIMEOUT) {
                return WaitResult::TimedOut;
            }
        }
    }

private:
    TaskContext& task_;
    bool cancelSeen_ = false;
    DWORD cancelSeenAt_ = 0;
};

}  // namespace

TaskResult FtpClient::ReadReplyLine(TaskContext& task, DWORD started, DWORD limitMs, ByteString& line) {
    line.clear();
    for (;;) {
        const DWORD elapsed = GetTickCount() - started;
        if (elapsed >= limitMs) {
            return TaskResult::Failed;
        }
        // One byte at a time, so that nothing after the line is taken from the connection.
        uint8_t byte = 0;
        size_t count = 0;
        if (const TaskResult read = control_.Receive({&byte, 1}, count, task, limitMs - elapsed);
            read != TaskResult::Done) {
            // A server that closes after the last line of its reply may leave out the line end.
            return read == TaskResult::Failed && control_.PeerClosed() && !line.empty() ? TaskResult::Done : read;
        }
        if (byte == '\n') {
            while (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            // LF CR ends a line too: its CR starts the next.
            if (!line.empty() && line.front() == '\r') {
                line.erase(0, 1);
            }
            return TaskResult::Done;
        }
        if (line.size() >= MaxReplyLineBytes) {
            return TaskResult::Failed;
        }
        line += static_cast<char>(byte);
    }
}

TaskResult FtpClient::ReadReply(TaskContext& task, DWORD limitMs, FtpReply& reply) {
    // The limit holds for the whole reply, however many lines it has and however slowly they come.
    const DWORD started = GetTickCount();
    for (;;) {
        ByteString line;
        if (const TaskResult read = ReadReplyLine(task, started, limitMs, line); read != TaskResult::Done) {
            return read;
        }
        line.resize(std::min(line.size(), ReplyLineBytes));
        if (line.empty() || line.front() == ' ' || (line.size() >= 4 && line[3] == '-')) {
            continue;
        }
        reply.code = static_cast<int>(ParseDecimal(line.substr(0, 3)).value_or(0));
        reply.text = line.size() > 4 ? line.substr(4) : ByteString();
        return TaskResult::Done;
    }
}

void FtpClient::DrainReply(TaskContext& task) {
    GraceTaskContext patient(task);
    FtpReply ignored;
    (void)ReadReply(patient, replyLimitMs_, ignored);
}

TaskResult FtpClient::SendCommand(TaskContext& task, std::string_view command, FtpReply* reply) {
    if (const TaskResult sent = control_.SendText(command, task, StatusCommandLimitMs); sent != TaskResult::Done) {
        return sent;
    }
    FtpReply own;
    FtpReply& answer = reply ? *reply : own;
    if (const TaskResult read = ReadReply(task, replyLimitMs_, answer); read != TaskResult::Done) {
        if (read == TaskResult::Cancelled) {
            DrainReply(task);
        }
        return read;
    }
    if (answer.code == 500 && !Has(FtpFeature::Known)) {
        DrainReply(task);
    }
    const bool accepted = IsPositive(answer.code) || answer.code == 125 || answer.code == 150;
    return accepted ? TaskResult::Done : TaskResult::Failed;
}

TaskResult FtpClient::Login(TaskContext& task, std::wstring_view server, std::wstring_view user,
                            std::wstring_view password) {
    const std::optional<ByteString> userText = CommandText(user);
    const std::optional<ByteString> passwordText = CommandText(password);
    if (!userText || !passwordText) {
        return TaskResult::Failed;
    }
    if (control_.IsConnected()) {
        control_.Disconnect();
    }
    control_.FtpFeatures() = 0;
    peer_ = 0;
    // One address at a time, each for up to a minute, so that the one that answered is known: the data connections
    // go there too.
    const AddressList addresses = ResolveHostPort(server, ControlPort);
    TaskResult connected = TaskResult::Failed;
    for (const uint32_t address : addresses.addresses) {
        connected = control_.ConnectToAddresses(server, {addresses.port, {address}}, task);
        if (connected == TaskResult::Done) {
            peer_ = address;
        }
        if (connected != TaskResult::Failed) {
            break;
        }
    }
    if (connected != TaskResult::Done) {
        return connected;
    }
    FtpReply reply;
    if (const TaskResult read = ReadReply(task, replyLimitMs_, reply); read != TaskResult::Done) {
        return read;
    }
    if (!IsPositive(reply.code)) {
        return TaskResult::Failed;
    }
    if (const TaskResult sent = control_.SendText("USER " + *userText + "\r\n", task, CommandLimitMs);
        sent != TaskResult::Done) {
        return sent;
    }
    if (const TaskResult read = ReadReply(task, replyLimitMs_, reply); read != TaskResult::Done) {
        return read;
    }
    if (reply.code == 230) {
        return TaskResult::Done;
    }
    if (reply.code == 530) {
        return TaskResult::Failed;
    }
    // The password goes out in this one command only, and is never shown or kept.
    const ByteString command = "PASS " + *passwordText + "\r\n";
    const DWORD limit = static_cast<DWORD>(command.size()) + 15'000;
    if (const TaskResult sent = control_.SendText(command, task, limit); sent != TaskResult::Done) {
        return sent;
    }
    if (const TaskResult read = ReadReply(task, replyLimitMs_, reply); read != TaskResult::Done) {
        if (read == TaskResult::Cancelled) {
            DrainReply(task);
        }
        return read;
    }
    return IsPositive(reply.code) ? TaskResult::Done : TaskResult::Failed;
}

TaskResult FtpClient::ChangeFolder(TaskContext& task, std::wstring_view folder) {
    const std::optional<ByteString> name = CommandText(folder);
    if (!name) {
        return TaskResult::Failed;
    }
    return SendCommand(task, "CWD " + *name + "\r\n");
}

TaskResult FtpClient::EnterPassive(TaskContext& task, ByteString& address) {
    if (const TaskResult sent = control_.SendText("PASV\r\n", task, CommandLimitMs); sent != TaskResult::Done) {
        if (sent == TaskResult::Cancelled) {
            DrainReply(task);
        }
        return sent;
    }
    FtpReply reply;
    if (const TaskResult read = ReadReply(task, replyLimitMs_, reply); read != TaskResult::Done) {
        if (read == TaskResult::Cancelled) {
            DrainReply(task);
        }
        return read;
    }
    const std::optional<ByteString> parsed = reply.code == 227 ? ParsePassiveAddress(reply.text) : std::nullopt;
    if (!parsed) {
        return TaskResult::Failed;
    }
    address = *parsed;
    return TaskResult::Done;
}

TaskResult FtpClient::OpenDataConnection(TaskContext& task, NetSocket& data) {
    ByteString address;
    if (const TaskResult passive = EnterPassive(task, address); passive != TaskResult::Done) {
        return passive;
    }
    // Only the port is taken from the reply. The data goes to the server that this conversation is with, never to an
    // address that the reply names: that may be any machine, and behind address translation it is one that cannot
    // be reached anyway.
    const uint16_t port = SplitHostPort(std::string_view(address), 0).port;
    if (peer_ == 0 || port == 0) {
        return TaskResult::Failed;
    }
    in_addr peer{};
    peer.s_addr = peer_;
    return data.ConnectUtf8(Format("%s:%d", inet_ntoa(peer), static_cast<int>(port)), 0, task, DataConnectLimitMs);
}

TaskResult FtpClient::StartStore(TaskContext& task, NetSocket& data, const ByteString& name) {
    for (int attempt = 0;; ++attempt) {
        if (const TaskResult connected = OpenDataConnection(task, data); connected != TaskResult::Done) {
            return connected;
        }
        if (const TaskResult sent = control_.SendText("STOR " + name + "\r\n", task, CommandLimitMs);
            sent != TaskResult::Done) {
            return sent;
        }
        FtpReply reply;
        if (const TaskResult read = ReadReply(task, replyLimitMs_, reply); read != TaskResult::Done) {
            return read;
        }
        if (reply.code >= 100 && reply.code <= 199) {
            return TaskResult::Done;
        }
        if (reply.code != 550 || attempt > 0) {
            return TaskResult::Failed;
        }
        data.Disconnect();
    }
}

TaskResult FtpClient::Abort(TaskContext& task) {
    GraceTaskContext patient(task);
    (void)control_.SendText("ABOR\r\n", patient, CommandLimitMs);
    FtpReply reply;
    if (const TaskResult read = ReadReply(patient, std::min(AbortReplyLimitMs, replyLimitMs_), reply);
        read != TaskResult::Done) {
        return read;
    }
    if (reply.code == 426 || reply.code == 226) {
        return task.IsCancelled() ? TaskResult::Cancelled : TaskResult::Failed;
    }
    if (reply.code == 425) {
        DrainReply(task);
    }
    return TaskResult::Failed;
}

// Only the server's final reply tells that it has the file: a data connection that closed cleanly says nothing of
// what the server did with it, so a reply that does not come leaves the upload unconfirmed.
TaskResult FtpClient::ReadFinalReply(TaskContext& task, bool keepAlivePending, FtpReply& reply) {
    if (!keepAlivePending) {
        return ReadReply(task, replyLimitMs_, reply);
    }
    // The keep-alive's own answer may come first, and is passed over; a refusal of the file is not.
    for (const DWORD started = GetTickCount();;) {
        const DWORD elapsed = GetTickCount() - started;
        if (elapsed >= replyLimitMs_) {
            return TaskResult::Failed;
        }
        const DWORD limit = std::min(LateReplyLimitMs, replyLimitMs_ - elapsed);
        if (const TaskResult read = ReadReply(task, limit, reply); read != TaskResult::Done) {
            return read;
        }
        if (reply.code == 226 || reply.code == 426 || reply.code >= 400) {
            return TaskResult::Done;
        }
    }
}

TaskResult FtpClient::UploadFile(TaskContext& task, const WideString& localPath, std::wstring_view remoteName) {
    unconfirmed_ = false;
    task.SetStatusText(L"Bestand uploaden...", 0);
    task.SetStatusText(GetFileNamePart(localPath), 1);
    const std::optional<ByteString> name = CommandText(remoteName);
    const UniqueKernelHandle file = OpenShared(localPath);
    LARGE_INTEGER size{};
    if (!name || !file || !GetFileSizeEx(file.get(), &size)) {
        return TaskResult::Failed;
    }
    if (const TaskResult typed = SendCommand(task, "TYPE I\r\n"); typed != TaskResult::Done) {
        return typed;
    }
    NetSocket data;
    if (const TaskResult started = StartStore(task, data, *name); started != TaskResult::Done) {
        return started;
    }

    task.SetProgress(0);
    const uint64_t total = static_cast<uint64_t>(size.QuadPart);
    const uint64_t blockCount = (total + BlockBytes - 1) / BlockBytes;
    DWORD keptAlive = GetTickCount();
    bool keepAlivePending = false;
    double progress = 0;
    uint64_t blocksSent = 0;
    uint64_t blocksAtStep = 0;
    std::array<uint8_t, BlockBytes> block{};
    TaskResult transfer = TaskResult::Done;
    for (uint64_t sent = 0; sent < total;) {
        if (GetTickCount() - keptAlive >= keepAliveIntervalMs_) {
            if (const TaskResult noop = control_.SendText("NOOP\r\n", task, CommandLimitMs);
                noop == TaskResult::Cancelled) {
                transfer = Abort(task);
                break;
            } else if (noop == TaskResult::Done) {
                FtpReply reply;
                const TaskResult read = ReadReply(task, std::min(KeepAliveReplyLimitMs, replyLimitMs_), reply);
                if (read == TaskResult::Cancelled) {
                    transfer = Abort(task);
                    break;
                }
                keepAlivePending = keepAlivePending || read != TaskResult::Done;
                if (read == TaskResult::Done && reply.code == 451) {
                    transfer = TaskResult::Failed;
                    break;
                }
            }
            keptAlive = GetTickCount();
        }
        DWORD read = 0;
        // A read that fails or ends early is no end of the file: the server must not keep a part as the whole.
        if (!ReadFile(file.get(), block.data(), static_cast<DWORD>(block.size()), &read, nullptr) || read == 0) {
            (void)Abort(task);
            transfer = TaskResult::Failed;
            break;
        }
        const TaskResult put = data.Send({block.data(), read}, task, BlockLimitMs);
        if (put == TaskResult::Cancelled || (put == TaskResult::Done && task.IsCancelled())) {
            transfer = Abort(task);
            break;
        }
        if (put != TaskResult::Done) {
            transfer = TaskResult::Failed;
            break;
        }
        sent += read;
        ++blocksSent;
        bool update = false;
        if (blockCount < 100) {
            progress += static_cast<double>(BlockBytes) / static_cast<double>(total);
            update = true;
        } else if (blocksSent - blocksAtStep > blockCount / 100) {
            progress += 0.01;
            blocksAtStep = blocksSent;
            update = true;
        }
        if (update || blocksSent == 1) {
            const double shown = std::min(progress, 1.0);
            task.SetStatusText(Format(L"%s: %2.0f%%", remoteName, shown * 100), 1);
            task.SetProgress(shown);
        }
    }
    data.Close();
    if (transfer != TaskResult::Done) {
        return transfer;
    }

    FtpReply reply;
    if (const TaskResult final = ReadFinalReply(task, keepAlivePending, reply); final != TaskResult::Done) {
        unconfirmed_ = final == TaskResult::Failed;
        return final;
    }
    if (reply.code == 426) {
        uint64_t remoteSize = 0;
        if (const TaskResult measured = GetRemoteSize(task, remoteName, remoteSize); measured != TaskResult::Done) {
            return measured;
        }
        if (remoteSize != total) {
            return TaskResult::Failed;
        }
    } else if (!IsPositive(reply.code)) {
        return TaskResult::Failed;
    }
    QueryFeatures(task);
    if (Has(FtpFeature::Mfmt)) {
        SetRemoteTime(task, localPath, *name);
    }
    return TaskResult::Done;
}

void FtpClient::SetRemoteTime(TaskContext& task, const WideString& localPath, const ByteString& name) {
    WIN32_FILE_ATTRIBUTE_DATA attributes{};
    SYSTEMTIME utc{};
    if (!GetFileAttributesExW(localPath.c_str(), GetFileExInfoStandard, &attributes) ||
        !FileTimeToSystemTime(&attributes.ftLastWriteTime, &utc)) {
        return;
    }
    ByteString command = Format("MFMT %04d%02d%02d%02d%02d%02d %s", utc.wYear, utc.wMonth, utc.wDay, utc.wHour,
                                utc.wMinute, utc.wSecond, name);
    command.resize(std::min<size_t>(command.size(), 284));
    (void)SendCommand(task, command + "\r\n");
}

void FtpClient::QueryFeatures(TaskContext& task) {
    uint32_t& features = control_.FtpFeatures();
    if (features & static_cast<uint32_t>(FtpFeature::Known)) {
        return;
    }
    std::vector<ByteString> lines;
    if (CollectReply(task, "FEAT\r\n", lines) != TaskResult::Done) {
        features |= static_cast<uint32_t>(FtpFeature::Size);
        return;
    }
    features |= static_cast<uint32_t>(FtpFeature::Known);
    const auto set = [&features](FtpFeature feature) { features |= static_cast<uint32_t>(feature); };
    for (const ByteString& line : lines) {
        const std::string_view text = line;
        if (text.find("SIZE") != text.npos) {
            set(FtpFeature::Size);
        }
        if (text.find("MDTM") != text.npos) {
            set(FtpFeature::Mdtm);
        }
        if (text.find("MFMT") != text.npos) {
            set(FtpFeature::Mfmt);
        }
        if (text.find("MLSD") != text.npos) {
            set(FtpFeature::Mlsd);
        }
        if (text.find("UTF8") != text.npos) {
            set(FtpFeature::Utf8);
        }
        if (text.find("MLST") != text.npos) {
            const WideString facts = Utf8ToWide(text);
            if (ContainsNoCase(facts, L"modify*")) {
                set(FtpFeature::MlstModify);
            }
            if (ContainsNoCase(facts, L"size*")) {
                set(FtpFeature::MlstSize);
            }
            if (ContainsNoCase(facts, L"type*")) {
                set(FtpFeature::MlstType);
            }
        }
    }
}

TaskResult FtpClient::CollectReply(TaskContext& task, std::string_view command, std::vector<ByteString>& lines) {
    lines.clear();
    if (const TaskResult sent = control_.SendText(command, task, CommandLimitMs); sent != TaskResult::Done) {
        return sent;
    }
    ByteString code;
    for (const DWORD started = GetTickCount();;) {
        ByteString line;
        if (const TaskResult read = ReadReplyLine(task, started, replyLimitMs_, line); read != TaskResult::Done) {
            if (read == TaskResult::Cancelled) {
                DrainReply(task);
            }
            return read;
        }
        if (lines.size() == MaxReplyLines) {
            return TaskResult::Failed;
        }
        line.resize(TrimEnd(std::string_view(line)).size());
        lines.push_back(line);
        if (lines.size() == 1) {
            code = line.substr(0, 3);
        }
        if (line.size() >= 4 && line.starts_with(code) && line[3] == ' ') {
            break;
        }
        if (lines.size() == 1 && line.size() == 3) {
            break;
        }
    }
    const int number = static_cast<int>(ParseDecimal(code).value_or(0));
    return IsPositive(number) ? TaskResult::Done : TaskResult::Failed;
}

TaskResult FtpClient::ListToLines(TaskContext& task, std::string_view command, std::vector<ByteString>& lines) {
    lines.clear();
    if (Has(FtpFeature::Utf8)) {
        (void)SendCommand(task, "OPTS UTF8 ON\r\n");
    }
    if (const TaskResult typed = SendCommand(task, "TYPE A\r\n"); typed != TaskResult::Done) {
        return typed;
    }
    NetSocket data;
    TaskResult connected = OpenDataConnection(task, data);
    if (connected == TaskResult::Failed) {
        connected = OpenDataConnection(task, data);
    }
    if (connected != TaskResult::Done) {
        return connected;
    }
    FtpReply reply;
    if (const TaskResult asked = SendCommand(task, command, &reply); asked != TaskResult::Done) {
        return asked;
    }
    if (reply.code < 100 || reply.code > 199) {
        return TaskResult::Failed;
    }
    ByteString text;
    std::array<uint8_t, 4096> piece{};
    for (;;) {
        size_t count = 0;
        const TaskResult read = data.Receive(piece, count, task, DataConnectLimitMs);
        if (read == TaskResult::Cancelled) {
            return read;
        }
        if (read != TaskResult::Done) {
            break;
        }
        if (text.size() + count > MaxListingBytes) {
            return TaskResult::Failed;
        }
        text.append(reinterpret_cast<const char*>(piece.data()), count);
    }
    data.Close();
    for (std::string_view rest = text; !rest.empty();) {
        const std::string_view line = Trim(NextLine(rest));
        if (!line.empty()) {
            lines.emplace_back(line);
        }
    }
    if (const TaskResult final = ReadReply(task, replyLimitMs_, reply); final != TaskResult::Done) {
        return final;
    }
    return IsPositive(reply.code) ? TaskResult::Done : TaskResult::Failed;
}

TaskResult FtpClient::GetRemoteSize(TaskContext& task, std::wstring_view remoteName, uint64_t& size) {
    if (task.IsCancelled()) {
        return TaskResult::Cancelled;
    }
    const std::optional<ByteString> name = CommandText(remoteName);
    if (!name) {
        return TaskResult::Failed;
    }
    QueryFeatures(task);
    std::optional<uint64_t> found;
    if (Has(FtpFeature::MlstSize)) {
        std::vector<ByteString> lines;
        const TaskResult listed = CollectReply(task, "MLST " + *name + "\r\n", lines);
        if (listed == TaskResult::Cancelled) {
            return listed;
        }
        if (listed != TaskResult::Done &&
            std::ranges::any_of(lines, [](const ByteString& line) { return line.starts_with("550 "); })) {
            size = 0;
            return TaskResult::Done;
        }
        for (const ByteString& line : lines) {
            const WideString lower = ToLower(Utf8ToWide(line));
            size_t at = lower.find(L"size=");
            at = at == lower.npos ? lower.find(L"sizd=") : at;
            if (at != lower.npos) {
                found = ParseDecimal(WideToUtf8(std::wstring_view(lower).substr(at + 5)));
                break;
            }
        }
    }
    if (!found && Has(FtpFeature::Size)) {
        FtpReply reply;
        if (SendCommand(task, "TYPE I\r\n", &reply) == TaskResult::Done && reply.code == 200 &&
            SendCommand(task, "SIZE " + *name + "\r\n", &reply) == TaskResult::Done && reply.code == 213) {
            found = ParseDecimal(reply.text);
        }
    }
    if (!found && Has(FtpFeature::Mlsd)) {
        // A machine listing of the folder: "type=file;size=2048;modify=...; name".
        const size_t slash = name->find_last_of('/');
        const std::string_view folder =
            slash == ByteString::npos ? std::string_view() : std::string_view(*name).substr(0, slash);
        const std::string_view fileName = std::string_view(*name).substr(slash == ByteString::npos ? 0 : slash + 1);
        std::vector<ByteString> lines;
        const ByteString command = folder.empty() ? ByteString("MLSD\r\n") : "MLSD " + ByteString(folder) + "\r\n";
        if (const TaskResult listed = ListToLines(task, command, lines); listed == TaskResult::Cancelled) {
            return listed;
        }
        for (const ByteString& line : lines) {
            const size_t facts = line.find(' ');
            if (facts == ByteString::npos || !EqualsNoCase(std::string_view(line).substr(facts + 1), fileName)) {
                continue;
            }
            const ByteString lower = WideToUtf8(ToLower(Utf8ToWide(std::string_view(line).substr(0, facts))));
            if (const size_t at = lower.find("size="); at != ByteString::npos) {
                found = ParseDecimal(std::string_view(lower).substr(at + 5));
            }
            break;
        }
    }
    if (!found) {
        std::vector<ByteString> lines;
        if (const TaskResult listed = ListToLines(task, "LIST " + *name + "\r\n", lines);
            listed == TaskResult::Cancelled) {
            return listed;
        }
        for (const ByteString& line : lines) {
            const std::optional<FtpListEntry> entry = ParseFtpListLine(line);
            if (entry && EqualsNoCase(std::string_view(entry->name), std::string_view(*name))) {
                found = entry->size;
                break;
            }
        }
    }
    if (!found) {
        return TaskResult::Failed;
    }
    size = *found;
    return TaskResult::Done;
}

std::optional<ByteString> ParsePassiveAddress(std::string_view text) {
    size_t at = text.find('(');
    std::array<unsigned, 6> numbers{};
    for (size_t i = 0; i < numbers.size(); ++i) {
        if (at == text.npos) {
            return std::nullopt;
        }
        const std::optional<uint64_t> number = ParseDecimal(text.substr(at + 1));
        if (!number || *number > 255) {
            return std::nullopt;
        }
        numbers[i] = static_cast<unsigned>(*number);
        at = text.find(',', at + 1);
    }
    return Format("%u.%u.%u.%u:%d", numbers[0], numbers[1], numbers[2], numbers[3],
                  static_cast<int>(numbers[4] * 256 + numbers[5]));
}

}  // namespace vesk
