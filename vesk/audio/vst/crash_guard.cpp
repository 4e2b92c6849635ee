#include "crash_guard.h"

#include <windows.h>

#include "vesk/audio/vst_plugin_host.h"
#include "vesk/core/format.h"
#include "vesk/core/product.h"

// The compiler has no __try, so the one stack frame that catches is written by hand. Its handler unwinds to that frame
// and makes the call answer false.

#ifdef _WIN64

extern "C" void GuardLanding();

extern "C" EXCEPTION_DISPOSITION GuardHandler(EXCEPTION_RECORD*, void* frame, CONTEXT*, DISPATCHER_CONTEXT* dispatch) {
    CONTEXT scratch{};
    RtlUnwindEx(frame, reinterpret_cast<void*>(&GuardLanding), nullptr, nullptr, &scratch, dispatch->HistoryTable);
    return ExceptionContinueSearch;
}

asm(R"(
    .text
    .globl CallUnderGuard
    .seh_proc CallUnderGuard
CallUnderGuard:
    subq $40, %rsp
    .seh_stackalloc 40
    .seh_endprologue
    .seh_handler GuardHandler, @except
    movq %rcx, %rax
    movq %rdx, %rcx
    call *%rax
    movl $1, %eax
GuardLanding:
    nop
    addq $40, %rsp
    ret
    .seh_endproc
)");

#else

asm(R"(
    .text
    .globl _CallUnderGuard
_CallUnderGuard:
    pushl %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    pushl $GuardHandler
    pushl %fs:0
    movl %esp, %fs:0
    movl %esp, %ebx
    pushl 32(%ebx)
    call *28(%ebx)
    movl %ebx, %esp
    movl $1, %eax
GuardLanding:
    popl %fs:0
    addl $4, %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret

GuardHandler:
    movl 4(%esp), %eax
    testl $6, 4(%eax)       # Someone else is unwinding:
    movl $1, %eax           # continue the search.
    jz 1f
    ret
1:  movl 8(%esp), %ebx      # The guard's registration record, kept on the stack across the unwinding.
    pushl %ebx
    pushl $0
    pushl $0
    pushl $2f
    pushl %ebx
    call _RtlUnwind@16
2:  movl (%esp), %esp
    emms                    # Empties the floating-point stack.
    xorl %eax, %eax
    jmp GuardLanding
)");

#endif

namespace vesk {

void ShowPluginCrashMessage(const WideString& pluginName) {
    constexpr size_t LongestMessage = 259;
    WideString message = Format(
        L"Een bug in de VST-plug-in '%s' heeft %s gecrasht. Als dit blijft gebeuren moet u '%s' verwijderen uit uw "
        L"project.",
        pluginName, ProductName, pluginName);
    if (message.size() > LongestMessage) message.resize(LongestMessage);
    if (const auto* handler = ScopedPluginCrashHandler::Current()) return (*handler)(message);
    MessageBoxW(nullptr, message.c_str(), L"VST Crash", MB_TASKMODAL | MB_ICONERROR);
}

}  // namespace vesk
