#include "vesk/core/random_seed.h"

#include <windows.h>

#include <cstdlib>
#include <ctime>

namespace vesk {

void SeedRandom() {
    static thread_local bool seeded = false;
    if (seeded) return;
    const auto now = static_cast<unsigned>(std::time(nullptr));
    srand(now ^ GetCurrentProcessId() ^ GetTickCount() ^ (GetCurrentThreadId() << 18));
    seeded = true;
}

}  // namespace vesk
