/*
 * Puts one plug-in instance behind range checks, saved state, presets and sound streams. The host
 * and the streams it makes share the instance; counts and id come from its traits, which are all
 * zero when nothing is loaded, so index checks against them then fail. Settings read back are
 * applied at once and also held as pending state, which is applied again when the editor next
 * opens, unless a valid program choice, a reset or a preset drops it first. Presets pass between
 * the plug-in and its files as ProgramImage values.
 */
#include "vesk/audio/vst_plugin_host.h"

#include <algorithm>
#include <cmath>

#include "program_name.h"
#include "vesk/audio/sound_conversion.h"
#include "vesk/core/data_folders.h"
#include "vesk/core/file.h"
#include "vesk/core/folder.h"
#include "vesk/core/path.h"
#include "vst_plugin.h"
#include "vst_streams.h"

namespace vesk {
namespace {

// These numbers are written into saved settings, so changing one makes existing records
// unreadable.
enum class RecordId : uint16_t { Path = 0x2000, Parameter = 0x2001, ProgramName = 0x2002, Program = 0x2003 };

constexpr size_t MostUserPresets = 256;

}  // namespace

// The holder names the plug-in only once an instance exists: one that failed to load stays undefined, so that it
// counts as no instance of the plug-in.
VstPluginHost::VstPluginHost(const WideString& pluginPath)
    : plugin_(std::make_shared<VstPlugin>(pluginPath)), pluginPath_(pluginPath) {
    plugin_->SetOwner(this);
    if (!plugin_->IsLoaded()) return;
    // Taken before anything here can change a value, since Reset returns to this state.
    resetImage_ = SnapshotResetImage();
    const WideString name = GetEffectName();
    holder_.Assign(VstEffect(pluginPath_, name.empty() ? GetFileTitle(pluginPath_) : name));
}

// The plug-in object exists even without a library, so the other methods use the pointer without a
// null check.
VstPluginHost::VstPluginHost() : plugin_(std::make_shared<VstPlugin>()) {
    plugin_->SetOwner(this);
}

VstPluginHost::~VstPluginHost() {
    if (IsEditorOpen() && IsWindow(plugin_->EditorParent())) CloseEditor();
    // Streams may still share the plug-in object, so it is unloaded here rather than by its last
    // holder. The owner goes first, so that no message sent while closing names this host.
    plugin_->SetOwner(nullptr);
    std::ignore = plugin_->Unload();
}

WideString VstPluginHost::GetEffectName() {
    return plugin_->GetEffectName();
}

// Gives a name even when loading failed, which the scan needs for its list of failures.
WideString VstPluginHost::GetName() {
    WideString name = GetEffectName();
    return name.empty() ? GetFileTitle(pluginPath_) : name;
}

// A further instance of a library is taken without the checks of its first, so they are made here.
bool VstPluginHost::IsUsable() const {
    return plugin_->IsLoaded() && (plugin_->IsInstrument() || plugin_->Traits().inputCount >= 1);
}

bool VstPluginHost::IsInstrument() {
    return plugin_->IsInstrument();
}

int VstPluginHost::GetInputCount() const {
    return plugin_->Traits().inputCount;
}

std::unique_ptr<SoundTransform> VstPluginHost::Clone() const {
    return CloneHost();
}

// Loads a further instance from the same path; parameters, program and pending state are not
// carried over.
std::unique_ptr<VstPluginHost> VstPluginHost::CloneHost() const {
    return std::make_unique<VstPluginHost>(pluginPath_);
}

SoundStreamRef VstPluginHost::Apply(const SoundStreamRef& input) {
    if (!IsUsable()) return input;
    // The effect stream writes its output over its input block, so the input takes the plug-in's
    // output count first and the result is converted back. Stereo through a plug-in with one
    // output goes 2 to 1, is processed, then 1 to 2. Plug-in inputs beyond that count receive
    // silence.
    const SoundStreamRef adapted = ChannelConverter(plugin_->Traits().outputCount).Apply(input);
    return ChannelConverter(input->Channels()).Apply(MakeVstEffectStream(plugin_, adapted));
}

SoundStreamRef VstPluginHost::CreateInstrumentStream(const MidiSequence& sequence, int trackIndex) {
    if (!IsUsable() || trackIndex < 0 || trackIndex >= sequence.GetTrackCount()) return GetSilentStream();
    return MakeVstInstrumentStream(plugin_, sequence, trackIndex);
}

int VstPluginHost::GetParameterCount() const {
    return plugin_->Traits().parameterCount;
}

// Values that are infinite or not a number are dropped, as are unknown indices. SetParameters
// relies on this: of 12 values for a plug-in with 10 parameters, the last two are ignored.
void VstPluginHost::SetParameter(int index, float value) {
    if (index >= 0 && index < GetParameterCount() && std::isfinite(value)) plugin_->SetParameter(index, value);
}

std::optional<ParameterInfo> VstPluginHost::GetParameterInfo(int index) {
    if (index < 0 || index >= GetParameterCount()) return std::nullopt;
    // Taken from INT32_MIN because 2147483648 is a power of two and exact as a float, which
    // INT32_MAX is not.
    constexpr auto Bound = -static_cast<float>(INT32_MIN);
    return ParameterInfo{
        .name = L"VST-parameter", .lowerBound = -Bound, .upperBound = Bound, .value = plugin_->GetParameter(index)};
}

WideString VstPluginHost::GetParameterName(int index) {
    return plugin_->GetParameterName(index);
}

std::vector<float> VstPluginHost::GetParameters() {
    std::vector<float> values;
    for (int index = 0; index < GetParameterCount(); ++index) values.push_back(plugin_->GetParameter(index));
    return values;
}

void VstPluginHost::SetParameters(std::span<const float> values) {
    for (int index = 0; index < std::ssize(values); ++index) SetParameter(index, values[static_cast<size_t>(index)]);
}

int VstPluginHost::GetProgramCount() const {
    return plugin_->Traits().programCount;
}

WideString VstPluginHost::GetProgramName(int index) {
    return index >= 0 && index < GetProgramCount() ? plugin_->GetProgramNameIndexed(index) : WideString();
}

void VstPluginHost::SetProgram(int index) {
    if (index < 0 || index >= GetProgramCount()) return;
    // An explicit choice outranks restored settings; kept, they would undo it when the editor
    // opens.
    pending_.reset();
    plugin_->SetProgramIndexed(index);
    EditorIdle();
}

// While settings are pending, their program is answered, whatever the plug-in itself reports.
int VstPluginHost::GetProgram() {
    return pending_ ? pending_->program : plugin_->GetProgram();
}

void VstPluginHost::Reset() {
    if (!plugin_->IsLoaded() || !resetImage_) return;
    // Dropped first, so that GetProgram below asks the plug-in and the name goes to its current
    // program.
    pending_.reset();
    SetParameters(resetImage_->parameters);
    plugin_->RenameProgram(GetProgram(), resetImage_->name);
}

void VstPluginHost::OpenEditor(HWND parent) {
    if (!plugin_->IsLoaded()) return;
    CloseEditor();
    plugin_->OpenEditor(parent);
    // Asked of the open editor, which is the size that is kept.
    std::ignore = GetEditorSize();
    // The state is moved out before use, because ApplyState calls SetProgram, which clears
    // pending_ and would destroy the state being read.
    if (pending_) ApplyState(*std::exchange(pending_, std::nullopt));
}

void VstPluginHost::CloseEditor() {
    plugin_->CloseEditor();
}

bool VstPluginHost::IsEditorOpen() const {
    return plugin_->IsEditorOpen();
}

SIZE VstPluginHost::GetEditorSize() {
    return plugin_->GetEditorSize();
}

void VstPluginHost::EditorIdle() {
    plugin_->EditorIdle();
}

void VstPluginHost::WriteSettings(StructuredWriter& writer) {
    writer.WriteWideString(RecordId::Path, pluginPath_);
    if (!plugin_->IsLoaded()) return;
    const int program = plugin_->GetProgram();
    writer.WriteInt(RecordId::Program, program);
    writer.WriteWideString(RecordId::ProgramName, plugin_->GetProgramNameIndexed(program));
    // No index is stored: the order of the records is the index, and ReadSettings appends them in
    // that order.
    for (const float value : GetParameters()) writer.WriteFloat(RecordId::Parameter, value);
}

void VstPluginHost::ReadSettings(const Element& record) {
    if (!pending_) pending_.emplace();
    // Without a plug-in there is nothing to give the values to, and the pending state stays empty.
    if (!plugin_->IsLoaded()) return;
    // Built apart from pending_, which ApplyState may clear on its way; it is stored only
    // afterwards.
    PendingState state;
    for (const Element& child : record) {
        if (child.Is(RecordId::Program)) child.Read(state.program);
        if (child.Is(RecordId::ProgramName)) child.Read(state.programName);
        // An unreadable value becomes 0 instead of being skipped, so that those after it keep
        // their indices.
        if (child.Is(RecordId::Parameter)) state.parameters.push_back(child.ReadFloat().value_or(0));
    }
    ApplyState(state);
    pending_ = std::move(state);
}

// Tells the flat layout by its first child, a single byte that ReadFlat takes as a flag.
// WriteSettings starts its records with the path instead.
bool VstPluginHost::IsFlatRecord(const Element& record) {
    const ElementIterator first = record.begin();
    return first != std::default_sentinel && first->Type() != ElementType::Container && first->Size() == 1;
}

void VstPluginHost::ReadFlat(FlatRecordReader& reader) {
    if (const std::optional<bool> flag = reader.ReadBool()) SetOptionFlag(*flag);
    // Read only to bring the reader to the count that follows.
    std::ignore = reader.ReadString();
    const int32_t count = reader.ReadInt().value_or(0);
    for (int index = 0; index < count; ++index) {
        const std::optional<float> value = reader.ReadFloat();
        if (!value) break;
        SetParameter(index, *value);
    }
}

// The name as a program file would keep it.
ProgramImage VstPluginHost::SnapshotResetImage() {
    const vst::Effect& traits = plugin_->Traits();
    const ByteString name =
        EncodeProgramName(plugin_->GetProgramNameIndexed(plugin_->GetProgram()), ProgramImage::MaxNameBytes);
    // No chunk is taken, so a reset restores the parameter values and the name alone.
    return {traits.uniqueId, traits.version, Utf8ToWide(name), GetParameters()};
}

// The program comes first, since switching afterwards could replace the values just set. The state
// must not be the one inside pending_, which SetProgram clears.
void VstPluginHost::ApplyState(const PendingState& state) {
    SetProgram(state.program);
    plugin_->RenameProgram(state.program, state.programName);
    SetParameters(state.parameters);
}

std::optional<ProgramImage> VstPluginHost::CreatePresetFromCurrent() {
    const vst::Effect& traits = plugin_->Traits();
    ProgramImage image{traits.uniqueId, traits.version, plugin_->GetCurrentProgramName(), GetParameters()};
    if (traits.flags & vst::HasChunks) {
        image.chunk = plugin_->GetProgramChunk();
        // A plug-in that keeps its state in a chunk but gives none yields no preset, rather than
        // one with parameter values alone.
        if (!image.chunk) return std::nullopt;
    }
    // Checked last, because a crash in one of the calls above unloads the instance and leaves the
    // image incomplete.
    return IsUsable() ? std::optional(image) : std::nullopt;
}

// Only the id is compared, so presets of another version of the plug-in are accepted.
bool VstPluginHost::PresetMatches(const ProgramImage& image) const {
    return IsUsable() && image.pluginId == plugin_->Traits().uniqueId;
}

void VstPluginHost::ApplyProgramImage(const ProgramImage& image) {
    // The program still to be set up is the one that takes the name.
    const int program = GetProgram();
    pending_.reset();
    const bool usesChunks = plugin_->Traits().flags & vst::HasChunks;
    // An image is used only in the form the plug-in keeps. A chunk for a plug-in without
    // HasChunks, or bare values for one with it, sets nothing and just the name is taken.
    if (image.isKnownFormat && usesChunks && image.chunk) plugin_->SetProgramChunk(*image.chunk);
    if (image.isKnownFormat && !usesChunks && !image.chunk) SetParameters(image.parameters);
    plugin_->RenameProgram(program, image.name);
}

bool VstPluginHost::SaveProgramFile(const WideString& path) {
    std::optional<ProgramImage> image = CreatePresetFromCurrent();
    if (!image) return false;
    image->name = GetFileTitle(path);
    return WriteProgramFile(*image, path);
}

WideString VstPluginHost::GetUserPresetFolder() const {
    const AudioEffect& effect = holder_.Get();
    return JoinPath(CreateUserDataFolder(), SanitizeFileName(effect.name).value_or(GetFileTitle(pluginPath_)));
}

std::vector<PresetRef> VstPluginHost::ListUserPresets() const {
    std::vector<PresetRef> presets;
    for (const FolderEntry& entry : ListFolder(GetUserPresetFolder(), L"*.fxp")) {
        // The limit counts matching presets, not files: unreadable ones and those of other
        // plug-ins take no place.
        if (presets.size() == MostUserPresets) break;
        std::optional<ProgramImage> image = ReadProgramFile(entry.path);
        if (image && PresetMatches(*image))
            presets.push_back(std::make_shared<FxpPreset>(entry.path, std::move(*image)));
    }
    return presets;
}

// A name that would need altering to be a file name is refused, not changed silently.
bool VstPluginHost::SaveUserPreset(const WideString& name) {
    const WideString folder = GetUserPresetFolder();
    // Without a plug-in there is nothing to save, and no folder is made for it.
    return IsUsable() && SanitizeFileName(name) == name && CreateFolderPath(folder) &&
           SaveProgramFile(JoinPath(folder, name, L".fxp"));
}

bool VstPluginHost::DeleteUserPreset(const FxpPreset& preset) {
    return FileExists(preset.path) && DeleteFileRetrying(preset.path);
}

}  // namespace vesk
