#include "vesk/core/features.h"

#include <array>
#include <atomic>
#include <mutex>
#include <random>

#include "vesk/core/settings.h"

namespace vesk {
namespace {

constexpr wchar_t ChoicesName[] = L"SVar";
constexpr size_t ShortKeyLength = 4;
constexpr wchar_t ShortKeyOffShift = 12;

constexpr std::wstring_view Keys[] = {
#define VESK_FEATURE(name, key) L##key,
#include "vesk/core/features.inc"
#undef VESK_FEATURE
};

enum class Known : uint8_t { NotYet, Off, On };

WideString Token(std::wstring_view key, bool on) {
    WideString token(key);
    if (key.size() != ShortKeyLength) {
        token += on ? L"on" : L"off";
    } else if (!on) {
        token.back() += ShortKeyOffShift;
    }
    return token;
}

/// Tokens follow one another without separators: each starts at a capital that follows another kind of character.
std::wstring_view TakeToken(std::wstring_view& cursor) {
    constexpr std::wstring_view Capitals = L"ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const std::wstring_view token =
        cursor.substr(0, cursor.find_first_of(Capitals, cursor.find_first_not_of(Capitals)));
    cursor.remove_prefix(token.size());
    return token;
}

bool DrawBit() {
    static std::mt19937 generator{std::random_device{}()};
    return (generator() & 1) != 0;
}

}  // namespace

bool PickFeatureVariant(std::wstring_view key) {
    static std::mutex mutex;
    const std::scoped_lock lock(mutex);
    const WideString choices = ReadSVar();
    const WideString onToken = Token(key, true);
    const WideString offToken = Token(key, false);
    for (std::wstring_view rest = choices; !rest.empty();) {
        if (const std::wstring_view token = TakeToken(rest); token == onToken || token == offToken) {
            return token == onToken;
        }
    }
    const bool on = DrawBit();
    WriteSettingString(sections::Software, ChoicesName, choices + (on ? onToken : offToken));
    return on;
}

bool IsFeatureOn(Feature feature) {
    if (const FeatureChoices* choices = ScopedFeatures::Current()) {
        const auto found = choices->chosen.find(feature);
        return found == choices->chosen.end() ? choices->others : found->second;
    }
    static std::array<std::atomic<Known>, std::size(Keys)> cache;
    const auto index = static_cast<size_t>(feature);
    if (cache[index] == Known::NotYet) {
        cache[index] = PickFeatureVariant(Keys[index]) ? Known::On : Known::Off;
    }
    return cache[index] == Known::On;
}

WideString ReadSVar() {
    return ReadSettingString(sections::Software, ChoicesName);
}

WideString ReadInstallerSVar() {
    return ReadSettingString(sections::Software, L"InstallerSVar");
}

FeatureChoices FeatureChoices::Only(std::initializer_list<Feature> features) {
    FeatureChoices choices;
    for (const Feature feature : features) {
        choices.Set(feature, true);
    }
    return choices;
}

}  // namespace vesk
