/*
 * Asks for a preset name in a modal dialog and hands back the cleaned text, or nothing when the
 * dialog is not accepted. AskPresetName runs the dialog and then reads its name field, which OnOK
 * fills. Each failed check in OnOK goes through Refuse, whose false result keeps the dialog open
 * for another try.
 */
#include "vesk/audioui/preset_name_dialog.h"

#include "vesk/audio/vst_program.h"
#include "vesk/controls/message_box.h"
#include "vesk/core/help_pages.h"
#include "vesk/core/path.h"
#include "vesk/window/dialog.h"

namespace vesk {
namespace {

class PresetNameDialog final : public Dialog {
public:
    // Written on every OK, refused ones included, so it counts only once DoModal has succeeded.
    WideString name;

private:
    enum Id { PromptId = 101, NameId };

    void OnInit() override {
        SetText(L"Presetnaam:");
        CreateLabel(PromptId, L"Voer de naam van de preset in:");
        CreateEdit(NameId);
        AddCancelHelpButtons();
        // The prompt is a line of 8 dialog units above an edit of 12.
        constexpr int PromptHeight = 8;
        constexpr int EditHeight = 12;
        constexpr float EditColumns = 40;
        Layout()
            .AddControlWith(PromptId, MeasureDlgItemTextWidth(PromptId), DluToPixelsY(PromptHeight), Stretch, 0)
            .AddRowGap()
            .AddControlWith(NameId, ColumnsToPixels(EditColumns), DluToPixelsY(EditHeight), Stretch, 0);
        FitToLayout();
        FocusDlgItem(NameId);
    }

    bool OnOK() override {
        constexpr size_t LongestName = MAX_PATH - 1;
        const WideString typed = GetDlgItemString(NameId).substr(0, LongestName);
        // A text that cannot be cleaned becomes empty here; it then differs from what was typed
        // and is refused below.
        name = SanitizeFileName(typed).value_or(WideString());
        // Cleaning comes first: blanks alone are cut to nothing, which the user is then asked to fill.
        if (name != typed) {
            // The cleaned name replaces the typed one, so the user can accept it with another OK.
            SetDlgItemString(NameId, name);
            return Refuse(
                L"De naam die u hebt gekozen bevat een of meer van de volgende ongeldige tekens: \\ / < > | : \" * ? "
                L"Kies een andere naam of accepteer de nieuwe voorgestelde naam.",
                L"Ongeldige naam");
        }
        if (Trim(name).empty()) return Refuse(L"Voer een naam in voor de preset", L"Geen Naam Ingevoerd");
        // The limit counts UTF-8 bytes, not characters: "é" takes two.
        return WideToUtf8(name).size() <= ProgramImage::MaxNameBytes ||
               Refuse(L"De presetnaam is lang. Maak de naam korter.", L"Ongeldige naam");
    }

    void OnHelp() override { OpenHelpTopic(L"effects"); }

    bool Refuse(const WideString& text, const WideString& caption) {
        ShowErrorMessage(Handle(), text, caption);
        FocusDlgItem(NameId);
        return false;
    }
};

}  // namespace

std::optional<WideString> AskPresetName(HWND owner) {
    PresetNameDialog dialog;
    return dialog.DoModal(owner) ? std::optional(dialog.name) : std::nullopt;
}

}  // namespace vesk
