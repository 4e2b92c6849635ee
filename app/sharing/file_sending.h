#pragma once

#include <windows.h>

#include <cstdint>

#include "score/model/namespace.h"
#include "vesk/core/strings.h"
#include "vesk/core/task_context.h"

// Sending a saved file as the send dialog's settings say: as the attachment of an e-mail, or by FTP to a server.

namespace varnelo {

namespace send_settings {
inline constexpr wchar_t Email[] = L"SendEmail";
inline constexpr wchar_t Ftp[] = L"SendFTP";
}  // namespace send_settings

enum class SendMethod : int32_t { Email = 0, Ftp = 1 };
enum class SendFormat : int32_t { Score = 2, Pdf = 3 };

struct SendFileRequest {
    WideString path;
    SendMethod method = SendMethod::Email;
    SendFormat format = SendFormat::Score;
};

/// The e-mail takes the recipients, subject and text that the dialog stored; the upload the stored server, login and
/// folder. A failure has been reported through the task.
[[nodiscard]] TaskResult SendScoreByEmailOrFtp(TaskContext& task, const SendFileRequest& request);
/// Sends under the progress window "Bestand Verzenden...".
[[nodiscard]] TaskResult RunSendFileTask(HWND owner, const SendFileRequest& request);

/// The lines that close a message sent from the program: with `downloadHint`, where to get the program that opens
/// the attachment. Answers how many characters were appended.
size_t AppendMailFooter(WideString& body, bool downloadHint);

}  // namespace varnelo
