#pragma once

#include <optional>
#include <span>
#include <vector>

#include "vesk/core/strings.h"
#include "vesk/core/task_context.h"

// Hands a message to the user's own mail program: through Simple MAPI, or for Outlook through a generated script;
// a mailto: link stands in where neither works. The routes show nothing themselves: their caller words a failure.

namespace vesk {

struct MailProgramMessage {
    WideString to;  // Addresses separated by commas.
    WideString subject;
    WideString body;
    std::vector<WideString> attachments;
};

/// What decides the route: the registered default mail program and what Outlook has set up.
struct MailProgramFacts {
    WideString name;  // Empty when none is registered.
    bool hasOutlookAccount = false;
    bool hasOfficeIdentity = false;
    bool hasExtendedMapi = false;

    bool IsOutlook() const { return name == L"Microsoft Outlook"; }
    /// Reads them from the registry and the mail programs' own settings.
    static MailProgramFacts System();
};

/// The routes themselves, so that the choice between them can be tried without a mail program.
class MailProgramRoutes {
public:
    virtual ~MailProgramRoutes() = default;
    [[nodiscard]] virtual TaskResult SendSimpleMapi(TaskContext& task, const MailProgramMessage& message) = 0;
    /// True when the message was submitted.
    [[nodiscard]] virtual bool SendExtendedMapi(const MailProgramMessage& message) = 0;
    [[nodiscard]] virtual TaskResult SendOutlookScript(TaskContext& task, const MailProgramMessage& message) = 0;

    /// The routes of this system.
    static MailProgramRoutes& System();
};

/// Chooses a route as the facts allow and runs it: Done, Cancelled (also when the user refused in the mail
/// program), or Failed.
[[nodiscard]] TaskResult SendViaMailProgram(TaskContext& task, const MailProgramMessage& message,
                                            const MailProgramFacts& facts, MailProgramRoutes& routes);
[[nodiscard]] TaskResult SendViaMailProgram(TaskContext& task, const MailProgramMessage& message);

/// Simple MAPI of the system's MAPI32.DLL: one message per recipient. A recipient that fails fails the whole; a
/// user who cancels in the mail program cancels it.
[[nodiscard]] TaskResult SendSimpleMapi(TaskContext& task, const MailProgramMessage& message);

/// Extended MAPI: the message goes into the outbox of the mail program's default store, with UTF-16 texts and the
/// attachments copied in, and is submitted from there. True when it was submitted.
[[nodiscard]] bool SendExtendedMapi(const MailProgramMessage& message);

/// The Outlook script of a message; nothing when a text holds a control character that a script string cannot
/// carry (line ends of the body are written as such).
std::optional<WideString> OutlookScriptText(const MailProgramMessage& message);
/// Writes the script into a temporary folder and runs it with the system's own script host.
[[nodiscard]] TaskResult SendOutlookScript(TaskContext& task, const MailProgramMessage& message);

/// "mailto:" with the recipients, subject and body percent-encoded from UTF-8.
ByteString MailtoLink(std::wstring_view to, std::wstring_view subject, std::wstring_view body);
void OpenMailtoLink(std::wstring_view to, std::wstring_view subject, std::wstring_view body);

/// The name of the default mail program: the user's choice, else the machine's. True only when that program is
/// registered on the machine; the name may be filled all the same.
bool GetDefaultMailClient(WideString& name);
bool HasExtendedMapiDll(std::wstring_view programName);
/// Whether the text comes back unchanged from the ANSI code page.
bool FitsAnsiCodePage(std::wstring_view text);
bool IsMapiAvailable();

/// A program or library of the system folder, by its full path, so that nothing in the current folder can stand in.
WideString SystemFilePath(std::wstring_view fileName);

}  // namespace vesk
