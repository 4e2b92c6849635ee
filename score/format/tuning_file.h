#pragma once

#include "score/format/preset_file.h"
#include "score/model/instruments/tuning_presets.h"

namespace varnelo {

/// Keeps the user's tunings in a file. The application hands one to `TuningPresets::SetStore`.
class TuningFile final : public TuningPresetStore {
public:
    /// In the product's folder for all users.
    static WideString UserFilePath();

    explicit TuningFile(WideString path = UserFilePath()) : file_(std::move(path)) {}

    std::vector<TuningPreset> Load() override;
    bool Save(std::span<const TuningPreset> presets) override;

private:
    PresetFile file_;
};

}  // namespace varnelo
