#pragma once

#include <span>
#include <vector>

#include "score/model/namespace.h"
#include "vesk/core/strings.h"

namespace varnelo {

/// What the licence of something that ships inside the program, or that it loads, asks us to show. The texts are
/// constants of the program and are not copied.
struct ComponentNotice {
    std::wstring_view notice;
    std::wstring_view credit = {};
};

/// Puts the notice in front of those registered before.
void RegisterComponentNotice(const ComponentNotice& notice);
/// The program's own parts, and the components that came with it: only what is really there.
void RegisterProgramNotices();
/// Newest first.
std::vector<ComponentNotice> ComponentNotices();

/// The first text and one text of every component, with a rule between them. Empty texts are left out.
WideString JoinComponentNotices(std::wstring_view first, std::span<const ComponentNotice> components,
                                std::wstring_view ComponentNotice::*text);

}  // namespace varnelo
