#pragma once

#include <windows.h>

#include "vesk/core/strings.h"

namespace vesk {

enum class OutputDeviceKind { Mme, DirectSound, Asio, CoreAudio, None };

/// Names the sound card to play on. Only the kinds Mme and DirectSound can be played.
struct OutputDeviceSetting {
    static constexpr UINT WaveMapper = static_cast<UINT>(-1);

    OutputDeviceKind kind = OutputDeviceKind::Mme;
    GUID guid{};                     // The DirectSound device; null for the default one.
    UINT waveDeviceId = WaveMapper;  // The waveOut device.
    /// The place in one list of every device: 0 the waveOut default, then the waveOut devices, then the DirectSound
    /// ones, and after them every device that cannot be played.
    int32_t deviceIndex = 0;
    /// What is stored: the name after a prefix for its kind. Empty for a device that is no longer there.
    WideString displayName;
    WideString deviceName;

    /// The entry of ListOutputDevices that stands for this device.
    const WideString& ListEntry() const { return kind == OutputDeviceKind::DirectSound ? deviceName : displayName; }
};

/// The entries to choose from, the default device first. Only those of Mme have a prefix.
StringList ListOutputDevices(OutputDeviceKind kind);
/// From a stored display name or an entry of ListOutputDevices.
OutputDeviceSetting ParseOutputDevice(std::wstring_view text);
OutputDeviceSetting ResolveOutputDevice(std::wstring_view name, OutputDeviceKind kind);
OutputDeviceSetting MakeDefaultOutputDevice();

/// Where the device for scores, previews and the metronome is stored.
inline constexpr wchar_t PlayerSection[] = L"Player";
inline constexpr wchar_t PlayerDeviceValue[] = L"Device";

OutputDeviceSetting ReadOutputDeviceSetting(std::wstring_view section = PlayerSection,
                                            std::wstring_view valueName = PlayerDeviceValue);
bool WriteOutputDeviceSetting(const OutputDeviceSetting& setting, std::wstring_view section = PlayerSection,
                              std::wstring_view valueName = PlayerDeviceValue);

}  // namespace vesk
