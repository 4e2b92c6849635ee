#pragma once

#include "score/model/namespace.h"
#include "vesk/core/strings.h"

namespace varnelo {

/// Advice that the editor has occasion to give. The host decides whether the user has seen it often enough.
enum class Hint { ChordDisplay, FretNumber, RadialMenu, StemShortcut, UpDownKeys, NoteNames };

/// What the editor tells the user in passing, in the banner above the score.
class EditorNotices {
public:
    virtual ~EditorNotices() = default;

    virtual void ShowHint(Hint) = 0;
    /// The title is what the banner says when the mouse rests on it.
    virtual void ShowTipBanner(const WideString& text, const WideString& title = {}) = 0;
};

}  // namespace varnelo
