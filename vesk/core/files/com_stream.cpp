#include "vesk/core/com_stream.h"

#include <atomic>

namespace vesk {
namespace {

/// What reading and writing streams share: counting, seeking and telling the size.
template <class Bytes>
class ComStream : public IStream {
public:
    explicit ComStream(Bytes& bytes) : bytes_(bytes) {}
    virtual ~ComStream() = default;

    STDMETHODIMP QueryInterface(REFIID id, void** object) override {
        if (id != __uuidof(IUnknown) && id != __uuidof(ISequentialStream) && id != __uuidof(IStream)) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = static_cast<IStream*>(this);
        AddRef();
        return S_OK;
    }

    STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }

    STDMETHODIMP_(ULONG) Release() override {
        const ULONG left = --references_;
        if (left == 0) {
            delete this;
        }
        return left;
    }

    STDMETHODIMP Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* reached) override {
        const uint64_t base = origin == STREAM_SEEK_CUR ? bytes_.Tell() : origin == STREAM_SEEK_END ? bytes_.Size() : 0;
        // An origin that no stream knows goes to the start.
        MoveTo(origin > STREAM_SEEK_END ? 0 : base + static_cast<uint64_t>(move.QuadPart));
        if (reached) {
            reached->QuadPart = bytes_.Tell();
        }
        return S_OK;
    }

    STDMETHODIMP Stat(STATSTG* status, DWORD flags) override {
        *status = {};
        status->type = STGTY_STREAM;
        status->cbSize.QuadPart = bytes_.Size();
        if ((flags & STATFLAG_NONAME) == 0) {
            status->pwcsName = static_cast<wchar_t*>(CoTaskMemAlloc(sizeof(wchar_t)));
            if (!status->pwcsName) {
                return E_OUTOFMEMORY;
            }
            *status->pwcsName = L'\0';
        }
        return S_OK;
    }

    STDMETHODIMP Read(void*, ULONG, ULONG*) override { return E_NOTIMPL; }
    STDMETHODIMP Write(const void*, ULONG, ULONG*) override { return E_NOTIMPL; }
    STDMETHODIMP CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override { return E_NOTIMPL; }
    STDMETHODIMP SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
    STDMETHODIMP Commit(DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP Revert() override { return E_NOTIMPL; }
    STDMETHODIMP LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP Clone(IStream**) override { return E_NOTIMPL; }

protected:
    virtual void MoveTo(uint64_t position) = 0;

    Bytes& bytes_;

private:
    std::atomic<ULONG> references_ = 1;
};

class SourceStream final : public ComStream<ByteSource> {
public:
    using ComStream::ComStream;

    STDMETHODIMP Read(void* destination, ULONG count, ULONG* read) override {
        const auto delivered = static_cast<ULONG>(bytes_.Read(destination, count));
        if (read) {
            *read = delivered;
        }
        return delivered == count ? S_OK : S_FALSE;
    }

    STDMETHODIMP CopyTo(IStream* target, ULARGE_INTEGER count, ULARGE_INTEGER* read, ULARGE_INTEGER* written) override {
        std::array<uint8_t, 8192> chunk;
        uint64_t copied = 0;
        while (target && copied < count.QuadPart) {
            const auto wanted = static_cast<size_t>(std::min<uint64_t>(chunk.size(), count.QuadPart - copied));
            const auto size = static_cast<ULONG>(bytes_.Read(chunk.data(), wanted));
            ULONG taken = 0;
            if (size == 0 || target->Write(chunk.data(), size, &taken) != S_OK || taken != size) {
                break;
            }
            copied += size;
        }
        for (ULARGE_INTEGER* total : {read, written}) {
            if (total) {
                total->QuadPart = copied;
            }
        }
        return target && copied == count.QuadPart ? S_OK : S_FALSE;
    }

private:
    void MoveTo(uint64_t position) override { bytes_.SeekTo(position); }
};

class SinkStream final : public ComStream<ByteSink> {
public:
    using ComStream::ComStream;

    STDMETHODIMP Write(const void* source, ULONG count, ULONG* written) override {
        const bool ok = bytes_.Write(source, count);
        if (written) {
            *written = ok ? count : 0;
        }
        return ok ? S_OK : STG_E_MEDIUMFULL;
    }

private:
    /// Encoders seek past the end to leave room, as in a file: the gap becomes zeros.
    void MoveTo(uint64_t position) override {
        constexpr uint64_t MaxGap = 1 << 24;
        if (position > bytes_.Size() + MaxGap) {
            return;
        }
        bytes_.SeekTo(std::min(position, bytes_.Size()));
        while (bytes_.Tell() < position && bytes_.WriteByte(0)) {
        }
    }
};

}  // namespace

ComPtr<IStream> MakeComStream(ByteSource& source) {
    return ComPtr<IStream>::Adopt(new SourceStream(source));
}

ComPtr<IStream> MakeComStream(ByteSink& sink) {
    return ComPtr<IStream>::Adopt(new SinkStream(sink));
}

}  // namespace vesk
