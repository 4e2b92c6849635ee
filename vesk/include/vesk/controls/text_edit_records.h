#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "vesk/core/strings.h"

// What the painted text fields remember of their edits, and how they cut their text into runs.

namespace vesk {

/// Told where an edit or its undoing leaves the caret.
using CaretSink = std::function<void(size_t caret)>;

/// One change of a text that can be taken back and made again.
class TextUndoRecord {
public:
    virtual ~TextUndoRecord() = default;
    virtual void Undo() = 0;
    virtual void Redo() = 0;
    virtual WideString Name() const = 0;
};

/// Puts a text in at a position; the first Redo does it.
class InsertTextRecord : public TextUndoRecord {
public:
    InsertTextRecord(WideString& target, size_t position, WideString inserted, CaretSink caret = {});

    void Undo() override;
    void Redo() override;
    WideString Name() const override { return L"Voeg tekst in"; }

private:
    WideString& target_;
    size_t position_;
    WideString inserted_;
    CaretSink caret_;
};

/// Takes characters out at a position; the first Redo does it and keeps what it took.
class DeleteTextRecord : public TextUndoRecord {
public:
    DeleteTextRecord(WideString& target, size_t position, size_t count, CaretSink caret = {});

    void Undo() override;
    void Redo() override;
    WideString Name() const override { return L"Verwijder tekst"; }

private:
    WideString& target_;
    size_t position_;
    size_t count_;
    WideString removed_;
    CaretSink caret_;
};

/// Records that are undone and redone as one step: undone newest first, redone oldest first.
class TextUndoGroup : public TextUndoRecord {
public:
    void Add(std::unique_ptr<TextUndoRecord> record) { records_.push_back(std::move(record)); }
    bool IsEmpty() const { return records_.empty(); }

    void Undo() override;
    void Redo() override;
    /// The first record's.
    WideString Name() const override;

private:
    std::vector<std::unique_ptr<TextUndoRecord>> records_;
};

/// The steps of one field, oldest first, with the number of the newest ones that are undone.
class TextUndoHistory {
public:
    /// Forgets what was undone, so that redo has nothing left, and opens a new step.
    TextUndoGroup& StartGroup();
    /// The newest step, while nothing after it has been undone; null otherwise.
    TextUndoGroup* NewestGroup();

    /// The step that undo would take next; null when everything is undone.
    const TextUndoGroup* Current() const { return CanUndo() ? steps_[steps_.size() - undone_ - 1].get() : nullptr; }
    bool CanUndo() const { return undone_ < steps_.size(); }
    bool CanRedo() const { return undone_ > 0; }
    void Undo();
    void Redo();
    void Clear();

private:
    std::vector<std::unique_ptr<TextUndoGroup>> steps_;
    size_t undone_ = 0;
};

/// A stretch of blanks (below 33), of other characters, or one line break (carriage return and line feed together,
/// or either alone) or tab. Indexes are in UTF-16 units.
struct TextRun {
    size_t start = 0;
    size_t length = 0;
    bool isLineBreak = false;
    bool isTab = false;

    size_t End() const { return start + length; }
    bool operator==(const TextRun&) const = default;
};

/// Cuts a text into runs, never inside a surrogate pair.
std::vector<TextRun> SplitTextRuns(std::wstring_view text);

constexpr bool IsHighSurrogate(wchar_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
constexpr bool IsLowSurrogate(wchar_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Stepping by whole characters: a surrogate pair is one.
size_t NextCharacter(std::wstring_view text, size_t index);
size_t PreviousCharacter(std::wstring_view text, size_t index);

}  // namespace vesk
