#include "score/format/tuning_file.h"

#include "score/format/elements/element_ids.h"
#include "score/format/elements/tuning_element.h"
#include "vesk/core/data_folders.h"
#include "vesk/core/path.h"

namespace varnelo {
namespace {

std::optional<TuningPreset> ReadTuningPreset(const Element& element) {
    WideString name;
    std::optional<Tuning> tuning;
    for (const Element& child : element) {
        if (child.Is(TuningId::Name)) name = child.ReadString().value_or(L"");
        if (child.Is(TuningId::Tuning)) tuning = ReadTuning(child);
    }
    if (name.empty() || !tuning) return std::nullopt;
    return TuningPreset{name, *tuning};
}

/// Stops at the first preset that cannot be read.
bool ReadTuningPresets(const Element& section, std::vector<TuningPreset>& presets) {
    for (const Element& element : section) {
        if (!element.Is(TuningId::Preset)) continue;
        const std::optional<TuningPreset> preset = ReadTuningPreset(element);
        if (!preset) return false;
        presets.push_back(*preset);
    }
    return true;
}

}  // namespace

WideString TuningFile::UserFilePath() {
    return JoinPath(CreateSharedSubfolder(L"tuning"), L"user_tuning.prs");
}

std::vector<TuningPreset> TuningFile::Load() {
    std::vector<TuningPreset> presets;
    file_.Load([&](const Element& root) {
        for (const Element& section : root) {
            if (section.Is(SectionId::TuningPresets) && !ReadTuningPresets(section, presets)) return false;
        }
        return true;
    });
    return presets;
}

bool TuningFile::Save(std::span<const TuningPreset> presets) {
    return file_.Save([&](StructuredWriter& writer) {
        const auto section = writer.Nest(SectionId::TuningPresets);
        for (const TuningPreset& preset : presets) {
            const auto element = writer.Nest(TuningId::Preset);
            writer.WriteWideString(TuningId::Name, preset.name);
            WriteTuning(writer, preset.tuning);
        }
    });
}

}  // namespace varnelo
