#pragma once

#include <windows.h>

#include <optional>

#include "vesk/core/service.h"
#include "vesk/core/strings.h"
#include "vesk/core/unique_handle.h"

namespace vesk {

/// The sections of the product's settings that more than one part of the program uses.
namespace sections {
inline constexpr wchar_t Settings[] = L"Settings";
inline constexpr wchar_t Software[] = L"Software";
inline constexpr wchar_t MainWindow[] = L"MainWindow";
inline constexpr wchar_t Email[] = L"Email";
inline constexpr wchar_t UsageStats[] = L"UsageStats";
inline constexpr wchar_t UsageStatsChoice[] = L"UsageStatsChoice";
inline constexpr wchar_t VstiPlugins[] = L"VSTi Plugins";
}  // namespace sections

/// Names a registry key and holds nothing open, so any thread may use it. Numbers and booleans are stored as text.
/// An empty value name means the key's default value. Writes create the key.
class SettingsKey {
public:
    /// Any key under HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE or another root.
    SettingsKey(HKEY root, WideString path) : root_(root), path_(std::move(path)) {}
    /// A section of this user's settings; the product's own key for an empty section.
    static SettingsKey User(std::wstring_view section);
    static SettingsKey Machine(std::wstring_view section);

    SettingsKey Child(std::wstring_view name) const;
    const WideString& Path() const { return path_; }

    bool Exists() const;
    bool Create() const;
    /// With all its values and subkeys. True when it is gone.
    bool DeleteTree() const;
    StringList SubkeyNames() const;
    StringList ValueNames() const;
    /// Creates the key and lets every user change it and its subkeys.
    bool OpenToAllUsers() const;

    bool ValueExists(std::wstring_view name) const;
    /// Removes the protected form too. True when both are gone.
    bool DeleteValue(std::wstring_view name) const;

    std::optional<WideString> FindString(std::wstring_view name) const;
    WideString ReadString(std::wstring_view name, std::wstring_view fallback = {}) const;
    // A missing or empty value gives the fallback.
    int ReadInt(std::wstring_view name, int fallback = 0) const;
    int64_t ReadInt64(std::wstring_view name, int64_t fallback = 0) const;
    bool ReadBool(std::wstring_view name, bool fallback = false) const;
    std::optional<ByteBuffer> ReadBinary(std::wstring_view name) const;
    /// A REG_DWORD, as keys of the system hold them.
    std::optional<uint32_t> ReadDword(std::wstring_view name) const;

    bool WriteString(std::wstring_view name, std::wstring_view text) const;
    bool WriteInt(std::wstring_view name, int64_t value) const;
    bool WriteBool(std::wstring_view name, bool value) const;
    bool WriteBinary(std::wstring_view name, ByteSpan bytes) const;
    bool WriteDword(std::wstring_view name, uint32_t value) const;

    /// Stores a secret enciphered, or not at all, and removes a plain value of that name.
    [[nodiscard]] bool WriteProtected(std::wstring_view name, std::wstring_view secret) const;
    /// Falls back on a plain value of that name.
    std::optional<WideString> ReadProtected(std::wstring_view name) const;

private:
    SettingsKey Redirected() const;
    UniqueRegistryKey Open(REGSAM access) const;
    UniqueRegistryKey OpenOrCreate(REGSAM access) const;
    bool WriteValue(std::wstring_view name, DWORD type, const void* data, size_t size) const;
    bool DeleteExactValue(std::wstring_view name) const;

    HKEY root_;
    WideString path_;
};

// Short forms for this user's settings.

WideString ReadSettingString(std::wstring_view section, std::wstring_view name, std::wstring_view fallback = {});
int ReadSettingInt(std::wstring_view section, std::wstring_view name, int fallback);
bool ReadSettingBool(std::wstring_view section, std::wstring_view name, bool fallback);
bool WriteSettingString(std::wstring_view section, std::wstring_view name, std::wstring_view text);
bool WriteSettingInt(std::wstring_view section, std::wstring_view name, int64_t value);
bool WriteSettingBool(std::wstring_view section, std::wstring_view name, bool value);
bool UserSettingExists(std::wstring_view section, std::wstring_view name);
bool DeleteSetting(std::wstring_view section, std::wstring_view name);

/// While a ScopedRegistryRoot lives, every SettingsKey of any root lies below this path of HKEY_CURRENT_USER.
struct RegistryRoot {
    WideString path;
};

using ScopedRegistryRoot = ScopedOverride<RegistryRoot>;

}  // namespace vesk
