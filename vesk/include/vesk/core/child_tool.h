#pragma once

#include <functional>
#include <span>

#include "vesk/core/process.h"
#include "vesk/core/strings.h"
#include "vesk/core/task_context.h"

// Work that might crash or hang runs as a named tool in a child copy of the program, started with "-exe" and the
// tool's name. Parent and child agree on the size of one block, which carries the request in and the answer out.

namespace vesk {

inline constexpr wchar_t ToolOption[] = L"-exe";

enum class ToolPatience {
    /// Two hours of silence are allowed, and a moment to end after cancellation.
    Patient,
    /// Ninety seconds of silence, and none.
    Quick,
};

/// Relays the child's reports to the task. Failed when the child cannot start, crashes, stays silent or says so.
/// No process is left behind.
[[nodiscard]] TaskResult RunToolInChildProcess(std::wstring_view toolName, const WideString& programPath,
                                               TaskContext& task, std::span<uint8_t> block, ToolPatience patience);

/// The child's side. Asking IsCancelled, or waiting, also tells the parent that the child is alive.
class ToolChannel final : public TaskContext {
public:
    ToolChannel(Pipe input, Pipe output);

    [[nodiscard]] bool ReadInput(std::span<uint8_t> block);
    void SendResult(TaskResult result, ByteSpan block);

    bool IsCancelled() override;
    void ReportError(std::wstring_view text) override;
    void SetStatusText(std::wstring_view text, int line) override;
    void SetProgress(double fraction) override;
    void BeginIndeterminate() override;
    void EndIndeterminate() override;

private:
    WaitResult Wait(std::span<const HANDLE> handles, DWORD milliseconds) override;

    Pipe input_;
    Pipe output_;
    uint32_t lastHeartbeat_;
    std::optional<uint32_t> lastProgress_;
};

struct ChildTool {
    std::wstring_view name;
    /// Reads its input from the channel, and sends its result there.
    std::function<TaskResult(ToolChannel&)> run;
};

/// What a program does instead of starting when its arguments are "-exe" and a name: runs that one of its tools
/// over the standard streams. The exit code is then 0 for Done and 1 otherwise.
[[nodiscard]] TaskResult RunRegisteredTool(std::wstring_view name, std::span<const ChildTool> tools);

}  // namespace vesk
