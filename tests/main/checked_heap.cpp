// The heap of the checked build, which stands in for the address sanitiser that MinGW lacks.
//
// New blocks are filled with a pattern and followed by a guard. A freed block is poisoned and held back for a while:
// a pointer read from it faults when followed, and a write to it is found when the block is finally released.
#include <windows.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "heap_use.h"

namespace {

constexpr uint64_t LiveMark = 0x4556494C4556494C;
constexpr uint64_t FreedMark = 0x4545524645455246;
constexpr uint64_t Guard = 0xFDFDFDFDFDFDFDFD;
constexpr unsigned char FreshByte = 0xCD;
constexpr unsigned char PoisonByte = 0xDD;
constexpr size_t QuarantineBlocks = 16384;
constexpr size_t QuarantineBytes = 64 << 20;

struct alignas(16) Block {
    size_t size;
    uint64_t mark;

    unsigned char* Bytes() { return reinterpret_cast<unsigned char*>(this + 1); }
};

[[noreturn]] void Fail(const char* fault) {
    std::fprintf(stderr, "checked heap: %s\n", fault);
    std::abort();
}

void CheckUntouched(Block& block) {
    const unsigned char* bytes = block.Bytes();
    const bool poisoned = block.size == 0 || (bytes[0] == PoisonByte && !std::memcmp(bytes, bytes + 1, block.size - 1));
    if (!poisoned || block.mark != FreedMark) Fail("a block was written to after it was freed");
}

// A first-in, first-out queue of freed blocks. It is never destroyed, so it works until the process ends.
class Quarantine {
public:
    void Hold(Block* block) {
        AcquireSRWLockExclusive(&lock_);
        while (count_ == blocks_.size() || (count_ > 0 && bytes_ + block->size > QuarantineBytes)) ReleaseOldest();
        blocks_[(first_ + count_++) % blocks_.size()] = block;
        bytes_ += block->size;
        ReleaseSRWLockExclusive(&lock_);
    }

    void CheckAll() {
        if (!TryAcquireSRWLockExclusive(&lock_)) return;  // held by a thread that the exit has ended
        while (count_ > 0) ReleaseOldest();
        ReleaseSRWLockExclusive(&lock_);
    }

private:
    void ReleaseOldest() {
        Block* block = blocks_[first_];
        first_ = (first_ + 1) % blocks_.size();
        --count_;
        bytes_ -= block->size;
        CheckUntouched(*block);
        std::free(block);
    }

    SRWLOCK lock_ = SRWLOCK_INIT;
    std::array<Block*, QuarantineBlocks> blocks_{};
    size_t first_ = 0;
    size_t count_ = 0;
    size_t bytes_ = 0;
};

constinit Quarantine quarantine;
// Of the blocks that are handed out; those in quarantine are not.
constinit std::atomic<size_t> bytesInUse = 0;
constinit std::atomic<size_t> peakBytes = 0;

void CountAllocation(size_t size) {
    const size_t now = bytesInUse += size;
    for (size_t peak = peakBytes; now > peak && !peakBytes.compare_exchange_weak(peak, now);) {
    }
}
// Nests: the heap refuses while any refusal of the thread lives.
thread_local int refusals = 0;
[[maybe_unused]] const int checkAtExit = std::atexit([] { quarantine.CheckAll(); });

}  // namespace

// The array and nothrow forms of the standard library call these.
void* operator new(size_t size) {
    constexpr size_t Overhead = sizeof(Block) + sizeof Guard;
    if (refusals > 0) throw std::bad_alloc();
    for (;;) {
        if (auto* block = static_cast<Block*>(size <= PTRDIFF_MAX ? std::malloc(size + Overhead) : nullptr)) {
            *block = {size, LiveMark};
            std::memset(block->Bytes(), FreshByte, size);
            std::memcpy(block->Bytes() + size, &Guard, sizeof Guard);
            CountAllocation(size);
            return block->Bytes();
        }
        const std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}

void operator delete(void* memory) noexcept {
    if (!memory) return;
    Block* block = static_cast<Block*>(memory) - 1;
    if (block->mark == FreedMark) Fail("a block was freed twice");
    if (block->mark != LiveMark) Fail("the bytes before a block were overwritten");
    if (std::memcmp(block->Bytes() + block->size, &Guard, sizeof Guard)) Fail("a write went past the end of a block");
    block->mark = FreedMark;
    bytesInUse -= block->size;
    std::memset(block->Bytes(), PoisonByte, block->size);
    quarantine.Hold(block);
}

void operator delete(void* memory, size_t) noexcept {
    operator delete(memory);
}

ScopedHeapRefusal::ScopedHeapRefusal() {
    ++refusals;
}

ScopedHeapRefusal::~ScopedHeapRefusal() {
    --refusals;
}

size_t HeapBytesInUse() {
    return bytesInUse;
}

size_t HeapPeakBytes() {
    return peakBytes;
}

void ResetHeapPeak() {
    peakBytes = bytesInUse.load();
}
