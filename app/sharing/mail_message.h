#pragma once

#include <windows.h>

#include <vector>

#include "score/model/namespace.h"
#include "vesk/core/strings.h"
#include "vesk/core/task_context.h"

namespace varnelo {

/// The product's full name, as the texts of its messages give it.
inline constexpr wchar_t ProductDescription[] = L"Varnelo Dovevirorazedozerivid";

/// One message as the user composed it, and the address that replies go to.
struct MailMessage {
    WideString to;  // Addresses separated by commas.
    WideString subject;
    WideString body;
    std::vector<WideString> attachments;
    WideString replyTo;

    /// Takes over the mail program's defaults the first time, and the sender from the settings. An empty attachment
    /// path means none.
    static MailMessage Init(WideString to, WideString subject, WideString body, const WideString& attachment);
};

/// The address of the product's web page, which the footers of messages end with; empty when the maker has none.
WideString ProductWebPage();

/// Through the mail program or the program's own SMTP client, as the mail settings say. A failure has been shown.
[[nodiscard]] TaskResult SendMailMessage(TaskContext& task, const MailMessage& message);
/// Sends under the progress window "E-mail Verzenden".
[[nodiscard]] TaskResult RunSendEmailTask(HWND owner, const MailMessage& message);

}  // namespace varnelo
