// Tools that behave, and tools that do not, for the tests of the child-process protocol.
#include <algorithm>
#include <array>
#include <cstdio>

#include "vesk/core/child_tool.h"
#include "vesk/core/command_line.h"

using namespace vesk;

namespace {

using Block = std::array<uint8_t, 8>;

// Succeeds if the block can be read and its first byte is not 0: 1 to 8 comes back as 8 to 1. A
// failure reports an error and still sends the reversed block.
TaskResult Reverse(ToolChannel& channel) {
    Block block{};
    const TaskResult result = channel.ReadInput(block) && block.front() != 0 ? TaskResult::Done : TaskResult::Failed;
    std::puts("chatter of a plug-in");
    // Pushes the chatter out now, ahead of the status and the result, instead of at exit.
    std::fflush(stdout);
    channel.SetStatusText(L"Bezig", 1);
    channel.SetProgress(1);
    if (result == TaskResult::Failed) {
        channel.ReportError(L"Leeg");
    }
    std::ranges::reverse(block);
    channel.SendResult(result, block);
    return result;
}

/// Tells the parent its process id, and that it has started.
void Announce(ToolChannel& channel) {
    Block block{};
    // A failed read is ignored, since the callers make no use of the input.
    static_cast<void>(channel.ReadInput(block));
    channel.SetStatusText(std::to_wstring(GetCurrentProcessId()), 0);
    channel.SetProgress(0.5);
}

TaskResult WaitForCancel(ToolChannel& channel) {
    Announce(channel);
    channel.Sleep();
    channel.SendResult(TaskResult::Cancelled, {});
    return TaskResult::Cancelled;
}

TaskResult Hang(ToolChannel& channel) {
    Announce(channel);
    // The system's Sleep, not the channel's, so nothing that arrives on the channel ends it.
    Sleep(INFINITE);
    return TaskResult::Failed;
}

TaskResult Crash(ToolChannel& channel) {
    Announce(channel);
    // Nothing here handles the exception, so the return below is not reached.
    RaiseException(EXCEPTION_ACCESS_VIOLATION, EXCEPTION_NONCONTINUABLE, 0, nullptr);
    return TaskResult::Done;
}

}  // namespace

int wmain() {
    if (const auto text = GetCommandLineValue(L"-echo")) {
        // The comparison gives exit code 0 when the text was written and 1 when fputs failed.
        return std::fputs(WideToUtf8(*text).c_str(), stdout) < 0;
    }
    const ChildTool tools[] = {
        {L"Reverse", Reverse}, {L"WaitForCancel", WaitForCancel}, {L"Hang", Hang}, {L"Crash", Crash}};
    return RunRegisteredTool(GetCommandLineValue(ToolOption).value_or(L""), tools) == TaskResult::Done ? 0 : 1;
}
