#include "vesk/core/settings.h"

#include <shlwapi.h>

#include <array>
#include <cstring>

#include "../system/everyone_access.h"
#include "protected_name.h"
#include "vesk/core/byte_stream.h"
#include "vesk/core/format.h"
#include "vesk/core/number_text.h"
#include "vesk/core/product.h"

namespace vesk {
namespace {

SettingsKey ProductKey(HKEY root, std::wstring_view section) {
    return SettingsKey(root, Format(L"Software\\%s\\%s", MakerName, ProductName)).Child(section);
}

bool IsGone(LSTATUS deletion) {
    return deletion == ERROR_SUCCESS || deletion == ERROR_FILE_NOT_FOUND;
}

/// For RegEnumKeyExW or RegEnumValueW, which differ only in arguments that are not used here.
template <class Enumerate>
StringList Names(const UniqueRegistryKey& key, Enumerate enumerate) {
    constexpr DWORD MaxNameSize = 16384;
    StringList names;
    WideString name(MaxNameSize, L'\0');
    for (DWORD index = 0; key; ++index) {
        DWORD length = MaxNameSize;
        if (enumerate(key.get(), index, name.data(), &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
            break;
        }
        names.push_back(name.substr(0, length));
    }
    return names;
}

}  // namespace

SettingsKey SettingsKey::User(std::wstring_view section) {
    return ProductKey(HKEY_CURRENT_USER, section);
}

SettingsKey SettingsKey::Machine(std::wstring_view section) {
    return ProductKey(HKEY_LOCAL_MACHINE, section);
}

SettingsKey SettingsKey::Child(std::wstring_view name) const {
    return name.empty() ? *this : SettingsKey(root_, Format(L"%s\\%s", path_, name));
}

SettingsKey SettingsKey::Redirected() const {
    const RegistryRoot* scratch = ScopedRegistryRoot::Current();
    return scratch ? SettingsKey(HKEY_CURRENT_USER, Format(L"%s\\%p\\%s", scratch->path, root_, path_)) : *this;
}

UniqueRegistryKey SettingsKey::Open(REGSAM access) const {
    const SettingsKey real = Redirected();
    HKEY key = nullptr;
    return UniqueRegistryKey(RegOpenKeyExW(real.root_, real.path_.c_str(), 0, access, &key) == ERROR_SUCCESS ? key
                                                                                                             : nullptr);
}

UniqueRegistryKey SettingsKey::OpenOrCreate(REGSAM access) const {
    const SettingsKey real = Redirected();
    HKEY key = nullptr;
    const LSTATUS status = RegCreateKeyExW(real.root_, real.path_.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access,
                                           nullptr, &key, nullptr);
    return UniqueRegistryKey(status == ERROR_SUCCESS ? key : nullptr);
}

bool SettingsKey::Exists() const {
    return static_cast<bool>(Open(KEY_QUERY_VALUE));
}

bool SettingsKey::Create() const {
    return static_cast<bool>(OpenOrCreate(KEY_SET_VALUE));
}

bool SettingsKey::DeleteTree() const {
    const SettingsKey real = Redirected();
    return !path_.empty() && IsGone(SHDeleteKeyW(real.root_, real.path_.c_str()));
}

StringList SettingsKey::SubkeyNames() const {
    return Names(Open(KEY_READ), RegEnumKeyExW);
}

StringList SettingsKey::ValueNames() const {
    return Names(Open(KEY_READ), RegEnumValueW);
}

bool SettingsKey::OpenToAllUsers() const {
    const UniqueRegistryKey key = OpenOrCreate(WRITE_DAC);
    const auto descriptor = EveryoneAccessDescriptor();
    return key && descriptor &&
           RegSetKeySecurity(key.get(), DACL_SECURITY_INFORMATION, descriptor.get()) == ERROR_SUCCESS;
}

bool SettingsKey::ValueExists(std::wstring_view name) const {
    return ReadBinary(name).has_value();
}

bool SettingsKey::DeleteExactValue(std::wstring_view name) const {
    const UniqueRegistryKey key = Open(KEY_SET_VALUE);
    return key ? IsGone(RegDeleteValueW(key.get(), WideString(name).c_str())) : !ValueExists(name);
}

bool SettingsKey::DeleteValue(std::wstring_view name) const {
    const bool plainIsGone = DeleteExactValue(name);
    return DeleteExactValue(ProtectedName(name)) && plainIsGone;
}

std::optional<ByteBuffer> SettingsKey::ReadBinary(std::wstring_view name) const {
    const UniqueRegistryKey key = Open(KEY_QUERY_VALUE);
    const WideString valueName(name);
    ByteBuffer bytes;
    DWORD size = MAX_PATH;
    LSTATUS status = ERROR_MORE_DATA;
    while (key && status == ERROR_MORE_DATA) {
        bytes.resize(size);
        status = RegQueryValueExW(key.get(), valueName.c_str(), nullptr, nullptr, bytes.data(), &size);
    }
    if (status != ERROR_SUCCESS) {
        return std::nullopt;
    }
    bytes.resize(size);
    return bytes;
}

std::optional<WideString> SettingsKey::FindString(std::wstring_view name) const {
    const auto bytes = ReadBinary(name);
    if (!bytes) {
        return std::nullopt;
    }
    WideString text(bytes->size() / sizeof(wchar_t), L'\0');
    std::memcpy(text.data(), bytes->data(), text.size() * sizeof(wchar_t));
    return text.substr(0, text.find(L'\0'));
}

WideString SettingsKey::ReadString(std::wstring_view name, std::wstring_view fallback) const {
    return FindString(name).value_or(WideString(fallback));
}

int SettingsKey::ReadInt(std::wstring_view name, int fallback) const {
    const WideString text = ReadString(name);
    return text.empty() ? fallback : ParseInt(text);
}

int64_t SettingsKey::ReadInt64(std::wstring_view name, int64_t fallback) const {
    const WideString text = ReadString(name);
    return text.empty() ? fallback : ParseInt64(text);
}

bool SettingsKey::ReadBool(std::wstring_view name, bool fallback) const {
    const WideString text = ReadString(name);
    return text.empty() ? fallback : text.front() != L'0';
}

std::optional<uint32_t> SettingsKey::ReadDword(std::wstring_view name) const {
    const auto bytes = ReadBinary(name);
    return bytes ? MemoryReader(*bytes).ReadLittleEndian<uint32_t>() : std::nullopt;
}

bool SettingsKey::WriteValue(std::wstring_view name, DWORD type, const void* data, size_t size) const {
    const UniqueRegistryKey key = OpenOrCreate(KEY_SET_VALUE);
    return key && RegSetValueExW(key.get(), WideString(name).c_str(), 0, type, static_cast<const BYTE*>(data),
                                 static_cast<DWORD>(size)) == ERROR_SUCCESS;
}

bool SettingsKey::WriteString(std::wstring_view name, std::wstring_view text) const {
    return WriteValue(name, REG_SZ, WideString(text).c_str(), (text.size() + 1) * sizeof(wchar_t));
}

bool SettingsKey::WriteInt(std::wstring_view name, int64_t value) const {
    return WriteString(name, Format(L"%d", value));
}

bool SettingsKey::WriteBool(std::wstring_view name, bool value) const {
    return WriteString(name, value ? L"1" : L"0");
}

bool SettingsKey::WriteBinary(std::wstring_view name, ByteSpan bytes) const {
    return WriteValue(name, REG_BINARY, bytes.data(), bytes.size());
}

bool SettingsKey::WriteDword(std::wstring_view name, uint32_t value) const {
    return WriteValue(name, REG_DWORD, &value, sizeof value);
}

WideString ReadSettingString(std::wstring_view section, std::wstring_view name, std::wstring_view fallback) {
    return SettingsKey::User(section).ReadString(name, fallback);
}

int ReadSettingInt(std::wstring_view section, std::wstring_view name, int fallback) {
    return SettingsKey::User(section).ReadInt(name, fallback);
}

bool ReadSettingBool(std::wstring_view section, std::wstring_view name, bool fallback) {
    return SettingsKey::User(section).ReadBool(name, fallback);
}

bool WriteSettingString(std::wstring_view section, std::wstring_view name, std::wstring_view text) {
    return SettingsKey::User(section).WriteString(name, text);
}

bool WriteSettingInt(std::wstring_view section, std::wstring_view name, int64_t value) {
    return SettingsKey::User(section).WriteInt(name, value);
}

bool WriteSettingBool(std::wstring_view section, std::wstring_view name, bool value) {
    return SettingsKey::User(section).WriteBool(name, value);
}

bool UserSettingExists(std::wstring_view section, std::wstring_view name) {
    return SettingsKey::User(section).ValueExists(name);
}

bool DeleteSetting(std::wstring_view section, std::wstring_view name) {
    return SettingsKey::User(section).DeleteValue(name);
}

}  // namespace vesk
