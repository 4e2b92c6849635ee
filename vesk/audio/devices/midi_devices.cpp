#include <windows.h>

#include <mmsystem.h>

#include <algorithm>
#include <array>

#include "software_midi_port.h"
#include "vesk/audio/midi_port.h"
#include "vesk/core/service.h"
#include "vesk/core/unique_handle.h"

namespace vesk {
namespace {

bool Succeeded(MMRESULT result) {
    return result == MMSYSERR_NOERROR;
}

/// A device of the system, through its MIDI stream interface.
class SystemMidiPort final : public MidiPort {
public:
    SystemMidiPort(int deviceId, Callbacks callbacks)
        : deviceId_(static_cast<UINT>(deviceId)), callbacks_(std::move(callbacks)) {}
    ~SystemMidiPort() override { Close(); }

    bool Open() override {
        if (!Succeeded(midiStreamOpen(&stream_, &deviceId_, 1, reinterpret_cast<DWORD_PTR>(&OnStreamMessage),
                                      reinterpret_cast<DWORD_PTR>(this), CALLBACK_FUNCTION))) {
            stream_ = nullptr;
            return false;
        }
        header_ = {.lpData = reinterpret_cast<char*>(events_.data()), .dwBufferLength = sizeof events_};
        if (!Succeeded(midiOutPrepareHeader(Out(), &header_, sizeof header_))) Close();
        return stream_ != nullptr;
    }

    bool Close() override {
        if (!stream_) return false;
        Stop();
        const bool unprepared = Succeeded(midiOutUnprepareHeader(Out(), &header_, sizeof header_));
        return Succeeded(midiStreamClose(std::exchange(stream_, nullptr))) && unprepared;
    }

    bool Start(int division) override {
        lastTick_ = 0;
        MIDIPROPTIMEDIV property{sizeof property, static_cast<DWORD>(division)};
        return Succeeded(
                   midiStreamProperty(stream_, reinterpret_cast<BYTE*>(&property), MIDIPROP_SET | MIDIPROP_TIMEDIV)) &&
               Succeeded(midiStreamRestart(stream_));
    }

    bool Stop() override { return Succeeded(midiStreamStop(stream_)); }

    int32_t GetTimeMs() override {
        MMTIME time{.wType = TIME_MS};
        const bool known = Succeeded(midiStreamPosition(stream_, &time, sizeof time)) && time.wType == TIME_MS;
        return known ? static_cast<int32_t>(time.u.ms) : 0;
    }

    bool SendBlock(std::span<const MidiStreamRecord> records) override {
        // The driver still reads the events of the last block.
        if (header_.dwFlags & MHDR_INQUEUE) return false;
        int32_t tick = lastTick_;
        for (size_t index = 0; index < records.size(); ++index) {
            const MidiStreamRecord& record = records[index];
            const int32_t delta = std::max(record.time - tick, 0);
            events_[index] = {static_cast<DWORD>(delta), 0, record.eventWord};
            tags_[index] = record.isChannelMessage ? record.tag : MidiEvent::NoTag;
            tick += delta;
        }
        header_.dwBytesRecorded = static_cast<DWORD>(records.size() * sizeof(ShortEvent));
        if (!Succeeded(midiStreamOut(stream_, &header_, sizeof header_))) return false;
        lastTick_ = tick;
        return true;
    }

    bool SendNow(const MidiEvent& event) override { return Succeeded(midiOutShortMsg(Out(), event.ShortMessage())); }

private:
    /// A MIDIEVENT without parameters.
    struct ShortEvent {
        DWORD deltaTicks;
        DWORD streamId;
        DWORD event;
    };

    static void CALLBACK OnStreamMessage(HMIDIOUT, UINT message, DWORD_PTR instance, DWORD_PTR, DWORD_PTR) {
        const auto& port = *reinterpret_cast<const SystemMidiPort*>(instance);
        const size_t index = port.header_.dwOffset / sizeof(ShortEvent);
        if (message == MOM_DONE) port.callbacks_.blockDone();
        if (message == MOM_POSITIONCB && index < port.tags_.size()) port.callbacks_.eventPlayed(port.tags_[index]);
    }

    HMIDIOUT Out() const { return reinterpret_cast<HMIDIOUT>(stream_); }

    UINT deviceId_;
    Callbacks callbacks_;
    HMIDISTRM stream_ = nullptr;
    MIDIHDR header_{};
    int32_t lastTick_ = 0;
    std::array<ShortEvent, MaxBlockEvents> events_{};
    std::array<int32_t, MaxBlockEvents> tags_{};
};

class SystemMidiInputPort final : public MidiInputPort {
public:
    explicit SystemMidiInputPort(Receiver receiver) : receiver_(std::move(receiver)) {}
    ~SystemMidiInputPort() override { Close(); }

    bool Open(int deviceId) {
        return Succeeded(midiInOpen(device_.put(), static_cast<UINT>(deviceId), reinterpret_cast<DWORD_PTR>(&OnInput),
                                    reinterpret_cast<DWORD_PTR>(&receiver_), CALLBACK_FUNCTION));
    }

    bool Start() override { return Succeeded(midiInStart(device_.get())); }

    bool Close() override {
        if (!device_) return false;
        const HMIDIIN device = device_.release();
        midiInReset(device);
        return Succeeded(midiInClose(device));
    }

private:
    static void CALLBACK OnInput(HMIDIIN, UINT message, DWORD_PTR receiver, DWORD_PTR data, DWORD_PTR timestamp) {
        if (message != MIM_DATA) return;
        (*reinterpret_cast<Receiver*>(receiver))(static_cast<uint32_t>(data), static_cast<uint32_t>(timestamp));
    }

    Receiver receiver_;
    UniqueHandle<HMIDIIN, midiInClose> device_;
};

template <class Caps>
StringList DeviceNames(UINT count, MMRESULT(WINAPI* getCaps)(UINT_PTR, Caps*, UINT)) {
    StringList names;
    for (UINT id = 0; id < count; ++id) {
        Caps caps{};
        getCaps(id, &caps, sizeof caps);
        names.emplace_back(caps.szPname);
    }
    return names;
}

class SystemMidiDevices final : public MidiDevices {
public:
    StringList OutputNames() override {
        const StringList names = DeviceNames(midiOutGetNumDevs(), midiOutGetDevCapsW);
        return names.empty() ? StringList{L"Ingebouwde synthesizer"} : names;
    }

    std::unique_ptr<MidiPort> CreateOutput(int deviceId, MidiPort::Callbacks callbacks) override {
        if (deviceId == 0 && midiOutGetNumDevs() == 0) return CreateSoftwareMidiPort(std::move(callbacks));
        return std::make_unique<SystemMidiPort>(deviceId, std::move(callbacks));
    }

    StringList InputNames() override { return DeviceNames(midiInGetNumDevs(), midiInGetDevCapsW); }

    std::unique_ptr<MidiInputPort> OpenInput(int deviceId, MidiInputPort::Receiver receiver) override {
        auto port = std::make_unique<SystemMidiInputPort>(std::move(receiver));
        return port->Open(deviceId) ? std::move(port) : nullptr;
    }
};

WideString NameAt(const StringList& names, int index) {
    return index >= 0 && index < std::ssize(names) ? names[static_cast<size_t>(index)] : WideString();
}

}  // namespace

MidiDevices& MidiDevices::Current() {
    static SystemMidiDevices system;
    MidiDevices* const substitute = ScopedService<MidiDevices>::Current();
    return substitute ? *substitute : system;
}

StringList GetMidiOutputNames() {
    return MidiDevices::Current().OutputNames();
}

StringList GetMidiInputNames() {
    return MidiDevices::Current().InputNames();
}

WideString GetMidiOutputName(int deviceId) {
    return NameAt(GetMidiOutputNames(), deviceId);
}

WideString GetMidiInputName(int deviceId) {
    return NameAt(GetMidiInputNames(), deviceId);
}

}  // namespace vesk
