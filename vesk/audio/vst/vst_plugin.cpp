#include "vst_plugin.h"

#include <algorithm>
#include <chrono>
#include <map>

#include "crash_guard.h"
#include "program_name.h"
#include "vesk/audio/vst_plugin_host.h"
#include "vesk/core/path.h"
#include "vesk/core/scope.h"
#include "vesk/core/unique_handle.h"

namespace vesk {
namespace {

using vst::Opcode;
using UniqueLibrary = UniqueHandle<HMODULE, FreeLibrary>;

/// Plug-ins do not expect to be entered twice, so one dispatcher call runs at a time in the whole process.
std::timed_mutex dispatcherMutex;
thread_local bool isDispatching = false;
/// Set while any editor runs its idle work; a request for more idle work meanwhile is dropped.
std::atomic<bool> isIdling = false;

struct PluginModule {
    HMODULE library = nullptr;
    /// How many instances have been opened from it.
    int32_t instances = 0;
};

/// The libraries that have given a working instance, by path. They are never freed, since plug-ins leave threads
/// behind.
std::map<WideString, PluginModule, LessNoCase>& PluginModuleList() {
    static std::map<WideString, PluginModule, LessNoCase> modules;
    return modules;
}

/// Looks without running any of the library's code.
bool ExportsPluginEntry(const WideString& path) {
    const UniqueLibrary library(LoadLibraryExW(path.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES));
    return library && FindPluginEntry(library.get());
}

bool HasSaneCounts(const vst::Effect& effect) {
    constexpr int32_t MostSettings = 1 << 20;
    const auto within = [](int32_t count, int32_t most) { return count >= 0 && count <= most; };
    return within(effect.inputCount, MaxChannels) && within(effect.outputCount, MaxChannels) &&
           within(effect.parameterCount, MostSettings) && within(effect.programCount, MostSettings);
}

}  // namespace

vst::Entry* FindPluginEntry(HMODULE library) {
    for (const char* name : vst::EntryNames) {
        if (const FARPROC entry = GetProcAddress(library, name))
            return reinterpret_cast<vst::Entry*>(reinterpret_cast<void*>(entry));
    }
    return nullptr;
}

VstPlugin::VstPlugin(const WideString& path) : fileTitle_(GetFileTitle(path)) {
    if (!Load(path)) return;
    std::ignore = Open();
    if (const auto module = PluginModuleList().find(path); module != PluginModuleList().end())
        ++module->second.instances;
    if (const vst::Effect* effect = effect_) traits_ = *effect;
    if (!HasSaneCounts(traits_)) Unload();
}

bool VstPlugin::Load(const WideString& path) {
    try {
        return AttachLibrary(path);
    } catch (...) {
        RecordCallStack(L"LVSTPInit");
        Unload();
        return false;
    }
}

bool VstPlugin::AttachLibrary(const WideString& path) {
    // A library that has given an instance before is taken as it is.
    if (const auto known = PluginModuleList().find(path); known != PluginModuleList().end())
        return AttachEntry(known->second.library);
    if (!ExportsPluginEntry(path)) return false;
    UniqueLibrary library;
    CallGuarded(L"LVSTPInit", [&] { library.reset(LoadLibraryW(path.c_str())); });
    if (!library || !AttachEntry(library.get())) return false;
    // Asked before it is opened; neither an instrument nor an effect with an input is of no use.
    if (traits_.magic != vst::Magic || (!IsInstrument() && Traits().inputCount < 1)) {
        Unload();
        return false;
    }
    PluginModuleList().emplace(path, PluginModule{library.release()});
    return true;
}

bool VstPlugin::AttachEntry(HMODULE library) {
    vst::Entry* const entry = FindPluginEntry(library);
    CallGuarded(fileTitle_, [&] {
        vst::Effect* const effect = entry(HostCallback);
        if (!effect) return;
        effect->reservedForHost = {this, nullptr};
        traits_ = *effect;
        effect_ = effect;
    });
    return IsLoaded();
}

bool VstPlugin::Unload() {
    vst::Effect* effect = nullptr;
    {
        // Once a call that is under way has ended, no other can find the instance.
        std::unique_lock dispatching(dispatcherMutex, std::defer_lock);
        if (!isDispatching && IsLoaded()) std::ignore = dispatching.try_lock_for(std::chrono::seconds(1));
        const std::scoped_lock rendering(processMutex_);
        effect = effect_.exchange(nullptr);
    }
    if (!effect) return true;
    editorParent_ = nullptr;
    const bool survived = CallGuarded(L"LVSTEUnload", [&] {
        effect->dispatch(effect, Opcode::SwitchMains, 0, 0, nullptr, 0);
        effect->dispatch(effect, Opcode::Close, 0, 0, nullptr, 0);
    });
    if (!survived) ReportCrash(Name());
    return true;
}

// The instance has failed already; its editor is closed all the same, so that its window goes.
void VstPlugin::CloseEditorAfterCrash() {
    vst::Effect* const effect = effect_;
    const HWND parent = editorParent_.exchange(nullptr);
    if (!effect || !parent) return;
    if (!CallGuarded(L"LVSTEClseEd", [&] { effect->dispatch(effect, Opcode::CloseEditor, 0, 0, parent, 0); }))
        ReportCrash(Name());
}

const vst::Effect& VstPlugin::Traits() const {
    static constexpr vst::Effect None{};
    return IsLoaded() ? traits_ : None;
}

std::optional<intptr_t> VstPlugin::Dispatch(std::wstring_view label, const Request& request) {
    if (isDispatching) return std::nullopt;
    intptr_t result = 0;
    {
        const std::unique_lock lock(dispatcherMutex, std::chrono::seconds(request.mayWait ? 1 : 0));
        vst::Effect* const effect = effect_;
        if (!lock || !effect) return std::nullopt;
        const ScopedValue inside(isDispatching, true);
        const auto call = [&] {
            result =
                effect->dispatch(effect, request.opcode, request.index, request.value, request.pointer, request.real);
        };
        if (CallGuarded(label, call)) return result;
    }
    const bool isFirstCrash = !crashReported_.exchange(true);
    CloseEditorAfterCrash();
    Unload();
    if (isFirstCrash) ShowPluginCrashMessage(Name());
    return std::nullopt;
}

void VstPlugin::ReportCrash(const WideString& name) {
    if (!crashReported_.exchange(true)) ShowPluginCrashMessage(name);
}

WideString VstPlugin::GetEffectName() {
    {
        const std::scoped_lock lock(effectNameMutex_);
        if (!effectName_.empty()) return effectName_;
    }
    WideString name = DispatchForText(L"LVSTEGetName", Opcode::GetEffectName);
    const std::scoped_lock lock(effectNameMutex_);
    if (!name.empty()) effectName_ = name;
    return name;
}

// The message about a crash names the plug-in, not an empty pair of quotes. Never asks: it serves a plug-in that
// has just failed.
WideString VstPlugin::Name() {
    const std::scoped_lock lock(effectNameMutex_);
    return effectName_.empty() ? fileTitle_ : effectName_;
}

WideString VstPlugin::DispatchForText(std::wstring_view label, Opcode opcode, int index) {
    // Far more than the interface allows, because plug-ins do write more.
    std::array<char, 1024> text{};
    if (!Dispatch(label, {.opcode = opcode, .index = index, .pointer = text.data()})) return {};
    text[MaxShortTextLength] = '\0';
    return Utf8ToWide(text.data());
}

intptr_t VstPlugin::HostCallback(vst::Effect* effect, vst::HostOpcode opcode, int32_t index, intptr_t, void*, float) {
    using enum vst::HostOpcode;
    if (opcode == Version) return vst::HostVersion;
    if (opcode == CurrentId) return 1;
    auto* const plugin = effect ? static_cast<VstPlugin*>(effect->reservedForHost[0]) : nullptr;
    if (!plugin) return 0;
    // The time record is filled by the host that plays the instance; an instance without one is told nothing.
    const void* const owner = plugin->owner_;
    if (opcode == GetTime) return owner ? reinterpret_cast<intptr_t>(&plugin->time_) : 0;
    if (opcode == Idle) plugin->IdleOnRequest(L"AudMasIdle");
    if (opcode == BeginEdit) plugin->IdleOnRequest(L"AudMasBEdit");
    if (opcode == EndEdit) plugin->IdleOnRequest(L"AudMasEEdit");
    // Not retried: a full queue holds many of these already, and the editor's own thread waiting on its own queue would
    // never see it empty.
    if (const HWND parent = plugin->editorParent_; opcode == Automate && owner && IsWindow(parent)) {
        PostMessageW(parent, PluginParameterChangedMessage, reinterpret_cast<WPARAM>(owner), index);
    }
    return 0;
}

/// The plug-in is running already, and asks to be entered again.
void VstPlugin::IdleOnRequest(std::wstring_view label) {
    vst::Effect* const effect = effect_;
    if (!effect || isIdling.exchange(true)) return;
    const bool survived =
        CallGuarded(label, [effect] { effect->dispatch(effect, Opcode::EditorIdle, 0, 0, nullptr, 0); });
    isIdling = false;
    // The plug-in asked from inside its own code, so the host cannot tell which of its parts it was.
    if (!survived) ReportCrash(L"VST dll");
}

bool VstPlugin::AcceptsMidiEvents() {
    if (midiAnswer_ == MidiAnswer::Unknown) {
        ByteString question = vst::ReceivesMidi;
        // Not entered because another call was under way: asked again next time.
        if (const auto answer = Dispatch(L"LVSTEDSMidi", {.opcode = Opcode::CanDo, .pointer = question.data()}))
            midiAnswer_ = *answer == 1 ? MidiAnswer::Accepts : MidiAnswer::Refuses;
    }
    return midiAnswer_ == MidiAnswer::Accepts;
}

bool VstPlugin::IsInstrument() {
    return (Traits().flags & vst::IsSynth) && AcceptsMidiEvents();
}

WideString VstPlugin::GetParameterName(int index) {
    return DispatchForText(L"LVSTEParam", Opcode::GetParameterName, index);
}

float VstPlugin::GetParameter(int index) {
    float value = 0;
    if (vst::Effect* const effect = effect_)
        CallGuarded(L"LVSTEParam", [&] { value = effect->getParameter(effect, index); });
    return value;
}

void VstPlugin::SetParameter(int index, float value) {
    if (vst::Effect* const effect = effect_)
        CallGuarded(L"LVSTESetPrm", [&] { effect->setParameter(effect, index, value); });
}

// Asked each time rather than kept: the plug-in's own editor changes its program without telling the host, and a
// kept answer would store the wrong program with the score.
int VstPlugin::GetProgram() {
    return static_cast<int>(Dispatch(L"LVSTEPIndex", {Opcode::GetProgram}).value_or(0));
}

void VstPlugin::SetProgramIndexed(int index) {
    Dispatch(L"LVSTESCPIdx", {Opcode::BeginSetProgram});
    Dispatch(L"LVSTESCPIdx", {.opcode = Opcode::SetProgram, .value = index});
    Dispatch(L"LVSTESCPIdx", {Opcode::EndSetProgram});
}

WideString VstPlugin::GetCurrentProgramName() {
    constexpr size_t MostBytes = 27;
    return Utf8ToWide(EncodeProgramName(DispatchForText(L"LVSTECPName", Opcode::GetProgramName), MostBytes));
}

WideString VstPlugin::GetProgramNameIndexed(int index) {
    return DispatchForText(L"LVSTEPName", Opcode::GetProgramNameIndexed, index);
}

void VstPlugin::RenameProgram(int index, const WideString& name) {
    constexpr size_t MostBytes = 24;
    constexpr wchar_t Label[] = L"LVSTEPrNme";
    if (index < 0 || index >= std::max(Traits().programCount, 1)) return;
    ByteString text = EncodeProgramName(name, MostBytes);
    const int current = static_cast<int>(Dispatch(Label, {Opcode::GetProgram}).value_or(0));
    Dispatch(Label, {.opcode = Opcode::SetProgram, .value = index});
    Dispatch(Label, {.opcode = Opcode::SetProgramName, .pointer = text.data()});
    Dispatch(Label, {.opcode = Opcode::SetProgram, .value = current});
}

std::optional<ByteBuffer> VstPlugin::GetProgramChunk() {
    constexpr intptr_t LargestChunk = 1 << 28;
    const uint8_t* data = nullptr;
    const auto size =
        Dispatch(L"LVSTECPChnk", {.opcode = Opcode::GetChunk, .index = vst::ProgramChunk, .pointer = &data});
    if (!size || *size < 0 || *size > LargestChunk || !data) return std::nullopt;
    ByteBuffer chunk(static_cast<size_t>(*size));
    if (!CallGuarded(L"LVSTECPChnk", [&] { std::copy_n(data, chunk.size(), chunk.data()); })) return std::nullopt;
    return chunk;
}

void VstPlugin::SetProgramChunk(ByteBuffer chunk) {
    Dispatch(L"LVSTESCPChk", {Opcode::SetChunk, vst::ProgramChunk, std::ssize(chunk), chunk.data()});
}

void VstPlugin::OpenEditor(HWND parent) {
    if (!IsLoaded()) return;
    editorParent_ = parent;
    Dispatch(L"LVSTEOpenEd", {.opcode = Opcode::OpenEditor, .pointer = parent});
}

void VstPlugin::CloseEditor() {
    if (const HWND parent = editorParent_.exchange(nullptr))
        Dispatch(L"LVSTEClseEd", {.opcode = Opcode::CloseEditor, .pointer = parent});
}

// Asked once and kept, also when the plug-in gives nothing: the host asks only once the editor is open, and offers the
// plug-in no way to resize it.
SIZE VstPlugin::GetEditorSize() {
    if (!IsLoaded()) return {};
    if (editorSize_) return *editorSize_;
    const vst::Rect* rect = nullptr;
    SIZE size{};
    // Not kept when the plug-in was not entered, because another call was under way.
    if (!Dispatch(L"LVSTEGetEdSz", {.opcode = Opcode::GetEditorRect, .pointer = &rect})) return size;
    if (rect) CallGuarded(L"LVSTEGetEdSz", [&] { size = {rect->right - rect->left, rect->bottom - rect->top}; });
    editorSize_ = SIZE{std::max(size.cx, 0L), std::max(size.cy, 0L)};
    return *editorSize_;
}

void VstPlugin::EditorIdle() {
    if (isIdling.exchange(true)) return;
    Dispatch(L"LVSTEEditIdle", {.opcode = Opcode::EditorIdle, .mayWait = false});
    isIdling = false;
}

bool VstPlugin::Open() {
    return Dispatch(L"LVSTEOpen", {Opcode::Open}) == 1;
}

bool VstPlugin::Suspend() {
    return Dispatch(L"LVSTESuspnd", {.opcode = Opcode::SwitchMains, .value = 0}) == 1;
}

bool VstPlugin::Resume() {
    return Dispatch(L"LVSTEResume", {.opcode = Opcode::SwitchMains, .value = 1}) == 1;
}

bool VstPlugin::StartProcess() {
    return Dispatch(L"LVSTEStart", {Opcode::StartProcess}) == 1;
}

bool VstPlugin::StopProcess() {
    return Dispatch(L"LVSTEStop", {Opcode::StopProcess}) == 1;
}

void VstPlugin::SetSampleRate(int sampleRate) {
    Dispatch(L"LVSTESSRate", {.opcode = Opcode::SetSampleRate, .real = static_cast<float>(sampleRate)});
}

void VstPlugin::SetBlockSize() {
    Dispatch(L"LVSTESMBSze", {.opcode = Opcode::SetBlockSize, .value = MaxBlockFrames});
}

// Most plug-ins answer none of these with 1, so the answers tell nothing about whether a restart worked.
void VstPlugin::Restart(int sampleRate) {
    std::ignore = StopProcess();
    std::ignore = Suspend();
    SetSampleRate(sampleRate);
    SetBlockSize();
    std::ignore = Resume();
    std::ignore = StartProcess();
}

void VstPlugin::SetTime(int32_t position, int sampleRate) {
    time_ = {.samplePosition = static_cast<double>(position), .sampleRate = static_cast<double>(sampleRate)};
}

bool VstPlugin::ProcessEvents(vst::EventList& events) {
    return Dispatch(L"LVSTEPMidEv", {.opcode = Opcode::ProcessEvents, .pointer = &events, .mayWait = false})
        .has_value();
}

bool VstPlugin::ProcessReplacing(float** inputs, float** outputs, int frames) {
    const std::scoped_lock lock(processMutex_);
    vst::Effect* const effect = effect_;
    // One that can only add to its outputs would leave them silent: that is a failure, not an effect.
    if (!effect || !(traits_.flags & vst::CanReplace)) return false;
    return CallGuarded(L"LVSTERepl", [&] { effect->processReplacing(effect, inputs, outputs, frames); });
}

}  // namespace vesk
