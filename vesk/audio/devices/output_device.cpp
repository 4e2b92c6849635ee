#include "vesk/audio/output_device.h"

#include <mmsystem.h>

#include <dsound.h>

#include <algorithm>
#include <array>
#include <vector>

#include "vesk/core/dynamic_library.h"
#include "vesk/core/settings.h"

namespace vesk {
namespace {

constexpr wchar_t DefaultName[] = L"Standaardapparaat";
/// The longest name a setting holds.
constexpr size_t MostNameCharacters = 259;

WideString HeldName(std::wstring_view name) {
    return WideString(name.substr(0, MostNameCharacters));
}

/// In the order of OutputDeviceKind.
constexpr std::array<std::wstring_view, 4> KindPrefixes = {L"[MME]", L"[DirectSound]", L"[ASIO]", L"[CoreAudio]"};

OutputDeviceSetting NamedDevice(OutputDeviceKind kind, std::wstring_view name) {
    const WideString deviceName = HeldName(name);
    const WideString prefix(KindPrefixes[static_cast<size_t>(kind)]);
    return {.kind = kind, .displayName = HeldName(prefix + L" " + deviceName), .deviceName = deviceName};
}

using DeviceList = std::vector<OutputDeviceSetting>;

/// After the waveOut default and the waveOut devices.
int32_t FirstDirectSoundIndex() {
    return static_cast<int32_t>(waveOutGetNumDevs()) + 1;
}

DeviceList WaveOutDevices() {
    DeviceList devices = {NamedDevice(OutputDeviceKind::Mme, DefaultName)};
    for (UINT id = 0; id < waveOutGetNumDevs(); ++id) {
        WAVEOUTCAPSW caps{};
        if (waveOutGetDevCapsW(id, &caps, sizeof caps) != MMSYSERR_NOERROR) continue;
        devices.push_back(NamedDevice(OutputDeviceKind::Mme, caps.szPname));
        devices.back().waveDeviceId = id;
        devices.back().deviceIndex = static_cast<int32_t>(id) + 1;
    }
    return devices;
}

constexpr std::wstring_view PrimaryDriver = L"Primary Sound Driver";

struct DirectSoundList {
    size_t slots = 0;  // As many as the count found; a later list may bring fewer.
    DeviceList devices;
};

BOOL CALLBACK CountDirectSoundDevice(GUID*, const char*, const char*, void* count) {
    ++*static_cast<size_t*>(count);
    return TRUE;
}

BOOL CALLBACK CollectDirectSoundDevice(GUID* guid, const wchar_t* description, const wchar_t*, void* list) {
    auto& found = *static_cast<DirectSoundList*>(list);
    if (found.devices.size() >= found.slots) return TRUE;
    // The primary driver has no identifier, and may carry a description in the system's language.
    const bool primary = !guid || description == PrimaryDriver;
    OutputDeviceSetting device = NamedDevice(OutputDeviceKind::DirectSound, primary ? DefaultName : description);
    // A device by this name follows the system's default, so it is opened as the primary driver is.
    constexpr std::wstring_view DefaultPlayback = L"Default Playback Device";
    if (!primary && device.deviceName != DefaultPlayback) device.guid = *guid;
    device.deviceIndex = FirstDirectSoundIndex() + static_cast<int32_t>(found.devices.size());
    found.devices.push_back(std::move(device));
    return TRUE;
}

/// Loads the library for this one look and lets it go again; an open output holds its own reference.
DirectSoundList ListDirectSoundDevices() {
    DirectSoundList found;
    const DynamicLibrary library = DynamicLibrary::System(L"dsound.dll");
    const auto count = library.Find<decltype(DirectSoundEnumerateA)>("DirectSoundEnumerateA");
    const auto list = library.Find<decltype(DirectSoundEnumerateW)>("DirectSoundEnumerateW");
    if (!count || !list) return {};
    count(CountDirectSoundDevice, &found.slots);
    list(CollectDirectSoundDevice, &found);
    return found;
}

DeviceList DirectSoundDevices() {
    return ListDirectSoundDevices().devices;
}

int32_t UnplayableIndex() {
    return FirstDirectSoundIndex() + static_cast<int32_t>(ListDirectSoundDevices().slots);
}

DeviceList DevicesOf(OutputDeviceKind kind) {
    if (kind == OutputDeviceKind::Mme) return WaveOutDevices();
    return kind == OutputDeviceKind::DirectSound ? DirectSoundDevices() : DeviceList();
}

OutputDeviceKind KindOf(std::wstring_view text) {
    const std::wstring_view first(text.begin(), std::ranges::find_if(text, [](wchar_t c) { return c <= L' '; }));
    const auto prefix = std::ranges::find_if(KindPrefixes, [first](auto known) { return EqualsNoCase(known, first); });
    if (prefix == KindPrefixes.end()) return OutputDeviceKind::DirectSound;
    return static_cast<OutputDeviceKind>(prefix - KindPrefixes.begin());
}

std::wstring_view NameOf(std::wstring_view text) {
    if (text.starts_with(L'[')) {
        NextToken(text, L']');
        text = TrimStart(text);
    }
    return text == L"[Standaard Uitgaand Geluid]" ? DefaultName : text;
}

}  // namespace

StringList ListOutputDevices(OutputDeviceKind kind) {
    StringList entries;
    for (const OutputDeviceSetting& device : DevicesOf(kind)) entries.push_back(device.ListEntry());
    return entries;
}

OutputDeviceSetting ResolveOutputDevice(std::wstring_view name, OutputDeviceKind kind) {
    for (const OutputDeviceSetting& device : DevicesOf(kind)) {
        if (name.empty() || device.deviceName == name) return device;
    }
    // A waveOut name no longer present plays on the wave mapper.
    if (kind == OutputDeviceKind::Mme) return {.kind = kind, .deviceName = HeldName(name)};
    if (kind == OutputDeviceKind::DirectSound) {
        return {.kind = kind, .deviceIndex = FirstDirectSoundIndex(), .deviceName = HeldName(name)};
    }
    return {.kind = OutputDeviceKind::None, .deviceIndex = UnplayableIndex(), .deviceName = HeldName(name)};
}

OutputDeviceSetting MakeDefaultOutputDevice() {
    const DeviceList directSound = DirectSoundDevices();
    if (directSound.empty()) return NamedDevice(OutputDeviceKind::Mme, DefaultName);
    OutputDeviceSetting device = NamedDevice(OutputDeviceKind::DirectSound, DefaultName);
    device.deviceIndex = FirstDirectSoundIndex();
    return device;
}

OutputDeviceSetting ParseOutputDevice(std::wstring_view text) {
    const std::wstring_view name = NameOf(text);
    return name.empty() ? MakeDefaultOutputDevice() : ResolveOutputDevice(name, KindOf(text));
}

OutputDeviceSetting ReadOutputDeviceSetting(std::wstring_view section, std::wstring_view valueName) {
    return ParseOutputDevice(ReadSettingString(section, valueName));
}

bool WriteOutputDeviceSetting(const OutputDeviceSetting& setting, std::wstring_view section,
                              std::wstring_view valueName) {
    return WriteSettingString(section, valueName, setting.displayName);
}

}  // namespace vesk
