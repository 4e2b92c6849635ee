#pragma once

#include <windows.h>

#include <memory>
#include <optional>

#include "vesk/audio/flat_record.h"
#include "vesk/audio/sound_stream.h"
#include "vesk/audio/vst_program.h"
#include "vesk/core/strings.h"
#include "vesk/core/structured_container.h"

namespace vesk {

struct ParameterInfo {
    bool isWholeNumber = false;
    WideString name;
    WideString unit;
    float lowerBound = 0;
    float upperBound = 0;
    float value = 0;
};

/// An effect with settings that can be stored: it turns one stream into another.
class SoundTransform {
public:
    virtual ~SoundTransform() = default;

    virtual SoundStreamRef Apply(const SoundStreamRef& input) = 0;
    virtual WideString GetName() { return L"Naamloze Effect"; }
    virtual std::unique_ptr<SoundTransform> Clone() const = 0;
    virtual bool IsUsable() const { return true; }
    /// The most streams it takes in and gives out; 0 where it does not say.
    virtual int MostInputs() const { return 0; }
    virtual int MostOutputs() const { return 1; }
    /// Whether it runs code from a library of someone else's.
    virtual bool RunsPluginCode() const { return false; }

    // A transform without settings need not answer these.
    virtual int GetParameterCount() const { return 0; }
    /// An index that names no parameter is ignored, or gives nothing.
    virtual void SetParameter(int /*index*/, float /*value*/) {}
    virtual std::optional<ParameterInfo> GetParameterInfo(int /*index*/) { return std::nullopt; }

    /// A transform with a window of its own for its settings shows it in `parent`; an empty size means none.
    virtual void OpenEditor(HWND /*parent*/) {}
    virtual void CloseEditor() {}
    virtual SIZE GetEditorSize() { return {}; }

    /// Programs are ready-made settings.
    virtual int GetProgramCount() const { return 0; }
    virtual WideString GetProgramName(int /*index*/) { return {}; }
    virtual void SetProgram(int /*index*/) {}
    virtual void ApplyProgramImage(const ProgramImage& /*image*/) {}
    /// -1 when the settings are no program's.
    virtual int GetProgram() { return -1; }
    virtual void Reset() {}

    /// The settings, as the children of the writer's open element and of `record`.
    void Write(StructuredWriter& writer);
    void Read(const Element& record);
    /// The settings in the earlier layout, from the reader's position on. A transform that never had one reads nothing.
    virtual void ReadFlat(FlatRecordReader& /*reader*/) {}

    bool OptionFlag() const { return optionFlag_; }
    int32_t OptionValue() const { return optionValue_; }

protected:
    void SetOptionFlag(bool flag) { optionFlag_ = flag; }
    virtual void WriteSettings(StructuredWriter& /*writer*/) {}
    virtual void ReadSettings(const Element& /*record*/) {}

private:
    // Part of every stored record, and kept as they were read.
    bool optionFlag_ = false;
    int32_t optionValue_ = 0;
};

/// A volume, in percent.
class GainTransform final : public SoundTransform {
public:
    float Factor() const { return factor_; }
    void SetGainFromTable(int8_t decibels);

    SoundStreamRef Apply(const SoundStreamRef& input) override;
    WideString GetName() override { return L"Versterking"; }
    std::unique_ptr<SoundTransform> Clone() const override { return std::make_unique<GainTransform>(*this); }
    /// One stream in, one out.
    int MostInputs() const override { return 1; }
    int GetParameterCount() const override { return 1; }
    /// The value is a whole percentage of 16 bits; what lies beyond is cut off.
    void SetParameter(int index, float value) override;
    std::optional<ParameterInfo> GetParameterInfo(int index) override;
    int GetProgramCount() const override;
    WideString GetProgramName(int index) override;
    void SetProgram(int index) override;
    int GetProgram() override;
    void Reset() override { factor_ = 1; }
    /// The earlier layout holds the bare factor.
    void ReadFlat(FlatRecordReader& reader) override;

private:
    void WriteSettings(StructuredWriter& writer) override;
    void ReadSettings(const Element& record) override;
    float Percent() const;

    float factor_ = 1;
};

}  // namespace vesk
