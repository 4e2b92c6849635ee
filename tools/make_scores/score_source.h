#pragma once

#include "score/model/score.h"

namespace varnelo {

/// A mistake in a source text; it ends the build.
struct SourceError {
    WideString text;
};

/// Passes on what is true, present or not null.
template <class T>
T Require(T value, std::wstring_view complaint) {
    if (!value) throw SourceError{WideString(complaint)};
    return value;
}

template <class T>
const T& LookUp(const StringMap<T>& table, std::wstring_view word) {
    Require(table.contains(word), L"unknown word " + WideString(word));
    return table.find(word)->second;
}

/// Fills a new score from a source text, and spaces it.
void BuildScore(Score& score, std::wstring_view source);

}  // namespace varnelo
