#include "vesk/net/mail_program.h"

#include <mapi.h>
#include <shellapi.h>

#include <array>

#include "vesk/core/dynamic_library.h"
#include "vesk/core/file_stream.h"
#include "vesk/core/folder.h"
#include "vesk/core/format.h"
#include "vesk/core/path.h"
#include "vesk/core/settings.h"
#include "vesk/core/system_info.h"
#include "vesk/core/unique_handle.h"
#include "vesk/net/mail_account.h"
#include "vesk/net/smtp_client.h"

#include "mapi_library.h"

namespace vesk {
namespace {

constexpr wchar_t MailClientsKey[] = L"SOFTWARE\\Clients\\Mail";
constexpr size_t MaxWineMailtoChars = 969;

ByteString ToAnsi(std::wstring_view text) {
    ByteString ansi = WideToAnsi(text);
    ansi.resize(std::min(ansi.size(), MaxShortTextLength));
    return ansi;
}

class SystemRoutes final : public MailProgramRoutes {
public:
    TaskResult SendSimpleMapi(TaskContext& task, const MailProgramMessage& message) override {
        return vesk::SendSimpleMapi(task, message);
    }
    bool SendExtendedMapi(const MailProgramMessage& message) override { return vesk::SendExtendedMapi(message); }
    TaskResult SendOutlookScript(TaskContext& task, const MailProgramMessage& message) override {
        return vesk::SendOutlookScript(task, message);
    }
};

// In a script string a double quote is written twice.
WideString ScriptString(std::wstring_view text) {
    return ReplaceAll(text, L"\"", L"\"\"");
}

bool HasControlCharacter(std::wstring_view text) {
    return std::ranges::any_of(text, [](wchar_t unit) { return (unit < L' ' && unit != L'\t') || unit == 0x7F; });
}

// The body as a concatenation of strings: every line end (CR LF, LF CR, CR or LF) closes the string, adds a line
// end and opens the next, so the text always ends in an open string.
WideString ScriptBody(std::wstring_view body) {
    WideString out;
    for (size_t i = 0; i < body.size(); ++i) {
        const wchar_t unit = body[i];
        if (unit == L'\r' || unit == L'\n') {
            const wchar_t pair = unit == L'\r' ? L'\n' : L'\r';
            if (i + 1 < body.size() && body[i + 1] == pair) {
                ++i;
            }
            out += L"\" & vbCrLf & _\r\n\"";
        } else if (unit == L'"') {
            out += L"\"\"";
        } else {
            out += unit;
        }
    }
    return out;
}

// Waits for the process while the task keeps its window alive; the exit code, or nothing when it could not start.
std::optional<DWORD> RunAndWait(const WideString& program, WideString commandLine, TaskContext& task, bool& cancelled) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &started)) {
        return std::nullopt;
    }
    const UniqueKernelHandle process(started.hProcess);
    const UniqueKernelHandle thread(started.hThread);
    cancelled = task.WaitForHandle(process.get()) == WaitResult::Cancelled;
    DWORD code = 0;
    if (cancelled || !GetExitCodeProcess(process.get(), &code)) {
        return std::nullopt;
    }
    return code;
}

}  // namespace

const DynamicLibrary& MapiLibrary() {
    static const DynamicLibrary library = DynamicLibrary::System(L"mapi32.dll");
    return library;
}

WideString SystemFilePath(std::wstring_view fileName) {
    std::array<wchar_t, MAX_PATH> folder{};
    const UINT length = GetSystemDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
    return JoinPath(std::wstring_view(folder.data(), std::min<size_t>(length, folder.size())), fileName);
}

MailProgramRoutes& MailProgramRoutes::System() {
    static SystemRoutes routes;
    return routes;
}

MailProgramFacts MailProgramFacts::System() {
    MailProgramFacts facts;
    GetDefaultMailClient(facts.name);
    if (facts.IsOutlook()) {
        facts.hasOutlookAccount = ReadOutlookProfileAccount() || ReadMessagingProfileAccount();
        facts.hasOfficeIdentity = FindOfficeIdentityEmail().has_value();
    }
    facts.hasExtendedMapi = !facts.name.empty() && HasExtendedMapiDll(facts.name);
    return facts;
}

TaskResult SendViaMailProgram(TaskContext& task, const MailProgramMessage& message, const MailProgramFacts& facts,
                              MailProgramRoutes& routes) {
    if (task.IsCancelled()) {
        return TaskResult::Cancelled;
    }
    if (facts.name.empty()) {
        return TaskResult::Failed;
    }
    const bool scriptPossible = facts.IsOutlook() && (facts.hasOutlookAccount || facts.hasOfficeIdentity);
    const bool ansi =
        FitsAnsiCodePage(message.subject) &&
        std::ranges::all_of(message.attachments, [](const WideString& path) { return FitsAnsiCodePage(path); });
    if (!ansi) {
        if (facts.hasExtendedMapi && routes.SendExtendedMapi(message)) {
            return TaskResult::Done;
        }
        if (scriptPossible) {
            return routes.SendOutlookScript(task, message);
        }
    }
    if (!facts.IsOutlook() || facts.hasOutlookAccount) {
        if (const TaskResult sent = routes.SendSimpleMapi(task, message); sent != TaskResult::Failed) {
            return sent;
        }
    }
    return scriptPossible ? routes.SendOutlookScript(task, message) : TaskResult::Failed;
}

TaskResult SendViaMailProgram(TaskContext& task, const MailProgramMessage& message) {
    return SendViaMailProgram(task, message, MailProgramFacts::System(), MailProgramRoutes::System());
}

TaskResult SendSimpleMapi(TaskContext& task, const MailProgramMessage& message) {
    if (message.to.empty()) {
        return TaskResult::Failed;
    }
    const auto send = MapiLibrary().Find<MAPISENDMAIL>("MAPISendMail");
    if (!send) {
        return TaskResult::Failed;
    }
    std::vector<ByteString> paths;
    std::vector<ByteString> names;
    for (const WideString& path : message.attachments) {
        paths.push_back(ToAnsi(path));
        names.push_back(ToAnsi(GetFileNamePart(path)));
    }
    std::vector<MapiFileDesc> files(message.attachments.size());
    for (size_t i = 0; i < files.size(); ++i) {
        files[i].nPosition = 0xFFFFFFFF;
        files[i].lpszPathName = paths[i].data();
        files[i].lpszFileName = names[i].data();
    }
    ByteString subject = ToAnsi(CleanHeaderText(message.subject));
    ByteString body = WideToAnsi(message.body);
    TaskResult outcome = TaskResult::Done;
    for (const WideString& address : RecipientAddresses(message.to)) {
        if (task.IsCancelled()) {
            return TaskResult::Cancelled;
        }
        task.SetStatusText(L"Voorbereiden voor e-mailclient. Controleer of bevestiging vereist is.", 1);
        ByteString name = ToAnsi(address);
        MapiRecipDesc recipient{};
        recipient.ulRecipClass = MAPI_TO;
        recipient.lpszName = name.data();
        // Wine's provider wants the address itself; Windows resolves the name.
        recipient.lpszAddress = IsRunningUnderWine() ? name.data() : nullptr;
        MapiMessage mapiMessage{};
        mapiMessage.lpszSubject = subject.data();
        mapiMessage.lpszNoteText = body.data();
        mapiMessage.nRecipCount = 1;
        mapiMessage.lpRecips = &recipient;
        mapiMessage.nFileCount = static_cast<ULONG>(files.size());
        mapiMessage.lpFiles = files.empty() ? nullptr : files.data();
        const ULONG result = send(0, 0, &mapiMessage, MAPI_LOGON_UI, 0);
        if (result == MAPI_USER_ABORT) {
            return TaskResult::Cancelled;
        }
        if (result != SUCCESS_SUCCESS) {
            outcome = TaskResult::Failed;
        }
    }
    return outcome;
}

std::optional<WideString> OutlookScriptText(const MailProgramMessage& message) {
    if (HasControlCharacter(message.to) || HasControlCharacter(message.subject) ||
        std::ranges::any_of(message.attachments, [](const WideString& path) { return HasControlCharacter(path); }) ||
        std::ranges::any_of(message.body, [](wchar_t unit) {
            return (unit < L' ' && unit != L'\t' && unit != L'\r' && unit != L'\n') || unit == 0x7F;
        })) {
        return std::nullopt;
    }
    WideString attachments;
    for (const WideString& path : message.attachments) {
        attachments += Format(L".Attachments.Add \"%s\", olByValue, 1, \"\"\r\n", ScriptString(path));
    }
    // Every step is checked before the message goes: a missing attachment must stop it.
    return Format(
        L"On Error Resume Next\r\n"
        L"Dim outlook\r\n"
        L"Set outlook = CreateObject(\"Outlook.Application\")\r\n"
        L"If Err.Number <> 0 Then\r\n"
        L"WScript.Quit(1)\r\n"
        L"End If\r\n"
        L"Dim email\r\n"
        L"Set email = outlook.CreateItem(olMailItem)\r\n"
        L"If Err.Number <> 0 Then\r\n"
        L"WScript.Quit(2)\r\n"
        L"End If\r\n"
        L"With email\r\n"
        L".To = \"%s\"\r\n"
        L".Subject = \"%s\"\r\n"
        L".Body = \"%s\"\r\n"
        L"%s"
        L"If Err.Number <> 0 Then\r\n"
        L"WScript.Quit(3)\r\n"
        L"End If\r\n"
        L".Send\r\n"
        L"If Err.Number <> 0 Then\r\n"
        L"WScript.Quit(3)\r\n"
        L"End If\r\n"
        L"End With\r\n"
        L"Set outlook = Nothing\r\n"
        L"Set email = Nothing\r\n",
        ReplaceAll(ScriptString(message.to), L",", L";"), ScriptString(message.subject), ScriptBody(message.body),
        attachments);
}

TaskResult SendOutlookScript(TaskContext& task, const MailProgramMessage& message) {
    if (task.IsCancelled()) {
        return TaskResult::Cancelled;
    }
    const std::optional<WideString> script = OutlookScriptText(message);
    const UniqueTempFolder folder;
    if (!script || folder.Path().empty()) {
        return TaskResult::Failed;
    }
    const WideString path = JoinPath(folder.Path(), L"Send.vbs");
    ByteBuffer bytes = {0xFF, 0xFE};
    for (const wchar_t unit : *script) {
        bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
    if (!WriteWholeFile(path, bytes)) {
        return TaskResult::Failed;
    }
    if (task.IsCancelled()) {
        return TaskResult::Cancelled;
    }
    const WideString host = SystemFilePath(L"WScript.exe");
    bool cancelled = false;
    const std::optional<DWORD> code = RunAndWait(host, Format(L"\"%s\" \"%s\"", host, path), task, cancelled);
    if (cancelled) {
        return TaskResult::Cancelled;
    }
    return code == 0u ? TaskResult::Done : TaskResult::Failed;
}

ByteString MailtoLink(std::wstring_view to, std::wstring_view subject, std::wstring_view body) {
    const auto encode = [](std::wstring_view text) {
        ByteString out;
        for (const char character : WideToUtf8(text)) {
            const auto byte = static_cast<uint8_t>(character);
            if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
                std::string_view("-_.!~").find(character) != std::string_view::npos) {
                out += character;
            } else {
                out += Format("%%%02X", static_cast<unsigned>(byte));
            }
        }
        return out;
    };
    ByteString link = "mailto:" + encode(to);
    if (!subject.empty()) {
        link += "?subject=" + encode(subject);
    }
    if (!body.empty()) {
        link += (subject.empty() ? "?body=" : "&body=") + encode(body);
    }
    return link;
}

void OpenMailtoLink(std::wstring_view to, std::wstring_view subject, std::wstring_view body) {
    ByteString link = MailtoLink(to, subject, body);
    if (IsRunningUnderWine() && link.size() > MaxWineMailtoChars) {
        link.resize(MaxWineMailtoChars);
    }
    ShellExecuteA(nullptr, "open", link.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

bool GetDefaultMailClient(WideString& name) {
    const SettingsKey user(HKEY_CURRENT_USER, MailClientsKey);
    const SettingsKey machine(HKEY_LOCAL_MACHINE, MailClientsKey);
    name = user.ReadString(L"");
    const bool fromUser = !name.empty();
    if (!fromUser) {
        name = machine.ReadString(L"");
    }
    if (name.empty()) {
        return false;
    }
    if (machine.Child(name).Exists()) {
        return true;
    }
    if (!fromUser) {
        return false;
    }
    name = machine.ReadString(L"");
    return !name.empty() && machine.Child(name).Exists();
}

bool HasExtendedMapiDll(std::wstring_view programName) {
    if (IsWow64()) {
        return false;
    }
    return !SettingsKey(HKEY_LOCAL_MACHINE, MailClientsKey).Child(programName).ReadString(L"DLLPathEx").empty();
}

bool FitsAnsiCodePage(std::wstring_view text) {
    return AnsiToWide(WideToAnsi(text)) == text;
}

bool IsMapiAvailable() {
    WideString name;
    return static_cast<bool>(MapiLibrary()) && GetDefaultMailClient(name);
}

}  // namespace vesk
