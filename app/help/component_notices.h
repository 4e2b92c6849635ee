#pragma once

#include <span>

#include "score/model/namespace.h"
#include "vesk/core/strings.h"

namespace varnelo {

/// What the licence of something that ships inside the program asks us to show.
struct ComponentNotice {
    std::wstring_view notice;
    std::wstring_view credit = {};
};

std::span<const ComponentNotice> ComponentNotices();

/// The first text and one text of every component, with a rule between them. Empty texts are left out.
WideString JoinComponentNotices(std::wstring_view first, std::span<const ComponentNotice> components,
                                std::wstring_view ComponentNotice::*text);

/// The terms on which the program may be used.
std::wstring_view LicenceTerms();

}  // namespace varnelo
