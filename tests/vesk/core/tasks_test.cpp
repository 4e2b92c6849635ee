/*
 * Runs real threads, windows, timers, mutexes and child processes to check how tasks start, stop
 * and report. Cancellation is the common thread: a stopped task must come out of its wait, and a
 * cancelled tool must leave no process behind. The window tests need PumpUntil, since notices and
 * timers reach this thread as messages. The process tests share a fixture that runs tools from
 * child_tools.exe and watches the child through its task.
 */
#include <gtest/gtest.h>
#include <tuple>

#include "tests/fixtures/vesk/core/recording_task.h"
#include "vesk/core/child_tool.h"
#include "vesk/core/command_line.h"
#include "vesk/core/data_folders.h"
#include "vesk/core/date_time.h"
#include "vesk/core/format.h"
#include "vesk/core/notify_window.h"
#include "vesk/core/number_text.h"
#include "vesk/core/path.h"
#include "vesk/core/worker_thread.h"

namespace vesk {
namespace {

// The condition is looked at only between messages, and GetMessageW blocks while there are none.
// Something must keep messages coming until done holds, or this waits for ever. WM_QUIT and errors
// end the loop as well.
void PumpUntil(const std::function<bool()>& done) {
    for (MSG message; !done() && GetMessageW(&message, nullptr, 0, 0) > 0;) {
        DispatchMessageW(&message);
    }
}

TEST(WorkerThread, StopEndsAnyWaitAndTheThreadCanStartAgain) {
    const UniqueKernelHandle never = MakeEvent(EventReset::Manual);
    std::vector<WaitResult> results;
    WorkerThread worker("Waiter", [&](TaskContext& task) {
        // Thread names come back cut to four characters: "Waiter" reads as "Wait".
        EXPECT_EQ(CurrentThreadName(), "Wait");
        results.push_back(task.WaitForHandle(never.get()));
    });
    // The second Start finds the thread running and succeeds without another run, or results would
    // hold more than two entries.
    ASSERT_TRUE(worker.Start() && worker.Start());
    worker.Stop();
    // The event is manual, so it stays signalled and the second run ends with Done at once.
    SetEvent(never.get());
    ASSERT_TRUE(worker.Start());
    WaitForSingleObject(worker.Handle(), INFINITE);
    EXPECT_EQ(results, (std::vector{WaitResult::Cancelled, WaitResult::Done}));
    EXPECT_FALSE(worker.IsRunning());
}

TEST(ThreadGroup, StopsAMemberThatWasStartedWhileItStopped) {
    std::atomic<int> ended = 0;
    ThreadGroup group;
    EXPECT_TRUE(group.Start("A", [&](TaskContext& task) {
        // Sleeps until StopAll cancels it, so B is started while the group is already stopping.
        // StopAll has to wait for B too, as B counts in ended and refers to locals of this test.
        task.Sleep();
        // Whether it ran shows in the count.
        std::ignore = group.Start("B", [&](TaskContext& late) {
            late.Sleep();
            ++ended;
        });
        ++ended;
    }));
    group.StopAll();
    EXPECT_EQ(ended, 2);
}

TEST(HiddenWindow, ItsUserDataIsItsOwnersToSet) {
    // An installer's instance window names there the window that a second installer brings forward.
    int heard = 0;
    const HiddenWindow window(L"VeskTestHiddenWindow", L"", HiddenWindow::Kind::MessageOnly,
                              [&](UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
                                  if (message != WM_APP) return std::nullopt;
                                  ++heard;
                                  return 7;
                              });
    // Had the window kept a pointer of its own in this slot, the next message would follow 0x1234.
    // The answer of 7 shows that it finds its handler by other means.
    SetWindowLongPtrW(window.Handle(), GWLP_USERDATA, 0x1234);
    EXPECT_EQ(SendMessageW(window.Handle(), WM_APP, 0, 0), 7);
    EXPECT_EQ(heard, 1);
}

TEST(NotifyWindow, DeliversInOrderOnItsOwnThreadUntilANoticeDestroysIt) {
    auto window = std::make_unique<NotifyWindow>();
    std::vector<int> delivered;
    // The owner's id is taken where the lambda is created, so it is that of the test's thread and
    // not that of the poster.
    WorkerThread poster("Post", [&, owner = GetCurrentThreadId()](TaskContext&) {
        for (const int number : {1, 2, 3}) {
            window->Post([&, owner, number] {
                EXPECT_EQ(GetCurrentThreadId(), owner);
                delivered.push_back(number);
                if (number == 2) {
                    // Destroys the window from within its own notice. The third notice is already
                    // queued by then and must be dropped.
                    window.reset();
                }
            });
        }
    });
    EXPECT_TRUE(poster.Start());
    // Waits for the poster, so it is done with window before the loop below can run the notice
    // that destroys it.
    poster.Stop();
    int ticks = 0;
    OneShotTimer once([&] { ++ticks; });
    // Pumping goes on to 100 ms although the first timer is due after 10, so that a timer that
    // repeats would be caught by the count of ticks.
    bool over = false;
    OneShotTimer end([&] { over = true; });
    once.Start(10);
    end.Start(100);
    PumpUntil([&] { return over && ticks > 0; });
    EXPECT_EQ(delivered, (std::vector{1, 2}));
    EXPECT_EQ(ticks, 1);
}

TEST(NamedMutex, HasOneHolder) {
    // The process id keeps test runs side by side from sharing one mutex.
    const WideString name = Format(L"VarneloTest%u", GetCurrentProcessId());
    const auto otherThreadGetsIt = [&] {
        bool acquired = false;
        // Windows gives a mutex to a thread, and its owner may take it again, so the attempt needs
        // another thread. The temporary worker has to end its thread on destruction, before
        // acquired is read.
        EXPECT_TRUE(WorkerThread("Try", [&](TaskContext&) { acquired = NamedMutex(name).Acquire(10); }).Start());
        return acquired;
    };
    NamedMutex mutex(name);
    ASSERT_TRUE(mutex.Acquire(0) && mutex.Acquire(0));
    EXPECT_FALSE(otherThreadGetsIt());
    // One Release undoes both calls of Acquire, so a repeated Acquire by the holder adds no count.
    mutex.Release();
    EXPECT_TRUE(otherThreadGetsIt());
}

class ChildProcess : public testing::Test {
protected:
    /// Notes whether the child was left running, by the process id that it announces.
    struct Task : RecordingTask {
        UniqueKernelHandle child;
        std::function<void()> onWait = [] {};

        void SetStatusText(std::wstring_view text, int line) override {
            RecordingTask::SetStatusText(text, line);
            // Texts that are no process id leave the handle empty. Opening it while the child
            // lives keeps it valid for waiting after the child has ended.
            child.reset(OpenProcess(SYNCHRONIZE, FALSE, ParseInt(text)));
        }
        WaitResult Wait(std::span<const HANDLE> handles, DWORD milliseconds) override {
            // Runs before each wait, which lets a test move the clock without real delay.
            onWait();
            return RecordingTask::Wait(handles, milliseconds);
        }
    };

    TaskResult RunTool(std::wstring_view name, ToolPatience patience = ToolPatience::Patient) {
        const TaskResult result = RunToolInChildProcess(name, program_, task_, block_, patience);
        // WAIT_TIMEOUT alone means that the child still runs. If no id was announced, the wait
        // fails with another value and the check passes.
        EXPECT_NE(WaitForSingleObject(task_.child.get(), 0), DWORD{WAIT_TIMEOUT}) << WideString(name);
        return result;
    }

    WideString program_ = JoinPath(ExecutableFolder(), L"child_tools.exe");
    ByteBuffer block_{1, 2, 3, 4, 5, 6, 7, 0};
    Task task_;
};

TEST_F(ChildProcess, RelaysReportsAndTheAnswer) {
    ASSERT_EQ(RunTool(L"Reverse"), TaskResult::Done);
    EXPECT_EQ(block_, (ByteBuffer{0, 7, 6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(task_.statusTexts, StringList{L"Bezig"});
    EXPECT_EQ(task_.progress, std::vector{1.0});
    // The tool's answer replaced block_, so this run starts from the reversed bytes with 0 in
    // front. It fails, and the tool's own error arrives in the task.
    EXPECT_EQ(RunTool(L"Reverse"), TaskResult::Failed);
    EXPECT_EQ(task_.errors, StringList{L"Leeg"});
}

TEST_F(ChildProcess, IsGoneAfterCancellationWhetherItListensOrNot) {
    task_.cancelAtProgress = 0.5;
    const std::pair<const wchar_t*, ToolPatience> runs[] = {
        {L"WaitForCancel", ToolPatience::Patient}, {L"Hang", ToolPatience::Patient}, {L"Hang", ToolPatience::Quick}};
    for (const auto& [name, patience] : runs) {
        // The previous run left the task cancelled, which would stop the next one before it began.
        task_.cancelled = false;
        EXPECT_EQ(RunTool(name, patience), TaskResult::Cancelled);
        // Proves that the child announced itself, so the check in RunTool looked at a real
        // process.
        EXPECT_TRUE(task_.child);
    }
}

TEST_F(ChildProcess, FailsWhenItCrashesFallsSilentOrDoesNotExist) {
    EXPECT_EQ(RunTool(L"Crash"), TaskResult::Failed);
    EXPECT_EQ(RunTool(L"NoSuchTool"), TaskResult::Failed);
    ScopedClock clock({});
    // Each wait counts as 30 seconds, so the silent tool runs out of patience at once.
    task_.onWait = [&] { clock->Advance(30'000); };
    EXPECT_EQ(RunTool(L"Hang", ToolPatience::Quick), TaskResult::Failed);
    program_ += L".missing";
    EXPECT_EQ(RunTool(L"Reverse"), TaskResult::Failed);
}

TEST_F(ChildProcess, ReceivesAQuotedArgumentUnchanged) {
    // Holds the hard cases for Windows quoting: blanks, a quote, a backslash before a quote, a
    // pair of backslashes and one at the end, which could escape the closing quote.
    const WideString argument = L"a \"b\\\" -c \\\\ d\\";
    PipedProcess child =
        SpawnWithOutputPipe(Format(L"%s -echo %s", QuoteArgument(program_), QuoteArgument(argument))).value();
    // The argument is plain ASCII, so its UTF-8 form has as many bytes as it has characters. The
    // read of 0 bytes afterwards shows that nothing more was printed.
    ByteBuffer output(argument.size());
    EXPECT_TRUE(child.output.ReadExact(output));
    EXPECT_EQ(Utf8ToWide(AsText(output)), argument);
    EXPECT_EQ(child.output.Read(output), 0u);
}

}  // namespace
}  // namespace vesk
