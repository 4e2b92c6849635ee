/*
 * Keeps the user's presets in one sorted list beside a fixed built-in table and looks tunings up
 * by name, program or pitches. The lookups share Find, which walks the built-in table before the
 * user's list. An edit is made on a copy of the user's list and handed to Commit, which saves the
 * copy and only then puts it in place of the old list. The user's list starts empty and is filled
 * from a store by SetStore, which calls Rebuild.
 */
#include "score/model/instruments/tuning_presets.h"

#include <algorithm>
#include <array>
#include <initializer_list>

namespace varnelo {

namespace {

/// The pitches start with the string on the bottom line.
TuningPreset Preset(const wchar_t* name, int program, int family, int frets, std::initializer_list<uint8_t> pitches) {
    // The true marks the preset as built in, which makes UpdateUserPreset refuse it; presets made
    // from user data leave the flag false.
    return {name, Tuning(program, family, pitches, frets), true};
}

}  // namespace

TuningPresets& TuningPresets::Instance() {
    static TuningPresets presets;
    return presets;
}

std::span<const TuningPreset> TuningPresets::BuiltIn() {
    // The order decides which entry a search returns when several match: program 24 with six
    // strings gives "Gitaar - Standaard", since it precedes the other six-string entries. The
    // table is static and built once, so pointers into it stay valid when the user's presets
    // change.
    static const std::array presets{
        Preset(L"Dulcimer - DAA", 15, 0, 14, {50, 57, 69}),
        Preset(L"Dulcimer - DAD", 15, 0, 14, {62, 57, 50}),
        Preset(L"Gitaar - Standaard", 24, 0, 21, {40, 45, 50, 55, 59, 64}),
        Preset(L"Gitaar - D Afstemming", 24, 0, 21, {38, 45, 50, 54, 57, 62}),
        Preset(L"Gitaar - Dubbel D", 24, 0, 21, {38, 45, 50, 55, 59, 62}),
        Preset(L"Gitaar - Drop D", 24, 0, 21, {38, 45, 50, 55, 59, 64}),
        Preset(L"Gitaar - G Afstemming", 24, 0, 21, {38, 43, 50, 55, 59, 62}),
        Preset(L"Gitaar - 7 Snaar", 24, 0, 21, {35, 40, 45, 50, 55, 59, 64}),
        Preset(L"Gitaar - 8 Snaar", 24, 0, 21, {30, 35, 40, 45, 50, 55, 59, 64}),
        Preset(L"Ukulele", 24, 1, 19, {67, 60, 64, 69}),
        Preset(L"Ukulele - D Afstemming", 24, 1, 19, {69, 62, 66, 71}),
        Preset(L"Ukulele - Lage G", 24, 1, 19, {55, 60, 64, 69}),
        Preset(L"Gitaar - 12 Snaren", 25, 1, 21, {40, 45, 50, 55, 59, 64}),
        Preset(L"Mandoline", 25, 2, 20, {55, 62, 69, 76}),
        Preset(L"Gitaar - 8-snarige Hawaiian Steel", 26, 1, 21, {36, 40, 48, 52, 55, 57, 60, 64}),
        Preset(L"Gitaar - 10-snarige Hawaiian Staal", 26, 1, 21, {35, 38, 40, 42, 44, 47, 51, 52, 54, 56}),
        Preset(L"Bas - 4 Snaar", 33, 0, 19, {28, 33, 38, 43}),
        Preset(L"Bas - 5 Snaar", 33, 0, 19, {23, 28, 33, 38, 43}),
        Preset(L"Bas - 6 Snaar", 33, 0, 19, {23, 28, 33, 38, 43, 48}),
        Preset(L"Bas - 7 Snaar", 33, 0, 19, {18, 23, 28, 33, 38, 43, 48}),
        Preset(L"Sitar - 7 Snaar", 104, 0, 22, {53, 48, 43, 36, 55, 60, 72}),
        Preset(L"Sitar - 6 Snaar", 104, 1, 22, {53, 43, 36, 55, 60, 72}),
        Preset(L"Banjo - 4 Snaar", 105, 0, 19, {50, 55, 59, 62}),
        Preset(L"Banjo - C Afstemming", 105, 0, 19, {67, 48, 55, 59, 62}),
        Preset(L"Banjo - D Afstemming", 105, 0, 19, {67, 50, 54, 57, 62}),
        Preset(L"Banjo - Dubbel C", 105, 0, 19, {67, 48, 55, 60, 62}),
        Preset(L"Banjo - G Modaal", 105, 0, 19, {67, 50, 55, 60, 62}),
        Preset(L"Banjo - G Afstemming", 105, 0, 19, {67, 50, 55, 59, 62}),
        Preset(L"Banjo - Plectrum", 105, 0, 19, {50, 55, 59, 62}),
        Preset(L"Banjo - Tenor", 105, 0, 19, {60, 67, 74, 81}),
        Preset(L"Luit", 24, 255, 12, {43, 48, 53, 57, 62, 67}),
        Preset(L"Vihuela", 25, 255, 5, {45, 50, 55, 59, 64, 69}),
        Preset(L"Gamba", 42, 255, 20, {38, 43, 48, 52, 57, 62}),
    };
    return presets;
}

Tuning TuningPresets::DefaultTuning(int program, int strings) {
    constexpr int Frets = 21;
    constexpr std::array<uint8_t, 6> SixStrings{40, 45, 50, 55, 59, 64};
    constexpr std::array<uint8_t, 8> EightStrings{30, 35, 40, 45, 50, 55, 59, 64};

    // Keeps the count between 1 and MaxStrings, so a request for 0 strings gives one string. Four
    // strings take the first four of SixStrings: 40, 45, 50, 55.
    const auto count = static_cast<size_t>(std::clamp(strings, 1, Tuning::MaxStrings));
    std::span<const uint8_t> guitar = EightStrings;
    if (count <= SixStrings.size()) guitar = SixStrings;
    Tuning tuning(program, 0, guitar.first(std::min(count, guitar.size())), Frets);
    tuning.SetStringCount(static_cast<int>(count));
    return tuning;
}

// With a null store Rebuild returns before it clears anything, so the presets already in memory
// stay, and later changes are kept in memory only.
void TuningPresets::SetStore(std::unique_ptr<TuningPresetStore> store) {
    store_ = std::move(store);
    Rebuild();
}

void TuningPresets::Rebuild() {
    if (!store_) return;
    user_.clear();
    for (TuningPreset& preset : store_->Load()) {
        // The search covers the built-in table and what has been loaded so far, so a stored preset
        // whose name is taken is dropped and the first of two equal names wins. The list has to be
        // cleared beforehand, or on a second load the stored presets would clash with their own
        // earlier copies.
        if (!FindByName(preset.name)) user_.push_back({std::move(preset.name), preset.tuning});
    }
    std::ranges::sort(user_, {}, &TuningPreset::name);
}

template <class Predicate>
const TuningPreset* TuningPresets::Find(Predicate matches) const {
    for (const std::span<const TuningPreset> presets : {BuiltIn(), User()}) {
        if (const auto found = std::ranges::find_if(presets, matches); found != presets.end()) return &*found;
    }
    return nullptr;
}

const TuningPreset* TuningPresets::FindByName(std::wstring_view name) const {
    return Find([&](const TuningPreset& preset) { return preset.name == name; });
}

const TuningPreset* TuningPresets::FindByProgram(int program, int strings) const {
    return Find([&](const TuningPreset& preset) {
        return preset.tuning.program == program && preset.tuning.StringCount() == strings;
    });
}

// The name matters because tunings can be identical: "Banjo - 4 Snaar" and "Banjo - Plectrum"
// agree in program, family, frets and pitches. If the named preset is missing or has another
// tuning, the first match is returned.
const TuningPreset* TuningPresets::FindForTuning(std::wstring_view preferredName, const Tuning& tuning) const {
    const TuningPreset* named = FindByName(preferredName);
    if (named && named->tuning == tuning) return named;
    return Find([&](const TuningPreset& preset) { return preset.tuning == tuning; });
}

const TuningPreset* TuningPresets::FindByTuning(std::wstring_view preferredName, const Tuning& tuning) const {
    // The used pitches, so the string count is compared with them.
    const auto sameStrings = [&](const TuningPreset& preset) {
        // Program and family are ignored too, so the pitches 40, 45, 50, 55, 59, 64 give "Gitaar -
        // Standaard" unless "Gitaar - 12 Snaren" is the preferred name.
        return std::ranges::equal(preset.tuning.Pitches(), tuning.Pitches());
    };
    const TuningPreset* named = FindByName(preferredName);
    if (named && sameStrings(*named)) return named;
    return Find(sameStrings);
}

Tuning TuningPresets::TuningForProgram(int program, int strings) const {
    const TuningPreset* preset = FindByProgram(program, strings);
    return preset ? preset->tuning : DefaultTuning(program, strings);
}

TuningPresets::Addition TuningPresets::FindOrAdd(std::wstring_view name, const Tuning& tuning) {
    // Cut before the lookup, so that a long name is compared in the form in which it would be
    // stored.
    name = name.substr(0, MaxShortTextLength);
    if (name.empty() || tuning.StringCount() == 0) return {};
    // The existing preset is returned even if its tuning differs from the requested one; the
    // caller has to compare them.
    if (const TuningPreset* existing = FindByName(name)) return {existing, true};

    std::vector<TuningPreset> presets = user_;
    presets.push_back({WideString(name), tuning});
    // Commit sorts and replaces the list, so the new entry has to be looked up again to get a
    // pointer that is valid.
    return {Commit(std::move(presets)) ? FindByName(name) : nullptr, false};
}

template <class Change>
bool TuningPresets::ChangeUserPreset(std::wstring_view name, Change change) {
    // Working on a copy leaves the list, and pointers into it, untouched when saving fails. Only
    // user presets are searched, so a built-in name gives false.
    std::vector<TuningPreset> presets = user_;
    const auto preset = std::ranges::find(presets, name, &TuningPreset::name);
    if (preset == presets.end()) return false;
    change(presets, preset);
    return Commit(std::move(presets));
}

bool TuningPresets::RemoveUserPreset(std::wstring_view name) {
    return ChangeUserPreset(name, [](auto& presets, auto preset) { presets.erase(preset); });
}

bool TuningPresets::UpdateUserPreset(std::wstring_view name, const Tuning& tuning) {
    const TuningPreset* current = FindByName(name);
    if (!current || current->isBuiltIn || tuning.StringCount() == 0) return false;
    // An equal tuning counts as success without a save, and pointers to user presets then stay
    // valid.
    return current->tuning == tuning || ChangeUserPreset(name, [&](auto&, auto preset) { preset->tuning = tuning; });
}

bool TuningPresets::RenameUserPreset(std::wstring_view name, std::wstring_view newName) {
    newName = newName.substr(0, MaxShortTextLength);
    // The preset's present name is also in use, so renaming it to the same name gives false.
    if (newName.empty() || FindByName(newName)) return false;
    return ChangeUserPreset(name, [&](auto&, auto preset) { preset->name = newName; });
}

bool TuningPresets::Commit(std::vector<TuningPreset> presets) {
    // An addition or a rename can break the order by name, so the list is sorted before the store
    // and User() see it.
    std::ranges::sort(presets, {}, &TuningPreset::name);
    if (store_ && !store_->Save(presets)) return false;
    user_ = std::move(presets);
    return true;
}

}  // namespace varnelo
