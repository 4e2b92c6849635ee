#include "vesk/net/https_request.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "vesk/core/file.h"
#include "vesk/core/file_stream.h"
#include "vesk/core/format.h"
#include "vesk/core/memory.h"
#include "vesk/net/http_client.h"
#include "vesk/net/net_socket.h"
#include "vesk/net/url.h"

namespace vesk {
namespace {

constexpr DWORD RequestLimitMs = 40'000;
constexpr DWORD BodyPieceLimitMs = 120'000;
// The server may take long to store an upload before it answers.
constexpr DWORD UploadReplyLimitMs = 1'200'000;
constexpr DWORD ExactBodyLimitMs = 60'000;
constexpr DWORD GetLimitMs = 20'000;
constexpr DWORD FileOpenBudgetMs = 1000;
constexpr size_t UploadPiece = 32'768;
constexpr size_t ChunkPiece = 4096;
constexpr size_t DownloadPiece = 8192;
constexpr uint64_t CountedUploadBytes = 65'536;
constexpr uint64_t UnannouncedLength = 104'857'600;

bool IsSuccess(int status) {
    return status >= 200 && status <= 299;
}

std::string_view ValueAfter(std::string_view line, std::string_view name) {
    return StartsWithNoCase(line, name) ? line.substr(name.size()) : std::string_view();
}

TaskResult Connect(NetSocket& socket, const ServiceUrl& url, TaskContext& task, DWORD limitMs) {
    const ByteString address = Format("%s:%d", url.host, static_cast<int>(url.port));
    if (const TaskResult connected = socket.ConnectUtf8(address, url.port, task, limitMs);
        connected != TaskResult::Done) {
        return connected;
    }
    return url.tls ? socket.StartTls(task) : TaskResult::Done;
}

TaskResult SendBody(NetSocket& socket, const HttpsBody& body, uint64_t length, TaskContext& task) {
    const double step = 0.85 / (static_cast<double>(length) / UploadPiece + 1);
    double progress = 0.1;
    if (body.text) {
        for (ByteSpan rest = AsBytes(*body.text); !rest.empty();) {
            const ByteSpan piece = rest.first(std::min(rest.size(), UploadPiece));
            if (const TaskResult sent = socket.Send(piece, task, BodyPieceLimitMs); sent != TaskResult::Done) {
                return sent;
            }
            rest = rest.subspan(piece.size());
            task.SetProgress(progress += step);
        }
        return TaskResult::Done;
    }
    BufferedFile file;
    if (!file.Open(body.file, FileOpenBudgetMs) || !file.SeekTo(body.fileOffset)) {
        return TaskResult::Failed;
    }
    const uint64_t kilobytes = length / 1024;
    std::vector<uint8_t> piece(UploadPiece);
    for (uint64_t sent = 0; sent < length;) {
        const size_t wanted = static_cast<size_t>(std::min<uint64_t>(length - sent, UploadPiece));
        if (file.Read(piece.data(), wanted) != wanted) {
            return TaskResult::Failed;
        }
        if (const TaskResult result = socket.Send({piece.data(), wanted}, task, BodyPieceLimitMs);
            result != TaskResult::Done) {
            return result;
        }
        sent += wanted;
        task.SetProgress(progress += step);
        task.SetStatusText(length > CountedUploadBytes
                               ? Format(L"Bestand Uploaden... [%llu van %llu KB]", sent / 1024, kilobytes)
                               : WideString(L"Bestand Uploaden..."),
                           1);
    }
    return TaskResult::Done;
}

TaskResult ReadChunked(NetSocket& socket, ByteString& reply, TaskContext& task) {
    for (ByteString line;;) {
        if (const TaskResult read = socket.ReadLine(line, task, RequestLimitMs); read != TaskResult::Done) {
            return read;
        }
        const std::string_view digits = Trim(std::string_view(line));
        uint64_t size = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), size, 16);
        if (error != std::errc() || end == digits.data()) {
            return TaskResult::Failed;
        }
        if (size == 0) {
            do {
                if (const TaskResult read = socket.ReadLine(line, task, RequestLimitMs); read != TaskResult::Done) {
                    return read;
                }
            } while (!line.empty());
            return TaskResult::Done;
        }
        if (size > reply.max_size() - reply.size() || !MayAllocate(reply.size() + size)) {
            return TaskResult::Failed;
        }
        std::array<uint8_t, ChunkPiece> piece{};
        for (uint64_t left = size; left > 0;) {
            const auto wanted = std::span(piece).first(static_cast<size_t>(std::min<uint64_t>(left, piece.size())));
            if (const TaskResult read = socket.ReceiveExact(wanted, task, RequestLimitMs); read != TaskResult::Done) {
                return read;
            }
            reply.append(reinterpret_cast<const char*>(wanted.data()), wanted.size());
            left -= wanted.size();
        }
        std::array<uint8_t, 2> lineEnd{};
        if (const TaskResult read = socket.ReceiveExact(lineEnd, task, RequestLimitMs); read != TaskResult::Done) {
            return read;
        }
    }
}

TaskResult ReadReply(NetSocket& socket, ByteString& reply, TaskContext& task) {
    std::optional<uint64_t> length;
    bool chunked = false;
    for (ByteString line;;) {
        if (const TaskResult read = socket.ReadLine(line, task, RequestLimitMs); read != TaskResult::Done) {
            return read;
        }
        if (line.empty()) {
            break;
        }
        if (const std::string_view value = ValueAfter(line, "Content-Length: "); !value.empty()) {
            length = ParseDecimal(value);
            if (!length) {
                return TaskResult::Failed;
            }
        }
        chunked = chunked || StartsWithNoCase(ValueAfter(line, "Transfer-Encoding: "), "chunked");
    }
    if (chunked) {
        return ReadChunked(socket, reply, task);
    }
    if (length) {
        if (*length >= reply.max_size() || !MayAllocate(*length + 1)) {
            return TaskResult::Failed;
        }
        reply.resize(static_cast<size_t>(*length));
        const TaskResult read =
            socket.ReceiveExact({reinterpret_cast<uint8_t*>(reply.data()), reply.size()}, task, ExactBodyLimitMs);
        if (read != TaskResult::Done) {
            reply.clear();
        }
        return read;
    }
    // Neither a length nor chunks: lines up to an empty one or to the server's close.
    for (ByteString line;;) {
        const TaskResult read = socket.ReadLine(line, task, RequestLimitMs);
        if (read == TaskResult::Failed && socket.PeerClosed()) {
            return TaskResult::Done;
        }
        if (read != TaskResult::Done) {
            reply.clear();
            return read;
        }
        if (line.empty()) {
            return TaskResult::Done;
        }
        reply += line;
    }
}

}  // namespace

TaskResult HttpsRequest(TaskContext& task, std::string_view method, std::string_view url, std::string_view extraHeaders,
                        const HttpsBody& body, ByteString* reply) {
    if (reply) {
        reply->clear();
    }
    task.EndIndeterminate();
    task.SetProgress(0);
    const ServiceUrl parts = ParseServiceUrl(url);
    uint64_t length = 0;
    if (body.text) {
        length = body.text->size();
    } else if (!body.file.empty() && FileExists(body.file)) {
        const uint64_t size = FileSizeByName(body.file);
        if (body.fileOffset > size || body.fileLength.value_or(0) > size - body.fileOffset) {
            return TaskResult::Failed;
        }
        length = body.fileLength.value_or(size - body.fileOffset);
    } else if (!body.file.empty()) {
        return TaskResult::Failed;
    }
    NetSocket socket;
    if (const TaskResult connected = Connect(socket, parts, task, RequestLimitMs); connected != TaskResult::Done) {
        return connected;
    }
    task.SetProgress(0.05);
    const bool typed = (method == "POST" || method == "PUT") && !body.contentType.empty();
    const ByteString head =
        Format("%s %s HTTP/1.1\r\nHost: %s\r\n%s%s%sContent-Length: %llu\r\n\r\n", ByteString(method), parts.path,
               parts.host, ByteString(extraHeaders), extraHeaders.empty() ? "" : "\r\n",
               typed ? Format("Content-Type: %s\r\n", body.contentType) : ByteString(),
               static_cast<unsigned long long>(length));
    if (const TaskResult sent = socket.SendText(head, task, RequestLimitMs); sent != TaskResult::Done) {
        return sent;
    }
    task.SetProgress(0.1);
    if (const TaskResult sent = SendBody(socket, body, length, task); sent != TaskResult::Done) {
        return sent;
    }
    ByteString line;
    if (const TaskResult read = socket.ReadLine(line, task, UploadReplyLimitMs); read != TaskResult::Done) {
        return read;
    }
    const TaskResult pending = IsSuccess(ParseHttpStatus(line)) ? TaskResult::Done : TaskResult::Failed;
    if (!reply) {
        return pending;
    }
    const TaskResult read = ReadReply(socket, *reply, task);
    return read != TaskResult::Done ? read : pending;
}

TaskResult HttpsGetToFile(TaskContext& task, std::string_view url, std::string_view query,
                          std::string_view extraHeaders, const WideString& target, ByteString* reply,
                          bool followRedirect) {
    if (reply) {
        reply->clear();
    }
    task.SetProgress(0);
    const ServiceUrl parts = ParseServiceUrl(url);
    if (task.IsCancelled()) {
        return TaskResult::Cancelled;
    }
    NetSocket socket;
    if (const TaskResult connected = Connect(socket, parts, task, GetLimitMs); connected != TaskResult::Done) {
        return connected;
    }
    task.SetProgress(0.05);
    const ByteString request =
        Format("GET %s%s%s HTTP/1.0\r\nHost: %s\r\n%s%s\r\n", parts.path, query.empty() ? "" : "?", ByteString(query),
               parts.host, ByteString(extraHeaders), extraHeaders.empty() ? "" : "\r\n");
    if (const TaskResult sent = socket.SendText(request, task, GetLimitMs + static_cast<DWORD>(request.size()));
        sent != TaskResult::Done) {
        return sent;
    }
    ByteString line;
    if (const TaskResult read = socket.ReadLine(line, task, GetLimitMs); read != TaskResult::Done) {
        return read;
    }
    task.SetProgress(0.1);
    const int status = ParseHttpStatus(line);

    if (reply || IsSuccess(status)) {
        std::optional<uint64_t> length;
        for (;;) {
            if (const TaskResult read = socket.ReadLine(line, task, GetLimitMs); read != TaskResult::Done) {
                return read;
            }
            if (line.empty()) {
                break;
            }
            if (const std::string_view value = ValueAfter(line, "Content-Length: "); !value.empty()) {
                if (!(length = ParseDecimal(value))) {
                    return TaskResult::Failed;
                }
            }
        }
        task.SetProgress(0.15);
        std::optional<SafeFileWriter> file;
        if (!reply && !file.emplace(target).Ok()) {
            return TaskResult::Failed;
        }
        const double step = 0.8 / (static_cast<double>(length.value_or(UnannouncedLength)) / 8193 + 1);
        double progress = 0.15;
        std::array<uint8_t, DownloadPiece> piece{};
        for (uint64_t left = length.value_or(UINT64_MAX); left > 0;) {
            const auto wanted = std::span(piece).first(static_cast<size_t>(std::min<uint64_t>(left, piece.size())));
            size_t count = 0;
            const TaskResult read = socket.ReceiveExact(wanted, count, task, RequestLimitMs);
            if (file && !file->Write(piece.data(), count)) {
                return TaskResult::Failed;
            }
            if (reply) {
                const auto received = std::span(piece).first(count);
                reply->append(reinterpret_cast<const char*>(received.data()),
                              static_cast<size_t>(std::ranges::find(received, 0) - received.begin()));
            }
            if (read != TaskResult::Done) {
                if (read == TaskResult::Failed && !length && socket.PeerClosed()) {
                    break;
                }
                return read;
            }
            left -= length ? count : 0;
            progress = std::clamp(progress + step, 0.0, 0.95);
            task.SetProgress(progress);
        }
        if (file && !file->Commit()) {
            return TaskResult::Failed;
        }
        return IsSuccess(status) ? TaskResult::Done : TaskResult::Failed;
    }

    if (followRedirect && status >= 300 && status <= 399) {
        std::optional<ByteString> location;
        for (;;) {
            if (socket.ReadLine(line, task, 10'000) != TaskResult::Done || line.empty()) {
                return TaskResult::Failed;
            }
            if (StartsWithNoCase(line, "Location:")) {
                location = ByteString(TrimStart(std::string_view(line).substr(9)));
                break;
            }
        }
        socket.Close();
        ForwardingTaskContext redirected(task, 0.1, 0.9);
        if (StartsWithNoCase(*location, "https:")) {
            return HttpsDownloadFile(*location, redirected, target, followRedirect);
        }
        if (parts.tls) {
            return TaskResult::Failed;  // A redirect may not drop TLS.
        }
        return HttpDownloadFile(*location, redirected, target, followRedirect);
    }
    return TaskResult::Failed;
}

}  // namespace vesk
