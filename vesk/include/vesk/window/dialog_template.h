#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "vesk/core/strings.h"

namespace vesk {

inline constexpr wchar_t DialogFontFace[] = L"MS Shell Dlg 2";

/// 8 points, grown with the user's text scale as far as 55 lines still fit on the screen.
int DialogFontPointSize();
int DialogFontPointSizeFor(float textScale, int screenHeight, int dpi);

struct DialogShape {
    DWORD style = 0;
    DWORD extendedStyle = 0;
    SIZE sizeDlu = {};
    WideString title = {};
    bool dropShadow = false;
    /// A class registered with `RegisterDialogClass`; it takes the place of the drop-shadow one.
    const wchar_t* className = nullptr;
};

/// A window class of the program's own for dialogs: the system's dialog class with these changes.
struct DialogClass {
    const wchar_t* name;
    UINT extraStyle = 0;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    /// Beyond the dialog manager's own.
    int extraWindowBytes = 0;
};

/// Once per process; a class already registered stays as it is.
void RegisterDialogClass(const DialogClass& dialogClass);

/// A dialog template in memory, plain or extended.
class DialogTemplate {
public:
    /// A template without controls, in the dialog font.
    explicit DialogTemplate(const DialogShape& shape);
    /// A copy of one of the program's dialog resources, changed to the dialog font.
    static std::optional<DialogTemplate> FromResource(const wchar_t* name);
    static std::optional<DialogTemplate> FromResource(int id) { return FromResource(MAKEINTRESOURCEW(id)); }
    static DialogTemplate FromWords(std::span<const uint16_t> words);

    /// Sets the dialog face at this size. False, with nothing changed, when the header is cut short.
    [[nodiscard]] bool SetFont(int pointSize);
    const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }
    std::span<const uint16_t> Words() const { return words_; }

private:
    DialogTemplate() = default;

    std::vector<uint16_t> words_;
};

/// In words: the header, its font block and every control. Past the end of `words` when the template is cut short.
size_t DialogTemplateLength(std::span<const uint16_t> words);
/// The same in bytes, for a template that someone else holds and that is taken to be well formed.
size_t DialogTemplateBytes(const DLGTEMPLATE& dialog);

/// Sets the dialog face at this size in a block that someone else owns, moving the controls along. False, with
/// nothing changed, when the template is cut short or would no longer fit the block.
[[nodiscard]] bool SetDialogTemplateFont(DLGTEMPLATE& dialog, size_t blockBytes, int pointSize);
/// Changes only the point size of such a template, which never changes its length.
void SetDialogTemplateFontSize(DLGTEMPLATE& dialog, int pointSize);

}  // namespace vesk
