#pragma once

#include <cstdint>
#include <vector>

#include "score/model/base/geometry_codes.h"
#include "score/model/base/layout_object_list.h"

namespace varnelo {

/// A line or arc from one note to another. The score owns it, attached or not. A note starts at most one of each class.
class NoteLink : public SegmentedLayout, Pinned {
public:
    virtual ~NoteLink() { Detach(); }

    /// Detaches a link of the same class that already starts at the note.
    void Attach(Note& fromNote, Note& toNote);
    void Detach();
    /// Attached, with both notes in the score. Others are not written, drawn or played.
    bool IsInScore() const;
    void MarkDirty();

    Note* from = nullptr;
    Note* to = nullptr;
    /// Two for each segment; filled by layout.
    std::vector<LinkAnchor> anchors;

private:
    /// The link of this one's class that starts at the note.
    virtual NoteLink* RivalAt(const Note& note) const = 0;
};

/// A link that was detached, with what it takes to attach it again.
struct DetachedNoteLink {
    NoteLink* link = nullptr;
    Note* from = nullptr;
    Note* to = nullptr;

    void Reattach() const { link->Attach(*from, *to); }
};

enum class LinkKind : int32_t { WavyGlissando = 0, StraightGlissando = 1, Portamento = 2 };

/// A glissando or portamento.
class Link : public NoteLink {
public:
    explicit Link(LinkKind linkKind) : kind(linkKind) {}

    LinkKind kind;

private:
    NoteLink* RivalAt(const Note& note) const override;
};

class ShiftSlide : public NoteLink {
public:
    explicit ShiftSlide(bool withText) : showText(withText) {}

    /// "sl." is written along the line.
    bool showText;

private:
    NoteLink* RivalAt(const Note& note) const override;
};

enum class StringArticulationKind : int32_t { HammerOn = 1, PullOff = 2 };

class StringArticulationGroup : public NoteLink, public CurveDirection {
public:
    StringArticulationGroup(StringArticulationKind articulationKind, bool withSymbol)
        : kind(articulationKind), showSymbol(withSymbol) {}

    void SetDirection(Placement placement);

    StringArticulationKind kind;
    /// "H" or "P" is written at the arc.
    bool showSymbol;

private:
    NoteLink* RivalAt(const Note& note) const override;
};

}  // namespace varnelo
