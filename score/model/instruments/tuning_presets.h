#pragma once

#include <memory>
#include <span>
#include <vector>

#include "score/model/instruments/tuning.h"

namespace varnelo {

struct TuningPreset {
    WideString name;
    Tuning tuning;
    bool isBuiltIn = false;
};

/// Where the user's presets are kept between runs.
class TuningPresetStore {
public:
    virtual ~TuningPresetStore() = default;

    /// Whatever could be read.
    virtual std::vector<TuningPreset> Load() = 0;
    [[nodiscard]] virtual bool Save(std::span<const TuningPreset> presets) = 0;
};

/// The built-in tunings and the user's own. Searches try the built-in ones first, and names are case-sensitive.
/// A pointer to a user preset is valid until the next change. A change that cannot be saved is not made.
class TuningPresets {
public:
    static TuningPresets& Instance();

    static std::span<const TuningPreset> BuiltIn();
    /// For an instrument without a preset: guitar strings, continued downwards in fourths.
    static Tuning DefaultTuning(int program, int strings);

    /// Loads the user's presets. Without a store they last only as long as this object.
    void SetStore(std::unique_ptr<TuningPresetStore> store);
    /// Loads the user's presets again.
    void Rebuild();
    /// Sorted by name.
    std::span<const TuningPreset> User() const { return user_; }

    const TuningPreset* FindByName(std::wstring_view name) const;
    const TuningPreset* FindByProgram(int program, int strings) const;
    /// A preset with this tuning, frets included; the one of the given name if there are several.
    const TuningPreset* FindForTuning(std::wstring_view preferredName, const Tuning& tuning) const;
    /// A preset with these strings and open pitches, whatever its frets; the one of the given name if there are
    /// several. This is the preset a staff's tuning is shown as and edited against.
    const TuningPreset* FindByTuning(std::wstring_view preferredName, const Tuning& tuning) const;
    Tuning TuningForProgram(int program, int strings) const;

    struct Addition {
        const TuningPreset* preset = nullptr;  ///< Null for an empty name or tuning, or when saving failed.
        bool existed = false;
    };
    Addition FindOrAdd(std::wstring_view name, const Tuning& tuning);
    [[nodiscard]] bool RemoveUserPreset(std::wstring_view name);
    bool UpdateUserPreset(std::wstring_view name, const Tuning& tuning);
    /// Refuses a new name that is empty or in use.
    [[nodiscard]] bool RenameUserPreset(std::wstring_view name, std::wstring_view newName);

private:
    template <class Predicate>
    const TuningPreset* Find(Predicate matches) const;
    template <class Change>
    bool ChangeUserPreset(std::wstring_view name, Change change);
    [[nodiscard]] bool Commit(std::vector<TuningPreset> presets);

    std::unique_ptr<TuningPresetStore> store_;
    std::vector<TuningPreset> user_;
};

}  // namespace varnelo
