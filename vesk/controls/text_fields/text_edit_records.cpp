#include "vesk/controls/text_edit_records.h"

#include <algorithm>

namespace vesk {
namespace {

bool IsBlank(wchar_t unit) {
    return unit < 33;
}

bool IsSeparateRun(wchar_t unit) {
    return unit == L'\r' || unit == L'\n' || unit == L'\t';
}

void Tell(const CaretSink& caret, size_t position) {
    if (caret) caret(position);
}

}  // namespace

size_t NextCharacter(std::wstring_view text, size_t index) {
    if (index >= text.size()) return text.size();
    const bool pair = IsHighSurrogate(text[index]) && index + 1 < text.size() && IsLowSurrogate(text[index + 1]);
    return index + (pair ? 2 : 1);
}

size_t PreviousCharacter(std::wstring_view text, size_t index) {
    index = std::min(index, text.size());
    if (index == 0) return 0;
    const bool pair = index >= 2 && IsLowSurrogate(text[index - 1]) && IsHighSurrogate(text[index - 2]);
    return index - (pair ? 2 : 1);
}

std::vector<TextRun> SplitTextRuns(std::wstring_view text) {
    std::vector<TextRun> runs;
    size_t index = 0;
    while (index < text.size()) {
        const wchar_t first = text[index];
        if (IsSeparateRun(first)) {
            const bool pair = first == L'\r' && index + 1 < text.size() && text[index + 1] == L'\n';
            runs.push_back({index, pair ? 2u : 1u, first != L'\t', first == L'\t'});
            index += pair ? 2 : 1;
            continue;
        }
        const bool blank = IsBlank(first);
        size_t end = NextCharacter(text, index);
        while (end < text.size() && !IsSeparateRun(text[end]) && IsBlank(text[end]) == blank) {
            end = NextCharacter(text, end);
        }
        runs.push_back({index, end - index});
        index = end;
    }
    return runs;
}

InsertTextRecord::InsertTextRecord(WideString& target, size_t position, WideString inserted, CaretSink caret)
    : target_(target), position_(position), inserted_(std::move(inserted)), caret_(std::move(caret)) {}

void InsertTextRecord::Redo() {
    position_ = std::min(position_, target_.size());
    target_.insert(position_, inserted_);
    Tell(caret_, position_ + inserted_.size());
}

void InsertTextRecord::Undo() {
    target_.erase(std::min(position_, target_.size()), inserted_.size());
    Tell(caret_, position_);
}

DeleteTextRecord::DeleteTextRecord(WideString& target, size_t position, size_t count, CaretSink caret)
    : target_(target), position_(position), count_(count), caret_(std::move(caret)) {}

void DeleteTextRecord::Redo() {
    position_ = std::min(position_, target_.size());
    const size_t end = std::min(position_ + count_, target_.size());
    removed_ = target_.substr(position_, end - position_);
    target_.erase(position_, removed_.size());
    Tell(caret_, position_);
}

void DeleteTextRecord::Undo() {
    target_.insert(std::min(position_, target_.size()), removed_);
    const size_t end = position_ + removed_.size();
    removed_.clear();
    Tell(caret_, end);
}

void TextUndoGroup::Undo() {
    for (auto record = records_.rbegin(); record != records_.rend(); ++record) (*record)->Undo();
}

void TextUndoGroup::Redo() {
    for (const auto& record : records_) record->Redo();
}

WideString TextUndoGroup::Name() const {
    return records_.empty() ? WideString() : records_.front()->Name();
}

TextUndoGroup& TextUndoHistory::StartGroup() {
    steps_.resize(steps_.size() - undone_);
    undone_ = 0;
    return *steps_.emplace_back(std::make_unique<TextUndoGroup>());
}

TextUndoGroup* TextUndoHistory::NewestGroup() {
    return undone_ == 0 && !steps_.empty() ? steps_.back().get() : nullptr;
}

void TextUndoHistory::Undo() {
    if (!CanUndo()) return;
    ++undone_;
    steps_[steps_.size() - undone_]->Undo();
}

void TextUndoHistory::Redo() {
    if (!CanRedo()) return;
    steps_[steps_.size() - undone_]->Redo();
    --undone_;
}

void TextUndoHistory::Clear() {
    steps_.clear();
    undone_ = 0;
}

}  // namespace vesk
