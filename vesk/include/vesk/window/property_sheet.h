#pragma once

#include <windows.h>
#include <prsht.h>

#include <optional>
#include <vector>

#include "vesk/window/dialog.h"

namespace vesk {

/// A page of a tabbed sheet. The sheet's OK, Cancel and Help arrive as OnOK, OnCancel and OnHelp. A page gets its
/// window, and so OnInit and OnOK, only once it has been shown.
class PropertyPage : public Dialog {
public:
    virtual void OnSetActive() {}
    virtual void OnKillActive() {}

    virtual NativeWindow Sheet() const { return Parent(); }
    /// Brings this page to the front of its sheet.
    void Activate();
    /// Activates the page and points a warning at an item.
    void ShowPageBalloon(ItemId id, const WideString& text, const WideString& title = L"Reden van Verwijdering");

    /// Presses the sheet's Cancel button.
    void End(int result) override;
    /// Keeps the standard margins.
    void UpdateLayout() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    /// Returns nothing for a notification that the page does not know.
    virtual std::optional<LRESULT> OnSheetNotification(UINT code);
    /// Answers the colour messages under visual styles.
    virtual LRESULT ThemedControlColor(HDC) { return NotHandled; }

private:
    bool IsThemed();

    std::optional<bool> themed_;
};

/// A page of a wizard. Next and Finish arrive as OnOK.
class WizardPageDialog : public PropertyPage {
public:
    NativeWindow Sheet() const override;
    /// PSWIZB_ flags, applied whenever the page becomes active, and at once when it is.
    void SetWizardButtons(DWORD buttons);
    DWORD WizardButtons() const { return buttons_; }
    void DisableWizardBack() { SetWizardButtons(buttons_ & ~DWORD{PSWIZB_BACK}); }
    void SetWizardCancelText(const WideString& text);
    /// Keeps the sheet's size, even when it is larger than the desktop.
    void CenterSheetOnDesktop() const;
    /// A page without help ignores F1.
    void SetHasHelp(bool hasHelp) { hasHelp_ = hasHelp; }
    bool HasHelp() const { return hasHelp_; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    std::optional<LRESULT> OnSheetNotification(UINT code) override;
    LRESULT ThemedControlColor(HDC dc) override;

private:
    DWORD buttons_ = PSWIZB_BACK | PSWIZB_NEXT;
    bool hasHelp_ = true;
};

/// Where a sheet of this size stands centred on the area. Along an axis where the sheet is the larger it starts a
/// little way in, so that its caption stays within reach.
ItemRect CentredKeepingSize(const ItemRect& sheet, const ItemRect& area);

/// The pages of a sheet or a wizard. The page objects must outlive it.
class PropertySheetPages {
protected:
    struct Page {
        PropertyPage* object;
        DialogTemplate dialogTemplate;
        WideString title;
        WideString subtitle;
        DWORD flags;
        SIZE sizeDlu = {};
        /// A wizard page's own caption, shown where the wizard does not keep the sheet's caption in its title bar.
        WideString caption;
    };

    static DialogTemplate EmptyPage(SIZE sizeDlu, const WideString& caption = {});
    /// Fills in the pages and runs the sheet; answers what the system's sheet answered, or -1 without pages.
    INT_PTR RunSheet(PROPSHEETHEADERW header) const;

    std::vector<Page> pages_;
};

/// A modal sheet of tabs with OK, Cancel and Help.
class TabbedSheet : private PropertySheetPages {
public:
    static constexpr size_t MaxPages = 24;

    /// A page that creates its own controls. Pages past MaxPages are left out.
    void Add(PropertyPage& page, const WideString& title, SIZE sizeDlu);
    /// True when closed with OK.
    bool Run(HWND owner, const WideString& caption, int startPage = 0);
    /// The page that the last run opened on.
    int StartPage() const { return startPage_; }

private:
    int startPage_ = 0;
};

/// The caption a wizard page is made with. The older kind of wizard shows the caption of the page in front in its title
/// bar, so there every page takes the sheet's; the newer kind shows the sheet's caption whatever the page says.
const WideString& WizardPageCaption(const WideString& pageCaption, const WideString& sheetCaption, bool newerWizard);

/// A modal wizard.
class WizardSheet : private PropertySheetPages {
public:
    void AddWizardPage(WizardPageDialog& page, const WideString& title, const WideString& subtitle, SIZE sizeDlu,
                       const WideString& caption = {});
    /// Takes Back from the first page and gives the last one Finish. True when finished.
    bool Run(HWND owner, const WideString& caption = {});
};

}  // namespace vesk
