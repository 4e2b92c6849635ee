#include <algorithm>
#include <cstdio>
#include <tuple>

#include "tool_protocol.h"
#include "vesk/core/byte_stream.h"
#include "vesk/core/child_tool.h"
#include "vesk/core/com.h"
#include "vesk/core/date_time.h"
#include "vesk/core/worker_thread.h"

namespace vesk {
namespace {

// In milliseconds.
constexpr uint32_t HeartbeatInterval = 1000;
constexpr uint32_t ProgressInterval = 250;
constexpr DWORD WaitSlice = 300;

constexpr UINT CrashExitCode = 1;
constexpr DWORD PossibleDeadlock = 0xC0000194;  // The headers name this status only for drivers.

/// In one write, so that messages stay whole.
void Send(Pipe& pipe, ToolMessage tag, ByteSpan payload = {}) {
    MemorySink message;
    message.WriteLittleEndian<ToolMessage>(tag);
    message.Write(payload);
    // A pipe that is broken has lost the parent, which wants nothing more of this program.
    std::ignore = pipe.Write(message.Bytes());
}

void SendText(Pipe& pipe, ToolMessage tag, std::wstring_view text) {
    text = text.substr(0, UINT16_MAX);
    MemorySink payload;
    payload.WriteLittleEndian<uint16_t>(static_cast<uint16_t>(text.size()));
    payload.Write(text.data(), text.size() * sizeof(wchar_t));
    Send(pipe, tag, payload.Bytes());
}

/// A tool that crashes ends quietly: its parent reports the failure.
LONG WINAPI EndOnCrash(EXCEPTION_POINTERS* crash) {
    switch (crash->ExceptionRecord->ExceptionCode) {
        case EXCEPTION_ACCESS_VIOLATION:
        case EXCEPTION_ILLEGAL_INSTRUCTION:
        case EXCEPTION_INT_DIVIDE_BY_ZERO:
        case EXCEPTION_FLT_DIVIDE_BY_ZERO:
        case EXCEPTION_STACK_OVERFLOW:
        case PossibleDeadlock:
            TerminateProcess(GetCurrentProcess(), CrashExitCode);
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

Pipe DuplicateStandardStream(DWORD stream) {
    UniqueKernelHandle copy;
    const HANDLE process = GetCurrentProcess();
    DuplicateHandle(process, GetStdHandle(stream), process, copy.put(), 0, FALSE, DUPLICATE_SAME_ACCESS);
    return Pipe(std::move(copy));
}

/// What a plug-in or codec prints must not be taken for messages.
void SilenceStandardOutput() {
    std::freopen("NUL", "w", stdout);
    SetStdHandle(STD_OUTPUT_HANDLE, nullptr);
}

}  // namespace

ToolChannel::ToolChannel(Pipe input, Pipe output)
    : input_(std::move(input)), output_(std::move(output)), lastHeartbeat_(MillisecondsNow()) {}

bool ToolChannel::ReadInput(std::span<uint8_t> block) {
    return input_.ReadExact(block);
}

void ToolChannel::SendResult(TaskResult result, ByteSpan block) {
    if (result == TaskResult::Cancelled) {
        Send(output_, ToolMessage::Cancelled);
    } else {
        Send(output_, result == TaskResult::Done ? ToolMessage::Done : ToolMessage::Failed, block);
    }
}

bool ToolChannel::IsCancelled() {
    if (const uint32_t now = MillisecondsNow(); now - lastHeartbeat_ >= HeartbeatInterval) {
        lastHeartbeat_ = now;
        Send(output_, ToolMessage::Heartbeat);
    }
    // A parent that has gone wants no more work either.
    return input_.Available() != size_t{0};
}

WaitResult ToolChannel::Wait(std::span<const HANDLE> handles, DWORD milliseconds) {
    while (!IsCancelled()) {
        const DWORD slice = std::min(milliseconds, WaitSlice);
        if (PlainTaskContext().WaitForAny(handles, slice) == WaitResult::Done) {
            return WaitResult::Done;
        }
        milliseconds -= milliseconds == INFINITE ? 0 : slice;
        if (milliseconds == 0) {
            return WaitResult::TimedOut;
        }
    }
    return WaitResult::Cancelled;
}

void ToolChannel::ReportError(std::wstring_view text) {
    SendText(output_, ToolMessage::Error, text);
}

void ToolChannel::SetStatusText(std::wstring_view text, int line) {
    constexpr int First = static_cast<int>(ToolMessage::FirstStatusLine);
    if (line >= 0 && line <= static_cast<int>(ToolMessage::LastStatusLine) - First) {
        SendText(output_, static_cast<ToolMessage>(First + line), text);
    }
}

void ToolChannel::SetProgress(double fraction) {
    const uint32_t now = MillisecondsNow();
    if (fraction >= 1 || !lastProgress_ || now - *lastProgress_ >= ProgressInterval) {
        lastProgress_ = now;
        Send(output_, ToolMessage::Progress, std::bit_cast<std::array<uint8_t, sizeof fraction>>(fraction));
    }
}

void ToolChannel::BeginIndeterminate() {
    Send(output_, ToolMessage::BeginIndeterminate);
}

void ToolChannel::EndIndeterminate() {
    Send(output_, ToolMessage::EndIndeterminate);
}

TaskResult RunRegisteredTool(std::wstring_view name, std::span<const ChildTool> tools) {
    const auto tool = std::ranges::find(tools, name, &ChildTool::name);
    if (tool == tools.end()) {
        return TaskResult::Failed;
    }
    SetThreadName(WideToUtf8(name));
    const ComScope com;
    SetUnhandledExceptionFilter(EndOnCrash);
    ToolChannel channel(DuplicateStandardStream(STD_INPUT_HANDLE), DuplicateStandardStream(STD_OUTPUT_HANDLE));
    SilenceStandardOutput();
    return tool->run(channel);
}

}  // namespace vesk
