// The handler that g++ calls for a call of a pure virtual function, in place of the run time's. It has a file of its
// own, because the compiler marks it weak and names the mark after the first other symbol of its file.
#include <cstdlib>

#include "vesk/install/crash_report.h"

extern "C" [[noreturn]] void __cxa_pure_virtual() {
    vesk::OnPureVirtualCall();
    std::abort();
}
