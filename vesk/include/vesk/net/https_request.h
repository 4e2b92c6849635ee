#pragma once

#include <optional>

#include "vesk/core/strings.h"
#include "vesk/core/task_context.h"

// The requests of the cloud clients: HTTP/1.1 with a method, header lines and a body from memory or a file, and GET
// into a file or memory. They connect directly, one connection per request, and show progress on the task. A status
// outside 200 to 299 fails the request, but its body is still delivered so that callers can read the service's error.

namespace vesk {

struct HttpsBody {
    std::optional<ByteString> text;  // Sent when present; else the file.
    WideString file;
    // A part of the file: from fileOffset, fileLength bytes or to its end.
    uint64_t fileOffset = 0;
    std::optional<uint64_t> fileLength;
    ByteString contentType;  // Sent only with POST and PUT.
};

/// Extra header lines are separated by CR LF and have none after the last. With reply null nothing of the reply but
/// its status is read. A reply may come by length, in chunks, or up to an empty line or the server's close.
[[nodiscard]] TaskResult HttpsRequest(TaskContext& task, std::string_view method, std::string_view url,
                                      std::string_view extraHeaders, const HttpsBody& body, ByteString* reply);

/// GET into the target file, or into reply when it is given. The file is written beside the target and replaces it
/// only when complete. With followRedirect one redirect is followed, but never from TLS to plain HTTP; the header
/// lines are not sent to the new place.
[[nodiscard]] TaskResult HttpsGetToFile(TaskContext& task, std::string_view url, std::string_view query,
                                        std::string_view extraHeaders, const WideString& target, ByteString* reply,
                                        bool followRedirect);

}  // namespace vesk
