#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "vesk/core/service.h"

namespace vesk {

/// One program of the maker, as the launcher, the related-programs offer and the on-demand prompt know it.
struct SuiteProduct {
    /// The name of its settings key under the maker's key, and of its folder and executable. Matched without case.
    std::wstring_view key;
    std::wstring_view displayName;
    /// The component that installs it.
    std::wstring_view installerId;
    /// The page on the maker's web site. A leading '+' puts the page on the current site and looks the program up
    /// under the current maker key only.
    std::wstring_view webPath;
    /// Tiles with a higher weight come first; 0 is none.
    int32_t weight = 0;
    std::wstring_view description;
    /// Offered among the optional extras of the installation and of the help menu.
    bool related = false;
    /// Name and kind, as the optional extras list it.
    std::wstring_view relatedName = {};
    bool administratorsOnly = false;
    /// It runs on a 64-bit system only, and is neither counted nor offered elsewhere.
    bool only64Bit = false;
    /// Files of other programs and the Start menu's on-demand shortcuts may ask for it ("-extfind").
    bool installsOnDemand = true;
};

/// A recommended task: its tab, the program that does it and what it does.
struct SuiteTask {
    std::wstring_view category;
    std::wstring_view key;
    std::wstring_view text;
};

/// A file type of one of the maker's programs. A kept row is never registered.
struct SuiteFileType {
    std::wstring_view key;
    std::wstring_view extension;
    bool keep = false;
};

/// An extra verb of the shell that offers a program of the maker for files of other programs.
struct SuiteShellVerb {
    std::wstring_view text;
    std::wstring_view key;
    std::wstring_view verbKey;
    /// Blank-separated, without dots.
    std::wstring_view extensions;
};

/// File types for which the shell menu of Windows 11 lists the offer of a verb while its program is not installed.
/// A verb may have several rows, each with its own place among the offers.
struct SuiteMenuExtensions {
    std::wstring_view verbKey;
    /// Comma-separated, without dots.
    std::wstring_view extensions;
    /// Offers with a higher priority come first.
    float priority = 1.0F;
};

/// A shortcut of the Start menu's suite folder, which installs the program on demand.
struct SuiteShortcut {
    std::wstring_view key;
    std::wstring_view name;
};

/// What the program knows of the maker's programs. The build's holds its own row and its siblings; tests bring
/// theirs with a ScopedSuiteCatalogue.
struct SuiteCatalogue {
    std::span<const SuiteProduct> products;
    std::span<const SuiteTask> tasks;
    std::span<const SuiteFileType> fileTypes;
    std::span<const SuiteShellVerb> verbs;
    std::span<const SuiteShortcut> shortcuts;
    std::span<const SuiteMenuExtensions> menuExtensions;

    const SuiteProduct* FindProduct(std::wstring_view key) const;
    /// Compared exactly, as the shell hands the key over.
    const SuiteProduct* FindProductExactly(std::wstring_view key) const;
};

inline constexpr wchar_t OwnSuiteKey[] = L"Varnelo";

const SuiteCatalogue& CurrentSuiteCatalogue();
SuiteCatalogue BuiltInSuiteCatalogue();

using ScopedSuiteCatalogue = ScopedOverride<SuiteCatalogue>;

}  // namespace vesk
