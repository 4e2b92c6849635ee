#include "vesk/net/minidump_upload.h"

#include <vector>

#include "vesk/core/file_stream.h"
#include "vesk/core/format.h"
#include "vesk/net/http_client.h"
#include "vesk/net/url.h"

namespace vesk {
namespace {

// The same in every upload: 27 letters and digits.
constexpr std::string_view Boundary = "VarneloMinidumpBoundary2x7Q";
constexpr size_t PathCapacity = 8194;
constexpr size_t Piece = 4096;
constexpr DWORD ConnectLimitMs = 60'000;
constexpr DWORD SendLimitMs = 60'000;
constexpr DWORD StatusLimitMs = 30'000;

}  // namespace

ByteString MinidumpUploadUrl(std::string_view host) {
    // A host that names its port keeps it: a test's collection listens on another.
    if (host.find(':') != std::string_view::npos) {
        return Format("http://%s/minidumpupload", ByteString(host));
    }
    return Format("http://%s:%d/minidumpupload", ByteString(host), static_cast<int>(MinidumpUploadPort));
}

TaskResult UploadMinidump(TaskContext& task, std::string_view url, const WideString& dumpPath,
                          std::wstring_view reportedName) {
    if (task.IsCancelled()) {
        return TaskResult::Cancelled;
    }
    BufferedFile dump;
    if (!dump.Open(dumpPath)) {
        return TaskResult::Failed;
    }
    const UrlParts parts = SplitUrl(url, PathCapacity);
    if (task.IsCancelled()) {
        return TaskResult::Cancelled;
    }
    NetSocket socket;
    if (const TaskResult connected = ConnectWeb(socket, parts.host, false, task, ConnectLimitMs);
        connected != TaskResult::Done) {
        return connected;
    }
    const ByteString partHeader =
        Format("--%s\r\nContent-Disposition: form-data; name=\"file\"; filename=\"%s\"\r\nContent-Type: %s\r\n\r\n",
               ByteString(Boundary), WideToUtf8(reportedName), "application/octet-stream");
    const uint64_t size = dump.Size();
    const uint64_t length = partHeader.size() + size + Boundary.size() + 8;
    const ByteString head = Format(
        "POST %s HTTP/1.0\r\nHost: %s\r\nContent-Type: multipart/form-data; boundary=%s\r\nContent-Length: "
        "%llu\r\n\r\n",
        parts.path, parts.host, ByteString(Boundary), static_cast<unsigned long long>(length));
    for (const ByteString* text : {&head, &partHeader}) {
        if (task.IsCancelled()) {
            return TaskResult::Cancelled;
        }
        if (const TaskResult sent = socket.SendText(*text, task, SendLimitMs); sent != TaskResult::Done) {
            return sent;
        }
    }
    std::vector<uint8_t> piece(Piece);
    for (uint64_t sent = 0; sent < size;) {
        if (task.IsCancelled()) {
            return TaskResult::Cancelled;
        }
        const size_t wanted = static_cast<size_t>(std::min<uint64_t>(size - sent, Piece));
        if (dump.Read(piece.data(), wanted) != wanted) {
            return TaskResult::Failed;
        }
        if (const TaskResult result = socket.Send({piece.data(), wanted}, task, SendLimitMs);
            result != TaskResult::Done) {
            return result;
        }
        sent += wanted;
        task.SetProgress(static_cast<double>(sent) / static_cast<double>(size));
    }
    if (task.IsCancelled()) {
        return TaskResult::Cancelled;
    }
    if (const TaskResult sent = socket.SendText(Format("\r\n--%s--\r\n", ByteString(Boundary)), task, SendLimitMs);
        sent != TaskResult::Done) {
        return sent;
    }
    ByteString status;
    if (const TaskResult read = socket.ReadLine(status, task, StatusLimitMs); read != TaskResult::Done) {
        return read;
    }
    return status.starts_with("HTTP/") && ParseHttpStatus(status) > 0 ? TaskResult::Done : TaskResult::Failed;
}

}  // namespace vesk
