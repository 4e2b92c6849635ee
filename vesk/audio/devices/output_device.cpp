/*
 * Turns the text of a setting into an output device that can be opened, and a device back into
 * text. The text is split into a kind prefix and a name, and the name is looked up among the
 * devices present at that moment; nothing is cached, so every lookup enumerates again. One index
 * range runs through the waveOut default, the waveOut devices and the DirectSound devices, with
 * one index past them for kinds that cannot be played here. A name that is not found still yields
 * a setting that keeps the name.
 */
#include "vesk/audio/output_device.h"

#include <mmsystem.h>

#include <dsound.h>

#include <algorithm>
#include <array>
#include <optional>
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
    // Both names are cut separately: after "[DirectSound] ", which takes 14 characters, the
    // display name has room for 245 of the 259 that the device name may hold.
    const WideString deviceName = HeldName(name);
    const WideString prefix(KindPrefixes[static_cast<size_t>(kind)]);
    return {.kind = kind, .displayName = HeldName(prefix + L" " + deviceName), .deviceName = deviceName};
}

using DeviceList = std::vector<OutputDeviceSetting>;

/// After the waveOut default and the waveOut devices.
int32_t FirstDirectSoundIndex() {
    // Counted at each call, so the DirectSound indexes shift when a waveOut device comes or goes.
    // With two waveOut devices the first DirectSound index is 3.
    return static_cast<int32_t>(waveOutGetNumDevs()) + 1;
}

DeviceList WaveOutDevices() {
    DeviceList devices = {NamedDevice(OutputDeviceKind::Mme, DefaultName)};
    for (UINT id = 0; id < waveOutGetNumDevs(); ++id) {
        WAVEOUTCAPSW caps{};
        // A device that cannot be queried is left out, but the later ones keep their index, as
        // that follows from the id and not from the place in the list.
        if (waveOutGetDevCapsW(id, &caps, sizeof caps) != MMSYSERR_NOERROR) continue;
        devices.push_back(NamedDevice(OutputDeviceKind::Mme, caps.szPname));
        devices.back().waveDeviceId = id;
        devices.back().deviceIndex = static_cast<int32_t>(id) + 1;
    }
    return devices;
}

constexpr std::wstring_view PrimaryDriver = L"Primary Sound Driver";

/// The descriptions in enumeration order, in as many slots as the count found; a later list may bring fewer, and
/// the slots it leaves stay empty.
using DirectSoundSlots = std::vector<WideString>;

BOOL CALLBACK CountDirectSoundDevice(GUID*, const char*, const char*, void* count) {
    ++*static_cast<size_t*>(count);
    return TRUE;
}

BOOL CALLBACK CollectDirectSoundDevice(GUID*, const wchar_t* description, const wchar_t*, void* slots) {
    auto& found = *static_cast<DirectSoundSlots*>(slots);
    const auto empty = std::ranges::find_if(found, [](const WideString& slot) { return slot.empty(); });
    // Devices beyond the counted slots are passed over, so the list never grows past the count.
    if (empty == found.end()) return TRUE;
    *empty = HeldName(description == PrimaryDriver ? std::wstring_view(DefaultName) : description);
    return TRUE;
}

/// Loads the library for this one look and lets it go again; an open output holds its own reference.
DirectSoundSlots ListDirectSoundDevices() {
    const DynamicLibrary library = DynamicLibrary::System(L"dsound.dll");
    const auto count = library.Find<decltype(DirectSoundEnumerateA)>("DirectSoundEnumerateA");
    const auto list = library.Find<decltype(DirectSoundEnumerateW)>("DirectSoundEnumerateW");
    if (!count || !list) return {};
    size_t slots = 0;
    count(CountDirectSoundDevice, &slots);
    DirectSoundSlots found(slots);
    list(CollectDirectSoundDevice, &found);
    return found;
}

struct GuidSearch {
    std::wstring_view description;
    std::optional<GUID> guid;  // Set once a device of that description is met; null for the primary driver.
};

BOOL CALLBACK FindDirectSoundGuid(GUID* guid, const wchar_t* description, const wchar_t*, void* search) {
    auto& wanted = *static_cast<GuidSearch*>(search);
    // Returning TRUE goes on to the next device; FALSE below ends the enumeration, so the first
    // match wins.
    if (!EqualsNoCase(description, wanted.description)) return TRUE;
    wanted.guid = guid ? *guid : GUID{};
    return FALSE;
}

/// The device to open for a description; the null GUID, which opens the default device, when none matches.
GUID DirectSoundGuidOf(std::wstring_view description) {
    // The primary driver is listed under the default name, which matches no description here and
    // so ends at the null GUID as well.
    GuidSearch search{.description = description == L"Default Playback Device" ? PrimaryDriver : description};
    const DynamicLibrary library = DynamicLibrary::System(L"dsound.dll");
    const auto list = library.Find<decltype(DirectSoundEnumerateW)>("DirectSoundEnumerateW");
    if (list) list(FindDirectSoundGuid, &search);
    return search.guid.value_or(GUID{});
}

OutputDeviceSetting DirectSoundDevice(const DirectSoundSlots& slots, size_t slot) {
    OutputDeviceSetting device = NamedDevice(OutputDeviceKind::DirectSound, slots[slot]);
    // With two waveOut devices, slot 1 gets index 3 + 1 = 4.
    device.deviceIndex = FirstDirectSoundIndex() + static_cast<int32_t>(slot);
    device.guid = DirectSoundGuidOf(device.deviceName);
    return device;
}

OutputDeviceSetting ResolveDirectSoundDevice(std::wstring_view name) {
    const DirectSoundSlots slots = ListDirectSoundDevices();
    // An empty name takes the first slot. Otherwise the match is exact, including case, and the
    // first of several equal names is taken.
    const auto found = name.empty() ? slots.begin() : std::ranges::find(slots, name);
    if (found != slots.end()) return DirectSoundDevice(slots, static_cast<size_t>(found - slots.begin()));
    return {
        .kind = OutputDeviceKind::DirectSound, .deviceIndex = FirstDirectSoundIndex(), .deviceName = HeldName(name)};
}

int32_t UnplayableIndex() {
    // One past the last DirectSound device: two waveOut and three DirectSound devices give 3 + 3 =
    // 6.
    return FirstDirectSoundIndex() + static_cast<int32_t>(ListDirectSoundDevices().size());
}

OutputDeviceKind KindOf(std::wstring_view text) {
    // The prefix ends at the first blank or control character, so "[mme] Speakers" is compared as
    // "[mme]" and matches whatever its case. Text without a known prefix counts as DirectSound.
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
    if (kind == OutputDeviceKind::Mme) {
        for (const OutputDeviceSetting& device : WaveOutDevices()) entries.push_back(device.displayName);
    } else if (kind == OutputDeviceKind::DirectSound) {
        for (const WideString& description : ListDirectSoundDevices()) {
            // The descriptions go out without a prefix, unlike the waveOut names; KindOf takes
            // such bare text for DirectSound, so it still resolves to the right kind.
            if (!description.empty()) entries.push_back(description);
        }
    }
    return entries;
}

OutputDeviceSetting ResolveOutputDevice(std::wstring_view name, OutputDeviceKind kind) {
    if (kind == OutputDeviceKind::DirectSound) return ResolveDirectSoundDevice(name);
    if (kind == OutputDeviceKind::Mme) {
        for (const OutputDeviceSetting& device : WaveOutDevices()) {
            // The default comes first in the list, so an empty name selects it.
            if (name.empty() || device.deviceName == name) return device;
        }
        // A waveOut name no longer present plays on the wave mapper.
        return {.kind = kind, .deviceName = HeldName(name)};
    }
    // ASIO and CoreAudio prefixes are recognised but end here, as a device of kind None that keeps
    // its name.
    return {.kind = OutputDeviceKind::None, .deviceIndex = UnplayableIndex(), .deviceName = HeldName(name)};
}

OutputDeviceSetting MakeDefaultOutputDevice() {
    if (ListDirectSoundDevices().empty()) return NamedDevice(OutputDeviceKind::Mme, DefaultName);
    OutputDeviceSetting device = NamedDevice(OutputDeviceKind::DirectSound, DefaultName);
    device.deviceIndex = FirstDirectSoundIndex();
    return device;
}

OutputDeviceSetting ParseOutputDevice(std::wstring_view text) {
    const std::wstring_view name = NameOf(text);
    // A prefix with no name after it loses its kind too: "[MME]" alone gives the general default,
    // which is DirectSound when that lists any device.
    return name.empty() ? MakeDefaultOutputDevice() : ResolveOutputDevice(name, KindOf(text));
}

OutputDeviceSetting ReadOutputDeviceSetting(std::wstring_view section, std::wstring_view valueName) {
    return ParseOutputDevice(ReadSettingString(section, valueName));
}

bool WriteOutputDeviceSetting(const OutputDeviceSetting& setting, std::wstring_view section,
                              std::wstring_view valueName) {
    // The display name carries the prefix, from which ParseOutputDevice learns the kind again.
    return WriteSettingString(section, valueName, setting.displayName);
}

}  // namespace vesk
