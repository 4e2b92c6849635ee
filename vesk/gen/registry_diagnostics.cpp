#include "vesk/gen/registry_diagnostics.h"

#include <array>

#include "vesk/core/format.h"
#include "vesk/core/settings.h"
#include "vesk/core/worker_thread.h"

namespace vesk {
namespace {

constexpr int64_t AllocationBlameSeconds = 5;
constexpr size_t RecordedFrames = 4;

constexpr wchar_t IdName[] = L"ID";
constexpr wchar_t TimeName[] = L"Time";
constexpr wchar_t ThreadName[] = L"Thread";
constexpr wchar_t CallStackName[] = L"CallStack";

SettingsKey CallStackRecord() {
    return SettingsKey::User(L"RDF");
}

SettingsKey UsageStats() {
    return SettingsKey::User(sections::UsageStats);
}

void WriteLastFailure(std::wstring_view what, std::wstring_view reason) {
    UsageStats().WriteString(L"LastFailed", what);
    UsageStats().WriteString(L"LastFailedReason", reason);
}

void OnNewFailed() {
    ReportAllocationFailure();
    throw std::bad_alloc();
}

}  // namespace

RegistryDiagnostics::RegistryDiagnostics() : previousNewHandler_(std::set_new_handler(OnNewFailed)) {}

RegistryDiagnostics::~RegistryDiagnostics() {
    std::set_new_handler(previousNewHandler_);
}

void RegistryDiagnostics::IncrementUsageCounter(std::wstring_view name) {
    const std::scoped_lock lock(mutex_);
    UsageStats().WriteInt(name, int64_t{UsageStats().ReadInt(name)} + 1);
}

void RegistryDiagnostics::RecordFailure(std::wstring_view what, std::wstring_view reason) {
    const std::scoped_lock lock(mutex_);
    if (lastAllocationFailure_ != 0 && CurrentTime() - lastAllocationFailure_ < AllocationBlameSeconds) {
        WriteLastFailure(what, reason.empty() ? L"MALLOC" : Format(L"MALLOC %s", reason));
    } else {
        WriteLastFailure(what, reason);
    }
}

void RegistryDiagnostics::RecordCallStack(std::wstring_view identifier) {
    std::array<void*, RecordedFrames> frames{};
    const USHORT count = CaptureStackBackTrace(1, static_cast<DWORD>(frames.size()), frames.data(), nullptr);
    StringList addresses;
    for (const void* frame : std::span(frames).first(count)) {
        addresses.push_back(Format(L"%u", frame));
    }
    const SettingsKey record = CallStackRecord();
    const std::scoped_lock lock(mutex_);
    record.WriteString(IdName, identifier.empty() ? L"Unknown" : identifier);
    record.WriteInt(TimeName, CurrentTime());
    record.WriteString(ThreadName, CurrentThreadName().empty() ? L"Unnamed" : Utf8ToWide(CurrentThreadName()));
    record.WriteString(CallStackName, Join(addresses, L" "));
}

void RegistryDiagnostics::ReportAllocationFailure() {
    const std::scoped_lock lock(mutex_);
    lastAllocationFailure_ = CurrentTime();
    WriteLastFailure(L"malloc", L"");
    RecordCallStack(L"LMallocFail");
}

WideString BuildRdfQuery() {
    const SettingsKey record = CallStackRecord();
    if (record.ReadInt64(TimeName) == 0) {
        return {};
    }
    const WideString fields = Format(L"id=%U&th=%U&cs=%U", record.ReadString(IdName), record.ReadString(ThreadName),
                                     record.ReadString(CallStackName));
    return UrlEncoded(fields).substr(0, MaxShortTextLength);
}

void DeleteUsageStatistics() {
    UsageStats().DeleteTree();
    SettingsKey::User(sections::UsageStatsChoice).DeleteTree();
}

}  // namespace vesk
