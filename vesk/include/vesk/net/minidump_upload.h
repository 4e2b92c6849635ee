#pragma once

#include "vesk/core/strings.h"
#include "vesk/core/task_context.h"

namespace vesk {

/// The maker's crash collection listens on this port of its host.
inline constexpr uint16_t MinidumpUploadPort = 120;

/// "http://HOST:120/minidumpupload"; a host given as "name:port" keeps its port.
ByteString MinidumpUploadUrl(std::string_view host);

/// Posts the dump as the one file of a multipart form, under the name to report. Done once the server's status line
/// has been read, whatever the status; the reply's body is not read.
[[nodiscard]] TaskResult UploadMinidump(TaskContext& task, std::string_view url, const WideString& dumpPath,
                                        std::wstring_view reportedName);

}  // namespace vesk
