/*
 * Stores and restores the settings of sound transforms, and provides the one that changes volume.
 * The base class handles the options common to transforms and passes the rest to WriteSettings()
 * and ReadSettings(). In the gain transform, parameter, programs and stored records all end in
 * factor_, where 1 means 100 percent, and Apply() hands that to the gain stream.
 */
#include "vesk/audio/sound_transform.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "vesk/audio/gain.h"
#include "vesk/audio/levels.h"

namespace vesk {
namespace {

enum class TransformId : uint16_t { Options = 0x1000, OptionFlag = 0x2000, OptionValue = 0x3000 };
// FixedPointFactor has the same number as OptionFlag. They do not clash, because options are
// looked up inside the Options element and gain settings directly in the record.
enum class GainId : uint16_t { FixedPointFactor = 0x2000, Factor = 0x2001 };

struct GainPreset {
    const wchar_t* name;
    float percent;
};

constexpr std::array<GainPreset, 4> GainPresets = {
    {{L"Kwart Volume", 25}, {L"Halve Volume", 50}, {L"Dubbel Volume", 200}, {L"Drievoudige Volume", 300}}};

}  // namespace

void SoundTransform::Write(StructuredWriter& writer) {
    writer.BeginElement(TransformId::Options);
    writer.WriteBool(TransformId::OptionFlag, optionFlag_);
    writer.WriteInt(TransformId::OptionValue, optionValue_);
    writer.EndElement();
    WriteSettings(writer);
}

void SoundTransform::Read(const Element& record) {
    // Children may come in any order, and an option that is absent keeps its present value.
    for (const Element& child : record) {
        if (!child.Is(TransformId::Options)) continue;
        for (const Element& option : child) {
            if (option.Is(TransformId::OptionFlag)) option.Read(optionFlag_);
            if (option.Is(TransformId::OptionValue)) option.Read(optionValue_);
        }
    }
    ReadSettings(record);
}

void GainTransform::SetGainFromTable(int8_t decibels) {
    factor_ = DecibelsToAmplitude(decibels);
}

SoundStreamRef GainTransform::Apply(const SoundStreamRef& input) {
    return MakeGainStream(input, factor_);
}

float GainTransform::Percent() const {
    // A whole percentage that was set must not round up to the next.
    constexpr float Tolerance = 0.001F;
    // Fractions round up: a factor of 0.123 gives ceil(12.299) = 13, while 0.5 gives ceil(49.999)
    // = 50.
    return std::ceil(factor_ * 100 - Tolerance);
}

void GainTransform::SetParameter(int index, float value) {
    if (index != 0 || !std::isfinite(value)) return;
    // The clamp must precede the cast, which is undefined for values out of range. The cast drops
    // the fraction: 150.7 becomes 150, a factor of 1.5.
    factor_ = static_cast<float>(static_cast<uint16_t>(std::clamp(value, 0.0F, float{UINT16_MAX}))) / 100;
}

std::optional<ParameterInfo> GainTransform::GetParameterInfo(int index) {
    if (index != 0) return std::nullopt;
    return ParameterInfo{true, L"Versterkingspercentage", L"%", 1, 400, Percent()};
}

int GainTransform::GetProgramCount() const {
    return static_cast<int>(GainPresets.size());
}

WideString GainTransform::GetProgramName(int index) {
    return index >= 0 && index < GetProgramCount() ? GainPresets[index].name : WideString();
}

void GainTransform::SetProgram(int index) {
    if (index >= 0 && index < GetProgramCount()) SetParameter(0, GainPresets[index].percent);
}

int GainTransform::GetProgram() {
    // Exact comparison works because Percent() and the presets are both whole numbers. The program
    // is inferred from the factor, so setting 50 percent by hand also selects that preset.
    const auto preset = std::ranges::find(GainPresets, Percent(), &GainPreset::percent);
    return preset == GainPresets.end() ? -1 : static_cast<int>(preset - GainPresets.begin());
}

void GainTransform::ReadFlat(FlatRecordReader& reader) {
    if (const std::optional<float> factor = reader.ReadFloat()) factor_ = *factor;
}

void GainTransform::WriteSettings(StructuredWriter& writer) {
    writer.WriteFloat(GainId::Factor, factor_);
}

void GainTransform::ReadSettings(const Element& record) {
    constexpr int FractionBits = 24;
    for (const Element& child : record) {
        if (child.Is(GainId::Factor)) child.Read(factor_);
        // A fixed-point factor has 24 fraction bits: 0x01800000 gives 1.5. If a record holds both
        // forms, the later one wins.
        if (int32_t fixed = 0; child.Is(GainId::FixedPointFactor) && child.Read(fixed)) {
            factor_ = std::ldexp(static_cast<float>(fixed), -FractionBits);
        }
    }
}

}  // namespace vesk
