#pragma once

#include "editor/undo/edits/linked.h"
#include "editor/undo/journal/journal.h"

namespace varnelo {

/// An action that calls `change(journal, record)` for a record and for each of its counterparts on the linked staves.
template <class Record, class Change>
Action NewLinkedAction(std::wstring_view name, Score& score, Record& record, Change change) {
    return NewAction(name, score, [&record, change](Journal& journal) {
        for (auto* each : WithLinked(record)) change(journal, *each);
    });
}

}  // namespace varnelo
