#pragma once

#include <windows.h>

#include <optional>

#include "vesk/core/service.h"
#include "vesk/core/strings.h"
#include "vesk/core/task_context.h"

namespace vesk {

// The maker's other programs: whether one is installed, where it lies, how it is started, and installing it on
// demand. `currentOnly` looks only under the maker's current name, not under the name it had before.

bool IsSuiteProgramInstalled(std::wstring_view key, bool currentOnly);
/// Its program key exists, under either name of the maker.
bool IsSuiteProgramRegistered(std::wstring_view key);
std::optional<WideString> ReadSuiteProgramSetting(bool currentOnly, std::wstring_view key, std::wstring_view name);
/// The first executable that exists in the program's usual folders.
std::optional<WideString> FindSuiteProgramPath(std::wstring_view key, bool currentOnly);
/// The command of its executable: the quoted path and a "%s" for the argument.
std::optional<WideString> FormatSuiteCommandLine(std::wstring_view key, bool currentOnly);

/// Puts the argument in the place of the one "%s" of a command that a program stored; "%%" stands for "%". Nothing
/// else of the command is read as a format.
WideString ExpandSiblingCommand(std::wstring_view command, std::wstring_view argument);
/// A path or argument in quotes, so that blanks and a stored value cannot split it or add options.
WideString QuoteCommandArgument(std::wstring_view value);

/// The folders under which the programs are looked for; a test sets its own.
struct SuiteProgramFolders {
    WideString programFiles;
    WideString appData;
};

using ScopedSuiteProgramFolders = ScopedOverride<SuiteProgramFolders>;

/// What starting a sibling needs to know.
struct SiblingRunRequest {
    /// Put in place of the command's "%s", a quoted path for example; may be empty.
    WideString argument;
    WideString key;
    /// A value of the program's settings that holds a ready command, or empty for its executable.
    WideString commandValue;
    WideString installerId;
    WideString displayName;
    /// Until the program has ended, also when it hands the work to an instance that was running already.
    bool wait = false;
    bool currentOnly = false;
};

/// What the user is told of a missing program while no server can fetch it.
WideString UnfetchableProgramText(std::wstring_view displayName);

/// Installs a program of the maker through its installer component and waits until it counts as installed. With no
/// server to fetch it from it reports so once and fails.
[[nodiscard]] TaskResult InstallSuiteProgram(TaskContext& task, std::wstring_view displayName,
                                             std::wstring_view installerId, std::wstring_view key, bool currentOnly,
                                             std::wstring_view tag);

/// Finds or installs the program and starts it. Done when it started (and ended, when asked to wait).
[[nodiscard]] TaskResult RunSibling(const SiblingRunRequest& request, TaskContext& task);
/// The same under a progress window with the title.
TaskResult RunSiblingWithProgress(HWND owner, const WideString& title, const SiblingRunRequest& request);

// The maker's programs that this one hands work to. Each is true when the program started.

bool RunAudioEditor(HWND owner);
/// The argument is the quoted path of an audio file.
bool EditInAudioEditorAndWait(HWND owner, const WideString& argument);
bool RunConverter(HWND owner);
bool RunMetronome(HWND owner);
bool RunTuner(HWND owner);
bool RunTranscriber(HWND owner);
bool RunMixer(HWND owner);
/// The argument is the quoted path of a MIDI file.
bool OpenInMixer(HWND owner, const WideString& argument);

/// Starts a command in a normal window and waits until it is ready for input. False when it could not start.
bool StartSuiteProgram(const WideString& commandLine);

}  // namespace vesk
