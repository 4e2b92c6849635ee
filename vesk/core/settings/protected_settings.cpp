#include <windows.h>

#include <wincrypt.h>

#include <array>
#include <mutex>

#include "protected_name.h"
#include "vesk/core/settings.h"

// The key derives from a pass phrase that is itself a setting. That keeps a secret from being read off at a glance; it
// is no defence against a program that runs as the same user.

namespace vesk {
namespace {

constexpr wchar_t PassPhraseName[] = L"PassPhrase";
constexpr size_t PassPhraseLength = 10;

void ReleaseProvider(HCRYPTPROV provider) {
    CryptReleaseContext(provider, 0);
}

/// Drawn on first use. Empty when none could be stored, since what it enciphered could never be read again.
ByteString PassPhrase(HCRYPTPROV provider) {
    static std::mutex mutex;
    const std::scoped_lock lock(mutex);
    WideString phrase = ReadSettingString(sections::Software, PassPhraseName);
    if (phrase.empty()) {
        std::array<uint32_t, PassPhraseLength> draws;
        if (!CryptGenRandom(provider, sizeof draws, reinterpret_cast<BYTE*>(draws.data()))) {
            return {};
        }
        for (const uint32_t draw : draws) {
            phrase += static_cast<wchar_t>(L'a' + draw % (L'z' - L'a' + 1));
        }
        if (!WriteSettingString(sections::Software, PassPhraseName, phrase)) {
            return {};
        }
    }
    return WideToUtf8(phrase);
}

/// Enciphers or deciphers: with RC4 the two are the same.
bool ApplyKeyStream(ByteBuffer& bytes) {
    UniqueHandle<HCRYPTPROV, ReleaseProvider> provider;
    if (!CryptAcquireContextW(provider.put(), nullptr, MS_DEF_PROV_W, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT)) {
        return false;
    }
    const ByteString phrase = PassPhrase(provider.get());
    UniqueHandle<HCRYPTHASH, CryptDestroyHash> hash;
    UniqueHandle<HCRYPTKEY, CryptDestroyKey> key;
    auto size = static_cast<DWORD>(bytes.size());
    return !phrase.empty() && CryptCreateHash(provider.get(), CALG_MD5, 0, 0, hash.put()) &&
           CryptHashData(hash.get(), AsBytes(phrase).data(), static_cast<DWORD>(phrase.size()), 0) &&
           CryptDeriveKey(provider.get(), CALG_RC4, hash.get(), CRYPT_EXPORTABLE, key.put()) &&
           (bytes.empty() || CryptEncrypt(key.get(), 0, TRUE, 0, bytes.data(), &size, size));
}

/// A copy of a secret is overwritten before its memory is freed, so that a crash dump cannot carry it.
template <class Bytes>
void Wipe(Bytes& bytes) {
    SecureZeroMemory(bytes.data(), bytes.size() * sizeof(bytes[0]));
}

}  // namespace

bool SettingsKey::WriteProtected(std::wstring_view name, std::wstring_view secret) const {
    ByteString utf8 = WideToUtf8(secret);
    ByteBuffer bytes(utf8.begin(), utf8.end());
    Wipe(utf8);
    const bool written = ApplyKeyStream(bytes) && WriteBinary(ProtectedName(name), bytes) && DeleteExactValue(name);
    Wipe(bytes);
    return written;
}

std::optional<WideString> SettingsKey::ReadProtected(std::wstring_view name) const {
    // Under another pass phrase the bytes come out as noise.
    if (auto bytes = ReadBinary(ProtectedName(name)); bytes && ApplyKeyStream(*bytes)) {
        std::optional<WideString> secret;
        if (IsValidUtf8(AsText(*bytes))) secret = Utf8ToWide(AsText(*bytes));
        Wipe(*bytes);
        if (secret) return secret;
    }
    return FindString(name);
}

}  // namespace vesk
