#include "vesk/net/ftp_client.h"

#include <array>

#include "vesk/core/format.h"
#include "vesk/core/path.h"
#include "vesk/core/unique_handle.h"
#include "vesk/net/url.h"

namespace vesk {
namespace {

constexpr uint16_t ControlPort = 21;
constexpr DWORD ControlConnectLimitMs = 60'000;
constexpr DWORD DataConnectLimitMs = 20'000;
constexpr DWORD ReplyLimitMs = 60'000;
constexpr DWORD KeepAliveReplyLimitMs = 5'000;
constexpr DWORD LateReplyLimitMs = 10'000;
constexpr DWORD AbortReplyLimitMs = 2'000;
constexpr DWORD CommandLimitMs = 20'000;
constexpr DWORD StatusCommandLimitMs = 30'000;
constexpr DWORD BlockLimitMs = 20'000;
constexpr DWORD FileRetryMs = 500;
constexpr size_t BlockBytes = 1024;
constexpr size_t ReplyLineBytes = 259;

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

}  // namespace

TaskResult FtpClient::ReadReply(TaskContext& task, DWORD limitMs, FtpReply& reply) {
    for (;;) {
        ByteString line;
        if (const TaskResult read = control_.ReadLine(line, task, limitMs); read != TaskResult::Done) {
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

void FtpClient::DrainReply() {
    PlainTaskContext uncancelled;
    FtpReply ignored;
    (void)ReadReply(uncancelled, ReplyLimitMs, ignored);
}

TaskResult FtpClient::SendCommand(TaskContext& task, std::string_view command, FtpReply* reply) {
    if (const TaskResult sent = control_.SendText(command, task, StatusCommandLimitMs); sent != TaskResult::Done) {
        return sent;
    }
    FtpReply own;
    FtpReply& answer = reply ? *reply : own;
    if (const TaskResult read = ReadReply(task, ReplyLimitMs, answer); read != TaskResult::Done) {
        if (read == TaskResult::Cancelled) {
            DrainReply();
        }
        return read;
    }
    if (answer.code == 500 && !Has(FtpFeature::Known)) {
        DrainReply();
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
    if (const TaskResult connected = control_.Connect(server, ControlPort, task, ControlConnectLimitMs);
        connected != TaskResult::Done) {
        return connected;
    }
    FtpReply reply;
    if (const TaskResult read = ReadReply(task, ReplyLimitMs, reply); read != TaskResult::Done) {
        return read;
    }
    if (!IsPositive(reply.code)) {
        return TaskResult::Failed;
    }
    if (const TaskResult sent = control_.SendText("USER " + *userText + "\r\n", task, CommandLimitMs);
        sent != TaskResult::Done) {
        return sent;
    }
    if (const TaskResult read = ReadReply(task, ReplyLimitMs, reply); read != TaskResult::Done) {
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
    if (const TaskResult read = ReadReply(task, ReplyLimitMs, reply); read != TaskResult::Done) {
        if (read == TaskResult::Cancelled) {
            DrainReply();
        }
        return read;
    }
    return IsPositive(reply.code) ? TaskResult::Done : TaskResult::Failed;
}

bool FtpClient::ChangeFolder(std::wstring_view folder) {
    const std::optional<ByteString> name = CommandText(folder);
    if (!name) {
        return false;
    }
    PlainTaskContext uncancelled;
    return SendCommand(uncancelled, "CWD " + *name + "\r\n") == TaskResult::Done;
}

TaskResult FtpClient::EnterPassive(TaskContext& task, ByteString& address) {
    if (const TaskResult sent = control_.SendText("PASV\r\n", task, CommandLimitMs); sent != TaskResult::Done) {
        if (sent == TaskResult::Cancelled) {
            DrainReply();
        }
        return sent;
    }
    FtpReply reply;
    if (const TaskResult read = ReadReply(task, ReplyLimitMs, reply); read != TaskResult::Done) {
        if (read == TaskResult::Cancelled) {
            DrainReply();
        }
        return read;
    }
    // The server's address is used as it is given: that is how plain FTP works through address translation.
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
    return data.ConnectUtf8(address, 0, task, DataConnectLimitMs);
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
        if (const TaskResult read = ReadReply(task, ReplyLimitMs, reply); read != TaskResult::Done) {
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
    PlainTaskContext uncancelled;
    (void)control_.SendText("ABOR\r\n", uncancelled, CommandLimitMs);
    FtpReply reply;
    if (const TaskResult read = ReadReply(uncancelled, AbortReplyLimitMs, reply); read != TaskResult::Done) {
        return read;
    }
    if (reply.code == 426 || reply.code == 226) {
        return task.IsCancelled() ? TaskResult::Cancelled : TaskResult::Failed;
    }
    if (reply.code == 425) {
        DrainReply();
    }
    return TaskResult::Failed;
}

// A reply that never comes after a complete transfer is tolerated, as many servers close quietly; a connection
// that the server broke off is not.
TaskResult FtpClient::ReadFinalReply(bool keepAlivePending, FtpReply& reply) {
    PlainTaskContext uncancelled;
    reply.code = 0;
    const auto readOne = [&](DWORD limitMs, FtpReply& answer) {
        const DWORD started = GetTickCount();
        const TaskResult read = ReadReply(uncancelled, limitMs, answer);
        const bool timedOut = GetTickCount() - started + PollStepMs >= limitMs;
        return read == TaskResult::Done ? read : (timedOut ? TaskResult::Cancelled : TaskResult::Failed);
    };
    if (!keepAlivePending) {
        const TaskResult read = readOne(ReplyLimitMs, reply);
        if (read == TaskResult::Cancelled) {
            reply.code = 226;
            return TaskResult::Done;
        }
        return read;
    }
    for (FtpReply answer;;) {
        const TaskResult read = readOne(LateReplyLimitMs, answer);
        if (read == TaskResult::Failed) {
            return read;
        }
        if (read != TaskResult::Done) {
            reply.code = 226;
            return TaskResult::Done;
        }
        // The keep-alive's own answer is passed over; a refusal of the file is not.
        if (answer.code == 226 || answer.code == 426 || answer.code >= 400) {
            reply = answer;
            return TaskResult::Done;
        }
    }
}

TaskResult FtpClient::UploadFile(TaskContext& task, const WideString& localPath, std::wstring_view remoteName) {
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
                const TaskResult read = ReadReply(task, KeepAliveReplyLimitMs, reply);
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
    if (const TaskResult final = ReadFinalReply(keepAlivePending, reply); final != TaskResult::Done) {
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
    for (;;) {
        ByteString line;
        if (const TaskResult read = control_.ReadLine(line, task, ReplyLimitMs); read != TaskResult::Done) {
            if (read == TaskResult::Cancelled) {
                DrainReply();
            }
            return read;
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
        text.append(reinterpret_cast<const char*>(piece.data()), count);
    }
    data.Close();
    for (std::string_view rest = text; !rest.empty();) {
        const std::string_view line = Trim(NextLine(rest));
        if (!line.empty()) {
            lines.emplace_back(line);
        }
    }
    PlainTaskContext uncancelled;
    if (const TaskResult final = ReadReply(uncancelled, ReplyLimitMs, reply); final != TaskResult::Done) {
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
