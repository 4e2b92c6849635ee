#include <algorithm>
#include <tuple>

#include "tool_protocol.h"
#include "vesk/core/child_tool.h"
#include "vesk/core/command_line.h"
#include "vesk/core/date_time.h"
#include "vesk/core/format.h"

namespace vesk {
namespace {

// In milliseconds.
constexpr uint32_t PatientSilenceLimit = 7'200'000;
constexpr uint32_t QuickSilenceLimit = 90'000;
constexpr DWORD PollInterval = 200;
constexpr DWORD GracePeriod = 6 * PollInterval;
constexpr DWORD ExitLimit = 5000;

constexpr DWORD OutputPipeSize = 32768;

/// The parent's side of one run of a tool.
class ToolSession {
public:
    ToolSession(PipedProcess child, TaskContext& task, ToolPatience patience)
        : child_(std::move(child)), task_(task), patience_(patience) {}

    TaskResult Run(std::span<uint8_t> block) {
        std::optional<TaskResult> result;
        if (!child_.input.Write(block)) {
            result = TaskResult::Failed;
        }
        while (!result) {
            result = RelayMessage(block);
        }
        EndChild();
        return *result;
    }

private:
    enum class Interruption { None, Cancelled, Silent, Gone };

    /// Never blocks on the pipe, so that a child that stops in mid-message cannot hang its parent.
    bool Receive(void* destination, size_t size) {
        const uint32_t silenceLimit = patience_ == ToolPatience::Quick ? QuickSilenceLimit : PatientSilenceLimit;
        const uint32_t start = MillisecondsNow();
        std::span rest(static_cast<uint8_t*>(destination), size);
        while (!rest.empty() && interruption_ == Interruption::None) {
            // Asked before looking in the pipe: all that an ended child wrote is there by then.
            const bool ended = !child_.IsRunning();
            const size_t waiting = child_.output.Available().value_or(0);
            if (task_.IsCancelled()) {
                interruption_ = Interruption::Cancelled;
            } else if (waiting > 0) {
                rest = rest.subspan(child_.output.Read(rest.first(std::min(waiting, rest.size()))));
            } else if (ended) {
                interruption_ = Interruption::Gone;
            } else if (MillisecondsNow() - start > silenceLimit) {
                interruption_ = Interruption::Silent;
            } else if (task_.WaitForHandle(child_.process.get(), PollInterval) == WaitResult::Cancelled) {
                interruption_ = Interruption::Cancelled;
            }
        }
        return interruption_ == Interruption::None;
    }

    /// Answers the result once there is one.
    std::optional<TaskResult> RelayMessage(std::span<uint8_t> block) {
        ToolMessage tag;
        if (!Receive(&tag, sizeof tag)) {
            return interruption_ == Interruption::Cancelled ? TaskResult::Cancelled : TaskResult::Failed;
        }
        switch (tag) {
            case ToolMessage::Done:
            case ToolMessage::Failed:
                if (ByteBuffer answer(block.size()); Receive(answer.data(), answer.size())) {
                    std::ranges::copy(answer, block.begin());
                    return tag == ToolMessage::Done ? TaskResult::Done : TaskResult::Failed;
                }
                break;
            case ToolMessage::Cancelled:
                return TaskResult::Cancelled;
            case ToolMessage::Progress:
                if (double fraction; Receive(&fraction, sizeof fraction)) {
                    task_.SetProgress(fraction > 0 ? std::min(fraction, 1.0) : 0);
                }
                break;
            case ToolMessage::BeginIndeterminate:
                task_.BeginIndeterminate();
                break;
            case ToolMessage::EndIndeterminate:
                task_.EndIndeterminate();
                break;
            default:
                if (tag >= ToolMessage::Error) {
                    RelayText(tag);
                }
        }
        return std::nullopt;
    }

    void RelayText(ToolMessage tag) {
        uint16_t length = 0;
        Receive(&length, sizeof length);
        WideString text(length, L'\0');
        if (!Receive(text.data(), text.size() * sizeof(wchar_t))) {
            return;
        }
        if (tag == ToolMessage::Error) {
            task_.ReportError(text);
        } else if (tag <= ToolMessage::LastStatusLine) {
            task_.SetStatusText(text, static_cast<int>(tag) - static_cast<int>(ToolMessage::FirstStatusLine));
        }
    }

    void EndChild() {
        DWORD allowed = interruption_ == Interruption::Silent ? 0 : ExitLimit;
        if (interruption_ == Interruption::Cancelled) {
            // A child that cannot be told has gone already, or is stopped below when its time is up.
            std::ignore = child_.input.Write({&ToolStopRequest, 1});
            allowed = patience_ == ToolPatience::Quick ? 0 : GracePeriod;
        }
        child_.input.Close();
        child_.output.Close();
        if (!child_.WaitForExit(allowed)) {
            child_.Terminate();
            child_.WaitForExit(ExitLimit);
        }
    }

    PipedProcess child_;
    TaskContext& task_;
    ToolPatience patience_;
    Interruption interruption_ = Interruption::None;
};

}  // namespace

TaskResult RunToolInChildProcess(std::wstring_view toolName, const WideString& programPath, TaskContext& task,
                                 std::span<uint8_t> block, ToolPatience patience) {
    // With room for the block and the stop request, writing never waits for the child.
    const auto inputPipeSize = static_cast<DWORD>(block.size() + sizeof ToolStopRequest);
    auto child = SpawnWithPipes(Format(L"%s %s %s", QuoteArgument(programPath), ToolOption, QuoteArgument(toolName)),
                                inputPipeSize, OutputPipeSize);
    return child ? ToolSession(std::move(*child), task, patience).Run(block) : TaskResult::Failed;
}

}  // namespace vesk
