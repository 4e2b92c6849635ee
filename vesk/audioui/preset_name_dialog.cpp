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
    WideString name;

private:
    enum Id { PromptId = 101, NameId };

    void OnInit() override {
        SetText(L"Presetnaam:");
        CreateLabel(PromptId, L"Voer de naam van de preset in:");
        CreateEdit(NameId);
        AddCancelHelpButtons();
        Layout().AddLabel(PromptId).AddRowGap().AddEdit(NameId, 40);
        FitToLayout();
        FocusDlgItem(NameId);
    }

    bool OnOK() override {
        const WideString typed = GetDlgItemString(NameId);
        name = SanitizeFileName(typed).value_or(WideString());
        // Cleaning comes first: blanks alone are cut to nothing, which the user is then asked to fill.
        if (name != typed) {
            SetDlgItemString(NameId, name);
            return Refuse(
                L"De naam die u hebt gekozen bevat een of meer van de volgende ongeldige tekens: \\ / < > | : \" * ? "
                L"Kies een andere naam of accepteer de nieuwe voorgestelde naam.",
                L"Ongeldige naam");
        }
        if (Trim(name).empty()) return Refuse(L"Voer een naam in voor de preset", L"Geen Naam Ingevoerd");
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
