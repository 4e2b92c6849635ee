#include "vesk/net/smtp_client.h"

#include <wininet.h>

#include <array>

#include "vesk/core/dynamic_library.h"
#include "vesk/core/format.h"
#include "vesk/core/path.h"
#include "vesk/core/unique_handle.h"
#include "vesk/core/web_encoding.h"
#include "vesk/net/http_client.h"
#include "vesk/net/url.h"

namespace vesk {
namespace {

constexpr uint16_t SubmissionPort = 587;
constexpr uint16_t RelayPort = 25;
constexpr DWORD CommandLimitMs = 20'000;
constexpr DWORD BodyLimitMs = 30'000;
constexpr DWORD DirectRetryPauseMs = 5'000;
constexpr DWORD FileRetryMs = 1'000;
constexpr DWORD ProgressStepMs = 500;
constexpr size_t ReplyLineChars = 258;
constexpr size_t ReplyTextChars = 255;
constexpr size_t Base64BlockBytes = 57;
constexpr size_t BodySendBytes = 16'384;

bool IsUtf8ContinuationByte(char byte) {
    return (static_cast<uint8_t>(byte) & 0xC0) == 0x80;
}

bool HasControlCharacter(std::wstring_view text, bool blanksAllowed) {
    return std::ranges::any_of(text, [blanksAllowed](wchar_t unit) {
        return (unit < L' ' && !(blanksAllowed && unit == L'\t')) || unit == 0x7F;
    });
}

TaskResult Fail(TaskContext& task, std::wstring_view text) {
    task.ReportError(text);
    return TaskResult::Failed;
}

TaskResult SendLine(NetSocket& socket, std::string_view text, TaskContext& task) {
    return socket.SendText(text, task, CommandLimitMs);
}

TaskResult SendBase64Lines(NetSocket& socket, ByteSpan bytes, TaskContext& task) {
    if (bytes.empty()) {
        return TaskResult::Done;
    }
    ByteString lines = Base64EncodeLines(bytes);
    if (!lines.ends_with("\r\n")) {
        lines += "\r\n";
    }
    return SendLine(socket, lines, task);
}

/// Sends the file as base64 lines of 57 bytes each. A file that cannot be opened or read whole fails: a message
/// must never go out with an attachment missing.
TaskResult SendFileBase64(NetSocket& socket, const WideString& path, TaskContext& task, double start, double span) {
    UniqueKernelHandle file;
    for (const DWORD began = GetTickCount();;) {
        file.reset(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file || GetLastError() != ERROR_SHARING_VIOLATION || GetTickCount() - began > FileRetryMs) {
            break;
        }
        Sleep(50);
    }
    LARGE_INTEGER size{};
    if (!file || !GetFileSizeEx(file.get(), &size)) {
        return Fail(task, Format(L"Kan bijlage \"%s\" niet lezen.", path));
    }
    task.SetProgress(start);
    // Whole lines of 76 characters, many to a send.
    constexpr size_t ReadBytes = Base64BlockBytes * 256;
    std::array<uint8_t, ReadBytes> block{};
    uint64_t done = 0;
    DWORD lastProgress = GetTickCount();
    while (done < static_cast<uint64_t>(size.QuadPart)) {
        DWORD read = 0;
        if (!ReadFile(file.get(), block.data(), static_cast<DWORD>(block.size()), &read, nullptr) || read == 0) {
            return Fail(task, Format(L"Kan bijlage \"%s\" niet lezen.", path));
        }
        if (const TaskResult sent = SendBase64Lines(socket, {block.data(), read}, task); sent != TaskResult::Done) {
            return sent;
        }
        done += read;
        if (task.IsCancelled()) {
            return TaskResult::Cancelled;
        }
        if (GetTickCount() - lastProgress >= ProgressStepMs) {
            lastProgress = GetTickCount();
            task.SetProgress(start + span * static_cast<double>(done) / static_cast<double>(size.QuadPart));
        }
    }
    return TaskResult::Done;
}

TaskResult SendBodyLines(NetSocket& socket, std::wstring_view body, TaskContext& task) {
    const ByteString lines = BodyLinesForSending(body);
    for (size_t offset = 0; offset < lines.size(); offset += BodySendBytes) {
        const std::string_view piece = std::string_view(lines).substr(offset, BodySendBytes);
        if (const TaskResult sent = socket.SendText(piece, task, BodyLimitMs); sent != TaskResult::Done) {
            return sent;
        }
    }
    return TaskResult::Done;
}

ByteString CurrentMailDate() {
    SYSTEMTIME local{};
    GetLocalTime(&local);
    TIME_ZONE_INFORMATION zone{};
    const DWORD kind = GetTimeZoneInformation(&zone);
    const LONG bias = zone.Bias + (kind == TIME_ZONE_ID_DAYLIGHT ? zone.DaylightBias : zone.StandardBias);
    return FormatMailDate(local, -static_cast<int>(bias));
}

ByteString ContentTypeOf(std::wstring_view path) {
    if (HasExtension(path, L".wav")) {
        return "audio/wav";
    }
    if (HasExtension(path, L".mp3")) {
        return "audio/mpeg";
    }
    return "application/octet-stream";
}

ByteString CutUtf8(std::wstring_view text) {
    ByteString bytes = WideToUtf8(text);
    size_t end = std::min(bytes.size(), MaxShortTextLength);
    while (end > 0 && end < bytes.size() && IsUtf8ContinuationByte(bytes[end])) {
        --end;
    }
    bytes.resize(end);
    return bytes;
}

TaskResult SendMimeMessage(NetSocket& socket, const SmtpRequest& request, std::wstring_view sender, TaskContext& task) {
    task.SetProgress(0.2);
    task.SetStatusText(L"Berichttekst Verzenden", 1);
    ByteString head = Format(
        "MIME-Version: 1.0\r\nFrom: %s\r\nTo: %s\r\nSubject: %s\r\nDate: %s\r\nX-Mailer: Varnelo\r\n", CutUtf8(sender),
        CutUtf8(request.to), EncodeHeaderWord(CutUtf8(CleanHeaderText(request.subject))), CurrentMailDate());
    if (request.attachments.empty()) {
        head += "Content-Type: text/plain; charset=\"utf-8\"\r\n\r\n";
        if (const TaskResult sent = SendLine(socket, head, task); sent != TaskResult::Done) {
            return sent;
        }
        return SendBodyLines(socket, request.body, task);
    }
    const ByteString bodyText = WideToUtf8(request.body);
    ByteString boundary;
    for (int number = 0; number <= 99; ++number) {
        boundary = Format("gc0p4Jq0M2Yt08jU534c%d", number);
        if (bodyText.find(boundary) == bodyText.npos) {
            break;
        }
    }
    head += Format("Content-Type: multipart/mixed; boundary=%s\r\n\r\n--%s\r\n", boundary, boundary);
    head += "Content-Type: text/plain; charset=\"utf-8\"\r\n\r\n";
    if (const TaskResult sent = SendLine(socket, head, task); sent != TaskResult::Done) {
        return sent;
    }
    if (const TaskResult sent = SendBodyLines(socket, request.body, task); sent != TaskResult::Done) {
        return sent;
    }
    task.SetProgress(0.3);
    task.SetStatusText(L"Berichtbijlagen Verzenden", 1);
    const double count = static_cast<double>(request.attachments.size());
    for (size_t i = 0; i < request.attachments.size(); ++i) {
        const WideString& path = request.attachments[i];
        const ByteString name = EncodeHeaderWord(CutUtf8(CleanHeaderText(GetFileNamePart(path))));
        const ByteString part = Format(
            "\r\n--%s\r\nContent-Type: %s; name=\"%s\"\r\nContent-Transfer-Encoding: base64\r\n"
            "Content-Disposition: attachment; filename=\"%s\"\r\n\r\n",
            boundary, ContentTypeOf(path), name, name);
        if (const TaskResult sent = SendLine(socket, part, task); sent != TaskResult::Done) {
            return sent;
        }
        if (const TaskResult sent =
                SendFileBase64(socket, path, task, 0.3 + 0.6 * static_cast<double>(i) / count, 0.6 / count);
            sent != TaskResult::Done) {
            return sent;
        }
    }
    return SendLine(socket, Format("\r\n--%s--\r\n", boundary), task);
}

/// Undoes a dial-up made for this message when it ends.
class DialUp {
public:
    explicit DialUp(const SmtpNetwork& network) : network_(network) {
        dialed_ = !network.isConnected() && network.dial();
    }
    DialUp(const DialUp&) = delete;
    DialUp& operator=(const DialUp&) = delete;
    ~DialUp() {
        if (dialed_) {
            network_.hangUp();
        }
    }

private:
    const SmtpNetwork& network_;
    bool dialed_ = false;
};

/// Passes everything on to the task, and remembers whether a failure was reported.
class ReportingTask final : public TaskContext {
public:
    explicit ReportingTask(TaskContext& inner) : inner_(inner) {}

    bool Reported() const { return reported_; }

    bool IsCancelled() override { return inner_.IsCancelled(); }
    void ReportError(std::wstring_view text) override {
        reported_ = true;
        inner_.ReportError(text);
    }
    void SetStatusText(std::wstring_view text, int line) override { inner_.SetStatusText(text, line); }
    void SetProgress(double fraction) override { inner_.SetProgress(fraction); }
    void BeginIndeterminate() override { inner_.BeginIndeterminate(); }
    void EndIndeterminate() override { inner_.EndIndeterminate(); }

protected:
    WaitResult Wait(std::span<const HANDLE> handles, DWORD milliseconds) override {
        return inner_.WaitForAny(handles, milliseconds);
    }

private:
    TaskContext& inner_;
    bool reported_ = false;
};

/// The steps of a conversation, as a failure names them.
enum class Step : uint8_t { Welcome, Greeting, StartTls, Login, Sender, Recipients, Data, Message, End };

std::wstring_view StepName(Step step) {
    switch (step) {
        case Step::Welcome:
            return L"het welkomstbericht";
        case Step::Greeting:
            return L"de begroeting (EHLO)";
        case Step::StartTls:
            return L"het starten van de versleuteling (STARTTLS)";
        case Step::Login:
            return L"het inloggen";
        case Step::Sender:
            return L"de afzender (MAIL FROM)";
        case Step::Recipients:
            return L"de ontvangers (RCPT TO)";
        case Step::Data:
            return L"het begin van het bericht (DATA)";
        case Step::Message:
            return L"het verzenden van het bericht";
        case Step::End:
            return L"het einde van het bericht";
    }
    return {};
}

TaskResult ReadReply(NetSocket& socket, TaskContext& task, DWORD limitMs, int& code, WideString* text,
                     bool* offersStartTls, LineError& error);

class SmtpSession {
public:
    SmtpSession(TaskContext& task, const SmtpRequest& request, const SmtpNetwork& network)
        : task_(task), request_(request), network_(network) {}

    TaskResult Run();

private:
    TaskResult SendOneByOne(const StringList& addresses);
    TaskResult ConnectToServer(bool& reached);
    TaskResult DeliverDirectly(std::wstring_view address);
    TaskResult Converse(bool viaServer);
    TaskResult Greet(bool readOffer, int& code, bool& offersStartTls);
    TaskResult UpgradeToTls(int& code);
    TaskResult StartTls();
    TaskResult LogIn();
    TaskResult AddRecipients(int& code);
    TaskResult Read(int& code, WideString* text = nullptr, bool* offersStartTls = nullptr);
    TaskResult Command(std::string_view command, int& code, WideString* text = nullptr);
    TaskResult Broken(TaskResult result, Step step);
    TaskResult TlsFailed();

    ReportingTask task_;
    const SmtpRequest& request_;
    const SmtpNetwork& network_;
    NetSocket socket_;
    WideString server_;  // As the user knows it: the configured server, or the exchanger of the recipient's domain.
    bool implicitTls_ = false;
    LineError lineError_ = LineError::None;  // Of the last reply read; None when a send failed.
};

TaskResult SmtpSession::Read(int& code, WideString* text, bool* offersStartTls) {
    const DWORD limit = offersStartTls ? network_.greetingReplyLimitMs : network_.replyLimitMs;
    return ReadReply(socket_, task_, limit, code, text, offersStartTls, lineError_);
}

TaskResult SmtpSession::Command(std::string_view command, int& code, WideString* text) {
    lineError_ = LineError::None;
    if (const TaskResult sent = SendLine(socket_, command, task_); sent != TaskResult::Done) {
        return sent;
    }
    return Read(code, text);
}

// A conversation that breaks off says where, and how, unless the step reported a reason of its own.
TaskResult SmtpSession::Broken(TaskResult result, Step step) {
    if (result != TaskResult::Failed || task_.Reported()) {
        return result;
    }
    const std::wstring_view outcome =
        step == Step::End ? L"Het is niet zeker of het bericht is aangekomen." : L"Het bericht is niet verzonden.";
    WideString text;
    switch (lineError_) {
        case LineError::TimedOut:
            text = Format(L"Mailserver \"%s\" antwoordde niet op tijd bij %s.", server_, StepName(step));
            break;
        case LineError::TooLong:
            text = Format(L"Mailserver \"%s\" stuurde bij %s een antwoordregel van meer dan %d tekens.", server_,
                          StepName(step), static_cast<int>(MaxReplyLineBytes));
            break;
        case LineError::Closed:
        case LineError::Broken:
            text = Format(L"De verbinding met mailserver \"%s\" werd verbroken bij %s.", server_, StepName(step));
            break;
        case LineError::None:
            text =
                Format(L"De verbinding met mailserver \"%s\" werd verbroken bij %s, of de server nam niets meer aan.",
                       server_, StepName(step));
            break;
    }
    return Fail(task_, text + L" " + WideString(outcome));
}

TaskResult SmtpSession::TlsFailed() {
    return Fail(task_, Format(L"Kan geen beveiligde verbinding maken met mailserver \"%s\". Het bericht is niet "
                              L"verzonden.",
                              server_));
}

TaskResult SmtpSession::StartTls() {
    const TaskResult started = socket_.StartTls(task_);
    return started == TaskResult::Failed ? TlsFailed() : started;
}

TaskResult SmtpSession::Run() {
    task_.BeginIndeterminate();
    const StringList addresses = RecipientAddresses(request_.to);
    if (addresses.empty()) {
        return Fail(task_, L"Geen ontvangers vermeld om e-mail te ontvangen.");
    }
    // A line break in an address would start another command or header.
    AddressCursor cursor(request_.to);
    for (cursor.First(); cursor.Next();) {
    }
    if (HasControlCharacter(request_.to, true) || HasControlCharacter(request_.from, false) ||
        HasControlCharacter(request_.host, false) || cursor.HadLongAddress()) {
        return Fail(task_, Format(L"Ongeldig e-mailadres om naar te verzenden: %s", CleanHeaderText(request_.to)));
    }
    for (const WideString& path : request_.attachments) {
        if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
            return Fail(task_, Format(L"Kan bijlage \"%s\" niet lezen.", path));
        }
    }
    task_.SetStatusText(Format(L"Aan: %s", request_.to), 0);
    task_.SetStatusText(L"Verbinden met server", 1);
    task_.SetProgress(0);
    const DialUp dialUp(network_);
    bool reached = false;
    if (!request_.host.empty()) {
        if (const TaskResult connected = ConnectToServer(reached); connected == TaskResult::Cancelled) {
            return connected;
        }
        if (reached) {
            return Converse(true);
        }
        if (!request_.tryDirectOnFailure) {
            return Fail(task_, Format(L"Kan geen verbinding maken met mailserver \"%s\" bij het verzenden van een "
                                      L"e-mail naar \"%s\".",
                                      request_.host, request_.to));
        }
    }
    if (addresses.size() > 1) {
        return SendOneByOne(addresses);
    }
    return DeliverDirectly(addresses.front());
}

// Each recipient gets a session of its own. One that fails fails the whole: the user must know that someone did
// not get the message.
TaskResult SmtpSession::SendOneByOne(const StringList& addresses) {
    TaskResult outcome = TaskResult::Done;
    for (const WideString& address : addresses) {
        SmtpRequest single = request_;
        single.to = address;
        const TaskResult result = SmtpSession(task_, single, network_).Run();
        if (result == TaskResult::Cancelled) {
            return result;
        }
        if (result != TaskResult::Done) {
            outcome = result;
        }
    }
    return outcome;
}

TaskResult SmtpSession::ConnectToServer(bool& reached) {
    server_ = SplitHostPort(request_.host, 0).host;
    AddressList addresses = ResolveHostPort(request_.host, SubmissionPort);
    implicitTls_ = addresses.port == network_.implicitTlsPort;
    TaskResult connected = socket_.ConnectToAddresses(request_.host, addresses, task_);
    if (connected == TaskResult::Failed && addresses.port == SubmissionPort) {
        addresses = ResolveHostPort(server_, RelayPort);
        implicitTls_ = false;
        connected = socket_.ConnectToAddresses(request_.host, addresses, task_);
    }
    reached = connected == TaskResult::Done;
    return connected;
}

TaskResult SmtpSession::DeliverDirectly(std::wstring_view address) {
    const std::optional<WideString> domain = MailDomainOfAddress(address);
    if (!domain) {
        return Fail(task_, Format(L"Ongeldig e-mailadres om naar te verzenden: %s", address));
    }
    const MailHost exchanger = network_.findMailHost(*domain);
    server_ = exchanger.host;
    implicitTls_ = false;
    for (int attempt = 0; attempt < 2; ++attempt) {
        AddressList addresses;
        addresses.port = exchanger.port;
        if (exchanger.address != 0) {
            addresses.addresses.push_back(exchanger.address);
        }
        // The certificate must name the exchanger that is reached, not the recipient's domain.
        const TaskResult connected = socket_.ConnectToAddresses(exchanger.host, addresses, task_);
        if (connected == TaskResult::Done) {
            return Converse(false);
        }
        if (connected == TaskResult::Cancelled) {
            return connected;
        }
        if (attempt == 0 && task_.Sleep(DirectRetryPauseMs) == WaitResult::Cancelled) {
            return TaskResult::Cancelled;
        }
    }
    if (!request_.host.empty()) {
        return Fail(task_, Format(L"Kan geen verbinding maken met mailserver \"%s\" of de mailserver op \"%s\".",
                                  request_.host, *domain));
    }
    return Fail(task_, Format(L"Kan geen verbinding maken met mailserver \"%s\".", *domain));
}

// EHLO whenever TLS is asked for: only its reply can offer STARTTLS.
TaskResult SmtpSession::Greet(bool readOffer, int& code, bool& offersStartTls) {
    const ByteString word = request_.userName.empty() && !request_.useTls ? "HELO " : "EHLO ";
    const ByteString command = word + CutUtf8(GetLocalHostName()) + "\r\n";
    lineError_ = LineError::None;
    if (const TaskResult sent = SendLine(socket_, command, task_); sent != TaskResult::Done) {
        return sent;
    }
    offersStartTls = false;
    return Read(code, nullptr, readOffer ? &offersStartTls : nullptr);
}

// Once TLS has been asked for, nothing more goes over the connection in plain text.
TaskResult SmtpSession::UpgradeToTls(int& code) {
    if (SendLine(socket_, "STARTTLS\r\n", task_) == TaskResult::Cancelled) {
        return TaskResult::Cancelled;
    }
    if (const TaskResult read = Read(code); read == TaskResult::Cancelled) {
        return read;
    } else if (read != TaskResult::Done || code != 220) {
        return TlsFailed();
    }
    if (const TaskResult started = StartTls(); started != TaskResult::Done) {
        return started;
    }
    bool offered = false;
    return Broken(Greet(false, code, offered), Step::Greeting);
}

TaskResult SmtpSession::LogIn() {
    int code = 0;
    if (const TaskResult asked = Command("AUTH LOGIN\r\n", code); asked != TaskResult::Done) {
        return asked;
    }
    if (code == 503) {
        bool offered = false;
        if (const TaskResult greeted = Greet(false, code, offered); greeted != TaskResult::Done) {
            return greeted;
        }
        if (code == 250) {
            if (const TaskResult asked = Command("AUTH LOGIN\r\n", code); asked != TaskResult::Done) {
                return asked;
            }
        }
    }
    if (code == 530) {
        return Fail(task_, L"Versleuteling vereist voor de gevraagde E-mailserver. Controleer uw E-mailinstellingen.");
    }
    if (code != 334) {
        return TaskResult::Done;
    }
    lineError_ = LineError::None;
    if (const TaskResult sent = SendBase64Lines(socket_, AsBytes(CutUtf8(request_.userName)), task_);
        sent != TaskResult::Done) {
        return sent;
    }
    if (const TaskResult read = Read(code); read != TaskResult::Done || code != 334) {
        return read;
    }
    if (const TaskResult sent = SendBase64Lines(socket_, AsBytes(CutUtf8(request_.password)), task_);
        sent != TaskResult::Done) {
        return sent;
    }
    if (const TaskResult read = Read(code); read != TaskResult::Done) {
        return read;
    }
    if (code != 235) {
        return Fail(task_, Format(L"E-mailauthenticatie van gebruikersnaam en wachtwoord niet geaccepteerd (%d): %s",
                                  code, request_.to));
    }
    return TaskResult::Done;
}

// Every recipient must be accepted before the message goes: one who would not get it fails the send, and then
// nobody gets it, so that sending again reaches no one twice.
TaskResult SmtpSession::AddRecipients(int& code) {
    StringList refused;
    int refusal = 0;
    bool accepted = false;
    code = 0;
    for (const WideString& address : RecipientAddresses(request_.to)) {
        if (const TaskResult sent = Command("RCPT TO:<" + CutUtf8(address) + ">\r\n", code); sent != TaskResult::Done) {
            return Broken(sent, Step::Recipients);
        }
        if (code == 250 || code == 251) {
            accepted = true;
        } else {
            refusal = refused.empty() ? code : refusal;
            refused.push_back(address);
        }
    }
    if (!accepted) {
        if (task_.IsCancelled()) {
            return TaskResult::Cancelled;
        }
        return Fail(task_, Format(L"Fout bij het verzenden van e-mail. Het e-mailadres kan verkeerd zijn of uw "
                                  L"SMTP-server vereist een gebruikersnaam of wachtwoord. Controleer het adres "
                                  L"opnieuw en controleer uw E-mailinstellingen. (%d): %s",
                                  code, request_.to));
    }
    if (!refused.empty()) {
        return Fail(task_, Format(L"Mailserver \"%s\" weigert het adres %s (%d). Het bericht is aan niemand "
                                  L"verzonden. Controleer het adres en verzend het opnieuw.",
                                  server_, Join(refused, L", "), refusal));
    }
    return TaskResult::Done;
}

TaskResult SmtpSession::Converse(bool viaServer) {
    task_.SetProgress(0.1);
    task_.SetStatusText(L"Inloggen op server", 1);
    if (implicitTls_) {
        if (const TaskResult started = StartTls(); started != TaskResult::Done) {
            return started;
        }
    }
    int code = 0;
    if (const TaskResult read = Read(code); read != TaskResult::Done) {
        return Broken(read, Step::Welcome);
    }
    if (code != 220) {
        return Fail(task_, Format(L"Mailserver antwoordt niet: %s (%d)", request_.to, code));
    }
    bool offersStartTls = false;
    if (const TaskResult greeted = Greet(implicitTls_ || request_.useTls, code, offersStartTls);
        greeted != TaskResult::Done) {
        return Broken(greeted, Step::Greeting);
    }
    if (code == 504) {
        return Fail(task_, Format(L"Mailhost serverfout (HELO wordt niet geaccepteerd, foutcode 504) voor doele-mail "
                                  L"%s - dit betekent meestal dat het e-mailadres niet geldig is.",
                                  request_.to));
    }
    if (code != 250) {
        return Fail(task_, Format(L"Mailhost serverfout (HELO niet geaccepteerd): %d emailto: %s", code, request_.to));
    }
    // With encryption chosen, a server that does not offer it gets nothing in plain text: not the login, not the
    // message. Whoever sits between may have taken the offer out.
    if (!implicitTls_ && request_.useTls && !offersStartTls) {
        return Fail(task_,
                    Format(L"Mailserver \"%s\" biedt geen versleutelde verbinding (STARTTLS) aan, terwijl "
                           L"versleuteling in uw E-mailinstellingen aan staat. Er is niets verzonden: niet uw "
                           L"gebruikersnaam of wachtwoord en niet het bericht. Controleer uw E-mailinstellingen.",
                           server_));
    }
    if (!implicitTls_ && request_.useTls) {
        if (const TaskResult upgraded = UpgradeToTls(code); upgraded != TaskResult::Done) {
            return upgraded;
        }
    }
    if (viaServer && !request_.userName.empty()) {
        if (const TaskResult loggedIn = LogIn(); loggedIn != TaskResult::Done) {
            return Broken(loggedIn, Step::Login);
        }
    }

    WideString sender = request_.from;
    if (sender.empty()) {
        const std::optional<WideString> domain =
            request_.host.empty() ? MailDomainOfAddress(request_.to) : std::optional<WideString>(request_.host);
        if (!domain) {
            return Fail(task_, Format(L"Ongeldig e-mailadres om naar te verzenden: %s", request_.to));
        }
        sender = Format(L"Varnelo@%s", *domain);
    }
    WideString replyText;
    if (const TaskResult sent = Command("MAIL FROM:<" + CutUtf8(sender) + ">\r\n", code, &replyText);
        sent != TaskResult::Done) {
        return Broken(sent, Step::Sender);
    }
    if (code != 250) {
        return Fail(task_, Format(L"Mailhost serverfout (MAIL VAN niet geaccepteerd). Controleer uw "
                                  L"E-mailinstellingen. %s - (%d - %s)",
                                  sender, code, replyText));
    }
    if (const TaskResult added = AddRecipients(code); added != TaskResult::Done) {
        return added;
    }

    task_.EndIndeterminate();
    if (const TaskResult sent = Command("DATA\r\n", code); sent != TaskResult::Done) {
        return Broken(sent, Step::Data);
    }
    if (code != 354) {
        return Fail(task_, L"Mailhost serverfout (GEGEVENS niet geaccepteerd)");
    }
    // A message cut short must never be ended with the final dot, so that the server drops it.
    lineError_ = LineError::None;
    if (const TaskResult sent = SendMimeMessage(socket_, request_, sender, task_); sent != TaskResult::Done) {
        return Broken(sent, Step::Message);
    }
    if (task_.IsCancelled()) {
        return TaskResult::Cancelled;
    }
    if (const TaskResult sent = Command("\r\n.\r\n", code, &replyText); sent != TaskResult::Done) {
        return Broken(sent, Step::End);
    }
    if (code == 250) {
        task_.SetProgress(0.95);
        task_.SetStatusText(L"E-mail verzonden", 1);
        const TaskResult quit = Command("QUIT\r\n", code);
        return quit == TaskResult::Cancelled ? quit : TaskResult::Done;
    }
    if (task_.IsCancelled()) {
        return TaskResult::Cancelled;
    }
    switch (code) {
        case 550:
            return Fail(task_, Format(L"E-mailserver van de geadresseerde staat niet toe dat e-mail wordt ontvangen op "
                                      L"deze manier. Gebruik een SMTP-account voor het verzenden van e-mail naar dit "
                                      L"adres. emailto: %s mailhost: %s error: %s",
                                      request_.to, request_.host, replyText));
        case 552:
            return Fail(task_, L"De e-mail overschrijdt de ingestelde limieten voor de grootte van deze account.");
        case 554:
            return Fail(task_,
                        L"E-mailserver van de ontvanger weigerde deze e-mail vanwege een onbekende reden. Probeer "
                        L"een SMTP-account te gebruiken voor het verzenden van e-mail naar dit adres.");
        default:
            return Fail(task_,
                        Format(L"Mailhost serverfout (data terminator niet geaccepteerd) emailto: %s mailhost: %s "
                               L"error: %d",
                               request_.to, request_.host, code));
    }
}

// The whole reply within the limit, however slowly it comes, and no line longer than a server may send.
TaskResult ReadReply(NetSocket& socket, TaskContext& task, DWORD limitMs, int& code, WideString* text,
                     bool* offersStartTls, LineError& error) {
    code = 0;
    ByteString collected;
    bool colon = false;
    const Deadline deadline(limitMs);
    for (;;) {
        ByteString line;
        if (const TaskResult read = socket.ReadLine(line, task, deadline, MaxReplyLineBytes, error);
            read != TaskResult::Done) {
            return read;
        }
        if (offersStartTls && line.find("STARTTLS") != line.npos) {
            *offersStartTls = true;
        }
        if (text) {
            size_t start = 0;
            if (!colon) {
                start = line.find(':');
                colon = start != line.npos;
                start = colon ? start + 1 : line.size();
            }
            collected += line.substr(std::min(start, line.size()));
        }
        line.resize(std::min(line.size(), ReplyLineChars));
        if (line.size() < 4 || line[3] != '-') {
            code = static_cast<int>(ParseDecimal(line.substr(0, std::min<size_t>(line.size(), 3))).value_or(0));
            break;
        }
    }
    if (text) {
        *text = Utf8ToWide(collected);
        text->resize(std::min(text->size(), ReplyTextChars));
    }
    return TaskResult::Done;
}

}  // namespace

bool SmtpNetwork::IsConnectedToInternet() {
    return IsInternetConnected();
}

bool SmtpNetwork::DialDefaultConnection() {
    const DynamicLibrary internet = DynamicLibrary::System(L"wininet.dll");
    const auto dial = internet.Find<decltype(InternetAutodial)>("InternetAutodial");
    return dial && dial(INTERNET_AUTODIAL_FORCE_ONLINE | INTERNET_AUTODIAL_FORCE_UNATTENDED, GetDesktopWindow());
}

void SmtpNetwork::HangUpDialedConnection() {
    const DynamicLibrary internet = DynamicLibrary::System(L"wininet.dll");
    if (const auto hangUp = internet.Find<decltype(InternetAutodialHangup)>("InternetAutodialHangup")) {
        hangUp(0);
    }
}

TaskResult SendSmtpMail(TaskContext& task, const SmtpRequest& request, const SmtpNetwork& network) {
    return SmtpSession(task, request, network).Run();
}

TaskResult SendSmtpMail(TaskContext& task, const SmtpRequest& request) {
    const SmtpNetwork* scoped = ScopedSmtpNetwork::Current();
    return SendSmtpMail(task, request, scoped ? *scoped : SmtpNetwork());
}

TaskResult ReadSmtpReply(NetSocket& socket, TaskContext& task, int& code, WideString* text) {
    LineError error = LineError::None;
    return ReadReply(socket, task, SmtpReplyLimitMs, code, text, nullptr, error);
}

TaskResult ReadEhloReply(NetSocket& socket, TaskContext& task, int& code, bool& offersStartTls) {
    offersStartTls = false;
    LineError error = LineError::None;
    return ReadReply(socket, task, SmtpGreetingReplyLimitMs, code, nullptr, &offersStartTls, error);
}

}  // namespace vesk
