#include "vesk/core/ini_file.h"

#include <algorithm>

#include "vesk/core/file.h"
#include "vesk/core/file_stream.h"

namespace vesk {
namespace {

/// How long a file that another program holds may keep a save waiting, in milliseconds.
constexpr DWORD SaveRetryBudget = 1000;

WideString Short(std::wstring_view text) {
    return WideString(text.substr(0, MaxShortTextLength));
}

template <class Records, class Field>
auto FindNamed(Records& records, std::wstring_view name, Field field) {
    return std::ranges::find_if(records, [&](const auto& record) { return record.*field == name; });
}

}  // namespace

IniFile::IniFile(WideString path) : path_(Short(path)) {}

std::optional<WideString> IniFile::Get(std::wstring_view section, std::wstring_view key) const {
    const auto found = FindNamed(sections_, Short(section), &Section::name);
    if (found == sections_.end()) return std::nullopt;
    const auto entry = FindNamed(found->entries, Short(key), &Entry::key);
    return entry != found->entries.end() ? std::optional(entry->value) : std::nullopt;
}

IniFile::Section& IniFile::FindOrAddSection(std::wstring_view name) {
    const WideString shortName = Short(name);
    const auto found = FindNamed(sections_, shortName, &Section::name);
    if (found != sections_.end()) return *found;
    dirty_ = true;
    return sections_.emplace_back(Section{shortName, {}});
}

void IniFile::AddSection(std::wstring_view section) {
    FindOrAddSection(section);
}

void IniFile::Set(std::wstring_view section, std::wstring_view key, std::wstring_view value) {
    std::vector<Entry>& entries = FindOrAddSection(section).entries;
    const WideString shortKey = Short(key);
    const WideString shortValue = Short(value);
    const auto found = FindNamed(entries, shortKey, &Entry::key);
    if (found == entries.end()) {
        entries.push_back({shortKey, shortValue});
    } else if (found->value != shortValue) {
        found->value = shortValue;
    } else {
        return;
    }
    dirty_ = true;
}

bool IniFile::Load() {
    std::vector<Section> sections;
    if (FileExists(path_)) {
        const std::optional<WideString> text = ReadTextFile(path_);
        if (!text) return false;
        std::wstring_view cursor = *text;
        while (!cursor.empty()) {
            const std::wstring_view line = Trim(NextLine(cursor));
            if (line.size() >= 2 && line.front() == L'[' && line.back() == L']') {
                sections.push_back({Short(Trim(line.substr(1, line.size() - 2))), {}});
            } else if (const size_t equals = line.find(L'='); equals != std::wstring_view::npos && !sections.empty()) {
                sections.back().entries.push_back(
                    {Short(TrimEnd(line.substr(0, equals))), Short(TrimStart(line.substr(equals + 1)))});
            }
        }
    }
    sections_ = std::move(sections);
    dirty_ = false;
    RememberDiskState();
    return true;
}

void IniFile::RememberDiskState() {
    savedTime_ = FileModifiedTime(path_);
    savedSize_ = FileSizeByName(path_);
}

bool IniFile::ChangedOnDisk() const {
    return FileModifiedTime(path_) != savedTime_ || FileSizeByName(path_) != savedSize_;
}

bool IniFile::Save() {
    // Waits for another program to let go of the file, and shows that it can be written.
    if (!CreateFileRetrying(path_, GENERIC_READ | GENERIC_WRITE, 0, OPEN_ALWAYS, SaveRetryBudget)) return false;
    WideString text;
    for (const Section& section : sections_) {
        text += L"[" + section.name + L"]\r\n";
        for (const Entry& entry : section.entries) text += entry.key + L"=" + entry.value + L"\r\n";
        text += L"\r\n";
    }
    if (!WriteWholeFile(path_, AsBytes(WideToUtf8(text)))) return false;
    RememberDiskState();
    dirty_ = false;
    return true;
}

IniCache& IniCache::Process() {
    static IniCache cache;
    return cache;
}

bool IniCache::Use(const WideString& path, const std::function<void(IniFile&)>& use) {
    const std::scoped_lock lock(mutex_);
    auto found = std::ranges::find_if(files_, [&](const IniFile& file) { return EqualsNoCase(file.Path(), path); });
    if (found == files_.end()) {
        IniFile file(path);
        if (!file.Load()) return false;
        found = files_.insert(files_.end(), std::move(file));
    } else if (!found->IsDirty() && found->ChangedOnDisk() && !found->Load()) {
        return false;
    }
    use(*found);
    return true;
}

std::optional<WideString> IniCache::Get(const WideString& path, std::wstring_view section, std::wstring_view key) {
    std::optional<WideString> value;
    static_cast<void>(Use(path, [&](IniFile& file) { value = file.Get(section, key); }));
    return value;
}

bool IniCache::Set(const WideString& path, std::wstring_view section, std::wstring_view key, std::wstring_view value) {
    return Use(path, [&](IniFile& file) { file.Set(section, key, value); });
}

void IniCache::Flush() {
    const std::scoped_lock lock(mutex_);
    for (IniFile& file : files_) {
        if (file.IsDirty()) static_cast<void>(file.Save());
    }
    files_.clear();
}

}  // namespace vesk
