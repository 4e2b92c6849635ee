#include "app/sharing/mail_message.h"

#include <algorithm>

#include "vesk/controls/progress_window.h"
#include "vesk/core/format.h"
#include "vesk/core/product.h"
#include "vesk/core/system_info.h"
#include "vesk/net/mail_program.h"
#include "vesk/net/mail_settings.h"
#include "vesk/net/smtp_client.h"

namespace varnelo {
namespace {

/// Only the mail program's message store takes such a message whole; the simpler routes carry only texts of the ANSI
/// code page.
bool NeedsExtendedMapi(const MailProgramMessage& message) {
    const bool fits = FitsAnsiCodePage(message.subject) &&
                      std::ranges::all_of(message.attachments, [](const auto& path) { return FitsAnsiCodePage(path); });
    return !fits && MailProgramFacts::System().hasExtendedMapi;
}

}  // namespace

MailMessage MailMessage::Init(WideString to, WideString subject, WideString body, const WideString& attachment) {
    ApplyMailDefaultsOnce();
    MailMessage message{std::move(to), std::move(subject), std::move(body), {}, MailSettings::Read().replyTo};
    if (!attachment.empty()) message.attachments.push_back(attachment);
    return message;
}

WideString ProductWebPage() {
    return Hosts().web.empty() ? WideString() : Format(L"https://%s/", Hosts().web);
}

TaskResult SendMailMessage(TaskContext& task, const MailMessage& message) {
    task.SetStatusText(Format(L"Aan: %s", message.to), 0);
    task.SetStatusText(L"Bericht voorbereiden", 1);
    const MailSettings settings = MailSettings::Read();
    if (settings.useMapi) {
        const MailProgramMessage handed{message.to, message.subject, message.body, message.attachments};
        const TaskResult result = SendViaMailProgram(task, handed);
        if (result != TaskResult::Failed) return result;
        if (IsWindows10OrLater() && message.attachments.empty()) {
            OpenMailtoLink(message.to, message.subject, message.body);
            return TaskResult::Done;
        }
        if (NeedsExtendedMapi(handed)) {
            task.ReportError(
                L"Het onderwerp of de naam van de bijlage bevat tekens die uw e-mailprogramma alleen via Extended MAPI "
                L"kan aannemen, en dat is niet gelukt. Gebruik alleen gewone tekens, of kies SMTP in de "
                L"e-mailinstellingen.");
            return TaskResult::Failed;
        }
        task.ReportError(
            L"Kon e-mail niet verzenden met MAPI. Zorg ervoor dat u een e-mailtoepassing die MAPI (bijv. Microsoft "
            L"Outlook) ondersteunt hebt geïnstalleerd en een e-mailaccount hebt geconfigureerd in die toepassing.");
        return TaskResult::Failed;
    }
    SmtpRequest request;
    request.to = message.to;
    request.from = message.replyTo;
    request.subject = message.subject;
    request.body = message.body;
    request.attachments = message.attachments;
    request.tryDirectOnFailure = true;
    if (settings.useSmtpHost) {
        request.host = settings.smtpHost;
        request.userName = settings.smtpUserName;
        request.password = settings.smtpPassword;
        request.tryDirectOnFailure = settings.sendDirect;
        request.useTls = settings.useSsl;
    }
    return SendSmtpMail(task, request);
}

TaskResult RunSendEmailTask(HWND owner, const MailMessage& message) {
    return RunProgressTask(owner, L"E-mail Verzenden",
                           [&](TaskContext& task) { return SendMailMessage(task, message); });
}

}  // namespace varnelo
