/*
 * Builds, copies and edits dialog templates in memory, in both the plain and the extended form.
 * FormOf tells the forms apart, and the Skip functions walk over the fields of variable length to
 * find the font block and the controls. A position greater than the number of words means that the
 * template is cut short; callers test for that before they use what lies there. SetFont rebuilds a
 * template around a new font block, and SetDialogTemplateFont does the same within a block owned
 * by the caller.
 */
#include "vesk/window/dialog_template.h"

#include <algorithm>

#include "vesk/core/geometry.h"
#include "vesk/window/accessibility.h"
#include "vesk/window/native_window.h"

// A template is a run of 16-bit words: a fixed header, the menu, the class and the title, a font block, and then the
// controls from the next multiple of four bytes.

namespace vesk {
namespace {

constexpr wchar_t DropShadowClass[] = L"LDropShadowDialog";
constexpr uint16_t OrdinalMark = 0xFFFF;
constexpr uint16_t ExtendedSignature = 0xFFFF;

/// Where the fields of one form of template lie, in words.
struct TemplateForm {
    size_t style;
    size_t headerLength;
    /// The point size, and in the extended form the weight, the slant and the character set.
    size_t fontPrefixLength;
};

constexpr TemplateForm PlainForm = {0, 9, 1};
constexpr TemplateForm ExtendedForm = {6, 13, 3};

const TemplateForm& FormOf(std::span<const uint16_t> words) {
    // In the extended form word 1 is a signature; in the plain form it is the upper half of the
    // style.
    return words.size() > 1 && words[1] == ExtendedSignature ? ExtendedForm : PlainForm;
}

// Both give a position past the end when the field is cut short.
size_t SkipString(std::span<const uint16_t> words, size_t position) {
    while (position < words.size() && words[position] != 0) ++position;
    return position + 1;
}

size_t SkipStringOrOrdinal(std::span<const uint16_t> words, size_t position) {
    // An ordinal is the mark followed by one word. If that word is missing, the result is again
    // past the end.
    return position < words.size() && words[position] == OrdinalMark ? position + 2 : SkipString(words, position);
}

size_t FontBlockPosition(std::span<const uint16_t> words) {
    // The position after the menu, where the class begins. In a plain template with empty menu,
    // class and title, the font block is at 9 + 1 + 1 + 1 = 12.
    const size_t className = SkipStringOrOrdinal(words, FormOf(words).headerLength);
    return SkipString(words, SkipStringOrOrdinal(words, className));
}

void AppendString(std::vector<uint16_t>& words, std::wstring_view text) {
    words.insert(words.end(), text.begin(), text.end());
    words.push_back(0);
}

size_t AlignForControls(size_t position) {
    // Positions count words, so a multiple of four bytes is an even position: 13 becomes 14, and
    // 14 stays.
    return position + position % 2;
}

}  // namespace

void RegisterDialogClass(const DialogClass& dialogClass) {
    const HINSTANCE module = GetModuleHandleW(nullptr);
    WNDCLASSW windowClass;
    // The first registration of a name wins; a later call with other settings changes nothing.
    // Otherwise the system's dialog class is read as the base.
    if (GetClassInfoW(module, dialogClass.name, &windowClass) || !GetClassInfoW(nullptr, WC_DIALOG, &windowClass))
        return;
    windowClass.style |= dialogClass.extraStyle;
    if (dialogClass.cursor) windowClass.hCursor = dialogClass.cursor;
    if (dialogClass.background) windowClass.hbrBackground = dialogClass.background;
    // Added to the bytes the dialog class already has, because the system's dialog procedure keeps
    // its own state there.
    windowClass.cbWndExtra += dialogClass.extraWindowBytes;
    windowClass.hInstance = module;
    windowClass.lpszClassName = dialogClass.name;
    RegisterClassW(&windowClass);
}

int DialogFontPointSizeFor(float textScale, int screenHeight, int dpi) {
    constexpr float BasePoints = 8;
    constexpr float PointsPerInch = 72;
    constexpr float LinesThatMustFit = 55;
    const float lineHeight = dpi * BasePoints / PointsPerInch;
    const float fit = std::max(screenHeight / (lineHeight * LinesThatMustFit), 1.0f);
    return RoundFloat(BasePoints * std::min(fit, textScale));
}

int DialogFontPointSize() {
    // Computed once, so a later change of text scale or screen has no effect until the program
    // restarts.
    static const int size =
        DialogFontPointSizeFor(GetTextScaleFactor(), GetSystemMetrics(SM_CYSCREEN), NativeWindow().GetDpi());
    return size;
}

DialogTemplate::DialogTemplate(const DialogShape& shape) : words_(PlainForm.headerLength) {
    // The control count stays 0. DS_SETFONT announces the font block appended at the end; the two
    // must go together, or the system would misread the words after the title.
    const DLGTEMPLATE header = {.style = shape.style | DS_SETFONT,
                                .dwExtendedStyle = shape.extendedStyle,
                                .cx = static_cast<short>(shape.sizeDlu.cx),
                                .cy = static_cast<short>(shape.sizeDlu.cy)};
    memcpy(words_.data(), &header, sizeof header);
    if (shape.dropShadow && !shape.className) RegisterDialogClass({DropShadowClass, CS_DROPSHADOW});
    AppendString(words_, {});  // No menu.
    AppendString(words_, shape.className ? shape.className : shape.dropShadow ? DropShadowClass : L"");
    AppendString(words_, shape.title);
    words_.push_back(static_cast<uint16_t>(DialogFontPointSize()));
    AppendString(words_, DialogFontFace);
}

DialogTemplate DialogTemplate::FromWords(std::span<const uint16_t> words) {
    DialogTemplate copy;
    copy.words_.assign(words.begin(), words.end());
    return copy;
}

std::optional<DialogTemplate> DialogTemplate::FromResource(const wchar_t* name) {
    const HRSRC resource = FindResourceW(nullptr, name, RT_DIALOG);
    const void* const data = resource ? LockResource(LoadResource(nullptr, resource)) : nullptr;
    if (!data) return std::nullopt;
    // Copied because SetFont changes the words, and the resource's memory is not for writing.
    DialogTemplate copy =
        FromWords({static_cast<const uint16_t*>(data), SizeofResource(nullptr, resource) / sizeof(uint16_t)});
    if (!copy.SetFont(DialogFontPointSize())) return std::nullopt;
    return copy;
}

bool DialogTemplate::SetFont(int pointSize) {
    const TemplateForm& form = FormOf(words_);
    const size_t font = FontBlockPosition(words_);
    // Equal to the size is allowed: a template without font and controls ends exactly here.
    if (font > words_.size()) return false;
    const bool hasFont = words_[form.style] & DS_SETFONT;
    const size_t fontEnd = hasFont ? SkipString(words_, font + form.fontPrefixLength) : font;
    if (fontEnd > words_.size()) return false;

    std::vector<uint16_t> changed(words_.begin(), words_.begin() + fontEnd);
    // Cuts off the old face name but keeps the words before it, so an extended template retains
    // its weight, slant and character set. Where there was no font, the prefix is filled with
    // zeros.
    changed.resize(font + form.fontPrefixLength);
    changed[form.style] |= DS_SETFONT;
    changed[font] = static_cast<uint16_t>(pointSize);
    AppendString(changed, DialogFontFace);
    changed.resize(AlignForControls(changed.size()));
    // The controls move to the next aligned position after the new name. With the font block at 12
    // in the plain form, a face of 7 letters ends at 21 and its controls start at 22; a face of 12
    // letters puts them at 26. The minimum covers a template that ends on an odd word without
    // controls.
    changed.insert(changed.end(), words_.begin() + std::min(AlignForControls(fontEnd), words_.size()), words_.end());
    words_ = std::move(changed);
    return true;
}

namespace {

// The length of a template that someone else owns is not known, but the system's own templates are well formed.
constexpr size_t LongestHeader = 1024;
constexpr size_t LongestTemplate = 0x10000;

size_t SkipCreationData(std::span<const uint16_t> words, size_t position, bool extended) {
    if (position >= words.size()) return position + 1;
    const size_t bytes = words[position];
    // The plain form counts the length word itself, the extended one does not.
    const size_t dataBytes = extended ? bytes : (bytes >= 2 ? bytes - 2 : 0);
    // Data is rounded up to whole words. Four bytes of data, given as 6 in the plain form and 4 in
    // the extended one, take three words with the length.
    return position + 1 + (dataBytes + 1) / 2;
}

}  // namespace

size_t DialogTemplateLength(std::span<const uint16_t> words) {
    constexpr size_t PlainItemLength = 9;
    constexpr size_t ExtendedItemLength = 12;
    constexpr size_t PlainCountAt = 4;
    constexpr size_t ExtendedCountAt = 8;
    const TemplateForm& form = FormOf(words);
    // Compares addresses, which works because FormOf returns a reference to one of the two
    // constants and not a copy.
    const bool extended = &form == &ExtendedForm;
    const size_t countAt = extended ? ExtendedCountAt : PlainCountAt;
    if (words.size() < form.headerLength) return words.size() + 1;
    size_t position = FontBlockPosition(words);
    if (position <= words.size() && (words[form.style] & DS_SETFONT))
        position = SkipString(words, position + form.fontPrefixLength);
    for (size_t item = 0; item < words[countAt] && position <= words.size(); ++item) {
        // Each control starts aligned, but nothing is added after the last one, so the result is
        // the exact end.
        position = AlignForControls(position) + (extended ? ExtendedItemLength : PlainItemLength);
        position = SkipStringOrOrdinal(words, SkipStringOrOrdinal(words, position));
        position = SkipCreationData(words, position, extended);
    }
    return position;
}

bool SetDialogTemplateFont(DLGTEMPLATE& dialog, size_t blockBytes, int pointSize) {
    const std::span block(reinterpret_cast<uint16_t*>(&dialog), blockBytes / sizeof(uint16_t));
    const size_t length = DialogTemplateLength(block);
    if (length > block.size()) return false;
    DialogTemplate changed = DialogTemplate::FromWords(block.first(length));
    if (!changed.SetFont(pointSize)) return false;
    const std::span<const uint16_t> words = changed.Words();
    const size_t changedLength = DialogTemplateLength(words);
    // Checked before anything is written, so a false return leaves the caller's block as it was. A
    // longer face name may need more room than the block has.
    if (changedLength > block.size() || changedLength > words.size()) return false;
    std::ranges::copy(words.first(changedLength), block.begin());
    return true;
}

size_t DialogTemplateBytes(const DLGTEMPLATE& dialog) {
    // The span is only an upper limit; the walk ends where the template's own fields end.
    return DialogTemplateLength({reinterpret_cast<const uint16_t*>(&dialog), LongestTemplate}) * sizeof(uint16_t);
}

void SetDialogTemplateFontSize(DLGTEMPLATE& dialog, int pointSize) {
    const std::span words(reinterpret_cast<uint16_t*>(&dialog), LongestHeader);
    const size_t font = FontBlockPosition(words);
    // Overwrites the size alone, so the length stays the same and the block needs no spare room. A
    // template without a font block is left unchanged.
    if (font < words.size() && (words[FormOf(words).style] & DS_SETFONT))
        words[font] = static_cast<uint16_t>(pointSize);
}

}  // namespace vesk
