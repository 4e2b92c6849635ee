#include "app/sharing/file_sending.h"

#include "app/sharing/mail_message.h"
#include "vesk/controls/progress_window.h"
#include "vesk/core/file.h"
#include "vesk/core/file_stream.h"
#include "vesk/core/format.h"
#include "vesk/core/path.h"
#include "vesk/core/product.h"
#include "vesk/core/settings.h"
#include "vesk/net/ftp_client.h"

namespace varnelo {
namespace {

constexpr size_t FooterRuleLength = 41;

/// The message text that the dialog left in a file of its own; empty when that is gone or unreadable.
WideString ReadStoredMessageText() {
    const WideString path = ReadSettingString(send_settings::Email, L"ContentsInFile");
    if (path.empty() || !FileExists(path)) return {};
    const std::optional<ByteBuffer> bytes = ReadWholeFile(path);
    return bytes ? Utf8ToWide(AsText(*bytes)) : WideString();
}

TaskResult SendByEmail(TaskContext& task, const SendFileRequest& request) {
    const SettingsKey stored = SettingsKey::User(send_settings::Email);
    const WideString to = stored.ReadString(L"Address");
    WideString subject = stored.ReadString(L"Subject");
    if (subject.empty()) subject = Format(L"%s Gegenereerde E-mail", ProductDescription);
    WideString body = ReadStoredMessageText();
    AppendMailFooter(body, request.format == SendFormat::Score);
    return SendMailMessage(task, MailMessage::Init(to, subject, std::move(body), request.path));
}

TaskResult UploadByFtp(TaskContext& task, const SendFileRequest& request) {
    NetSocket control;
    FtpClient client(control);
    const SettingsKey stored = SettingsKey::User(send_settings::Ftp);
    const WideString server = stored.ReadString(L"FtpServer");
    if (server.empty()) {
        task.ReportError(L"De FTP-server is niet ingesteld.");
        return TaskResult::Failed;
    }
    const WideString user = stored.ReadString(L"FtpUserName");
    const WideString password = stored.ReadProtected(L"FtpPassword").value_or(WideString());
    task.SetStatusText(L"Verbinding maken met...", 0);
    task.SetStatusText(server, 1);
    if (client.Login(task, server, user, password) != TaskResult::Done) {
        task.ReportError(Format(L"Kan niet inloggen op server \"%s\"", server));
        return TaskResult::Failed;
    }
    if (const WideString folder = stored.ReadString(L"FtpDirectory"); !folder.empty()) {
        task.SetStatusText(L"Map wijzigen", 0);
        task.SetStatusText(folder, 1);
        if (const TaskResult changed = client.ChangeFolder(task, folder); changed != TaskResult::Done) {
            if (changed == TaskResult::Failed) task.ReportError(Format(L"Kan niet wijzigen in FTP-map \"%s\"", folder));
            return changed;
        }
    }
    const WideString name = GetFileNamePart(request.path);
    const TaskResult uploaded = client.UploadFile(task, request.path, name);
    // The whole file went, but nothing says the server kept it: the user should look before counting on it.
    if (uploaded == TaskResult::Failed && client.UploadUnconfirmed())
        task.ReportError(Format(L"De server heeft niet bevestigd dat \"%s\" is ontvangen.", name));
    return uploaded;
}

}  // namespace

TaskResult SendScoreByEmailOrFtp(TaskContext& task, const SendFileRequest& request) {
    return request.method == SendMethod::Ftp ? UploadByFtp(task, request) : SendByEmail(task, request);
}

TaskResult RunSendFileTask(HWND owner, const SendFileRequest& request) {
    return RunProgressTask(owner, L"Bestand Verzenden...",
                           [&](TaskContext& task) { return SendScoreByEmailOrFtp(task, request); });
}

size_t AppendMailFooter(WideString& body, bool downloadHint) {
    const size_t before = body.size();
    const WideString page = ProductWebPage();
    // Without a web page there is nowhere to send the recipient for the program.
    if (downloadHint && !page.empty())
        body += Format(L"\n\nDownload %s om het bestand te openen: %s\n", ProductName, page);
    body += L"\n" + WideString(FooterRuleLength, L'_') + L"\n";
    body += Format(L"Verzonden vanaf %s van %s\n", ProductName, MakerName);
    if (!page.empty()) body += page + L"\n";
    return body.size() - before;
}

}  // namespace varnelo
