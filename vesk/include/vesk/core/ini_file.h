#pragma once

#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <vector>

#include "vesk/core/date_time.h"
#include "vesk/core/strings.h"

namespace vesk {

/// A settings file of sections of key=value lines, which some other programs keep instead of registry values.
///
/// Every name, key and value keeps its first 259 characters. Sections and keys stay in the order in which they were
/// read or added, which is their order in the file. Comments and lines without "=" are not kept.
class IniFile {
public:
    struct Entry {
        WideString key;
        WideString value;
    };
    struct Section {
        WideString name;
        std::vector<Entry> entries;
    };

    explicit IniFile(WideString path);

    const WideString& Path() const { return path_; }
    const std::vector<Section>& Sections() const { return sections_; }
    /// Changed since it was read or saved.
    bool IsDirty() const { return dirty_; }

    /// Exact names; nothing when the section or the key is missing.
    std::optional<WideString> Get(std::wstring_view section, std::wstring_view key) const;
    /// Adds the section or the key at its end when it is missing.
    void Set(std::wstring_view section, std::wstring_view key, std::wstring_view value);
    /// A section without entries stays, as a bare heading.
    void AddSection(std::wstring_view section);

    /// Reads the file again; a file that does not exist reads as empty. Answers false, changing nothing, when it
    /// cannot be read.
    [[nodiscard]] bool Load();
    /// Whether the file on disk is no longer the one that was last read or written here.
    bool ChangedOnDisk() const;
    /// Writes UTF-8 without a byte-order mark, with CR LF line ends: each section's heading, its entries and an empty
    /// line. The old file is replaced only by a complete new one. A file that another program holds for more than a
    /// second is not written and stays dirty.
    [[nodiscard]] bool Save();

private:
    Section& FindOrAddSection(std::wstring_view name);
    void RememberDiskState();

    WideString path_;
    std::vector<Section> sections_;
    bool dirty_ = false;
    TimeValue savedTime_ = 0;
    uint64_t savedSize_ = 0;
};

/// The INI files in use, each read once and kept. Whatever is still dirty when the cache ends is written back: the
/// cache of the process ends when the program does. Safe from any thread.
class IniCache {
public:
    IniCache() = default;
    IniCache(const IniCache&) = delete;
    IniCache& operator=(const IniCache&) = delete;
    ~IniCache() { Flush(); }

    static IniCache& Process();

    /// Runs `use` on the file of that path while holding the cache, reading the file first when it is new to the
    /// cache, or when it has no changes here and another program has changed it since. A file that cannot be read is
    /// left alone: false, and `use` does not run.
    [[nodiscard]] bool Use(const WideString& path, const std::function<void(IniFile&)>& use);
    std::optional<WideString> Get(const WideString& path, std::wstring_view section, std::wstring_view key);
    [[nodiscard]] bool Set(const WideString& path, std::wstring_view section, std::wstring_view key,
                           std::wstring_view value);

    /// Saves every dirty file and forgets them all. A file that cannot be written loses its changes.
    void Flush();

private:
    std::mutex mutex_;
    std::list<IniFile> files_;
};

}  // namespace vesk
