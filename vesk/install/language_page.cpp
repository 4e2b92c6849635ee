#include "language_page.h"

#include <windows.h>

#include "install_wizard.h"
#include "vesk/controls/progress_window.h"
#include "vesk/core/folder.h"
#include "vesk/core/format.h"
#include "vesk/core/path.h"
#include "vesk/core/system_info.h"
#include "vesk/install/installer.h"
#include "vesk/install/maker_servers.h"
#include "vesk/net/http_client.h"

namespace vesk {
namespace {

/// Which of the maker's servers an edition's file comes from.
enum class EditionHost { Web, SecondWeb, Mirror };

struct EditionAddress {
    bool tls;
    EditionHost host;
    std::wstring_view path;
};

struct EditionRow {
    std::wstring_view code;
    std::wstring_view version;
    EditionAddress installer;
    EditionAddress fallback;
};

constexpr EditionHost W = EditionHost::Web;
constexpr EditionHost W2 = EditionHost::SecondWeb;
constexpr EditionHost M = EditionHost::Mirror;

constexpr EditionRow Editions[] = {
    {L"PT", L"10.46", {false, W, L"/viruruzi/pt/varnelosetup.exe"}, {false, M, L"/software/pt/varnelo.zip"}},
    {L"EN", L"10.49", {true, W, L"/viruruzi/varnelosetup.exe"}, {false, M, L"/software/varnelo.zip"}},
    {L"IT", L"10.52", {true, W2, L"/viruruzi/it/varnelosetup.exe"}, {false, M, L"/software/it/varnelo.zip"}},
    {L"DE", L"10.52", {true, W, L"/viruruzi/de/varnelosetup.exe"}, {false, M, L"/software/de/varnelo.zip"}},
    {L"JP", L"10.47", {true, W, L"/viruruzi/jp/varnelosetup.exe"}, {false, M, L"/software/jp/varnelo.zip"}},
    {L"FR", L"10.47", {true, W, L"/viruruzi/fr/varnelosetup.exe"}, {false, M, L"/software/fr/varnelo.zip"}},
    {L"ES", L"10.48", {true, W, L"/viruruzi/es/varnelosetup.exe"}, {false, M, L"/software/es/varnelo.zip"}},
    {L"KO", L"10.52", {true, W, L"/viruruzi/ko/varnelosetup.exe"}, {false, M, L"/software/ko/varnelo.zip"}},
    {L"CN", L"10.52", {false, W, L"/viruruzi/cn/varnelosetup.exe"}, {false, M, L"/software/cn/varnelo.zip"}},
    {L"RU",
     L"10.47",
     {false, W, L"/viruruzi/ru/varnelofreesetup.exe"},
     {false, W, L"/components/ru/varnelofreesetup.exe"}},
    {L"NL",
     L"10.47",
     {false, W, L"/viruruzi/nl/varnelofreesetup.exe"},
     {false, W, L"/components/nl/varnelofreesetup.exe"}},
    {L"SV",
     L"10.48",
     {false, W, L"/viruruzi/sv/varnelofreesetup.exe"},
     {false, M, L"/software/sv/varnelofsetup_sv.exe"}},
};

struct PageTexts {
    std::wstring_view code;
    std::wstring_view question;
    std::wstring_view downloadText;
    std::wstring_view progressTitle;
    std::wstring_view progressText;
};

constexpr PageTexts Texts[] = {
    {L"cn", L"您希望下载并安装中文版本Varnelo?", L"下载并使用中文安装(v %s)", L"正在下载安装文件",
     L"正在下载中文安装文件"},
    {L"de", L"Möchten Sie die deutsche Version von Varnelo herunterladen und installieren?",
     L"Auf Deutsch (V %s) herunterladen und installieren", L"Installer wird heruntergeladen",
     L"Deutscher Installer wird heruntergeladen"},
    {L"en", L"Would you like to download and install the English version of Varnelo?",
     L"Download and install in English (v %s)", L"Downloading Installer", L"Downloading English installer"},
    {L"es", L"¿Desea descargar e instalar la versión de Varnelo en Español?", L"Descargar e instalar en Español (v %s)",
     L"Descargando instalador", L"Descargando instalador en Español"},
    {L"fr", L"Souhaitez-vous télécharger et installer la version française de Varnelo?",
     L"Télécharger et installer en français (v %s)", L"Téléchargement du fichier d'installation",
     L"Téléchargement du fichier d'installation version française"},
    {L"it", L"Si desidera scaricare e installare la versione Italiana di Varnelo?",
     L"Scarica e installa in Italiano (v %s)", L"Scaricamento file di installazione in corso",
     L"Scaricamento file di installazione in Italiano in corso"},
    {L"jp", L"日本語版のVarneloをダウンロードしてインストールしますか？",
     L"日本語版をダウンロードしてインストールする (v %s)", L"インストーラをダウンロード中",
     L"日本語版インストーラをダウンロード中"},
    {L"ko", L"Varnelo 다운로드 및 설치를 한글 버전으로 하시겠습니까?", L"다운로드 및 설치를 한글 (v %s)",
     L"설치자 다운로딩", L"한글 설치자 다운로딩"},
    {L"nl", L"Wilt u de Nederlandse versie van Varnelo downloaden en installeren?",
     L"Downloaden en installeren in het Nederlands (v %s)", L"Installatieprogramma downloaden",
     L"Nederlands installatieprogramma downloaden"},
    {L"ru", L"Хотите скачать и установить русскую версию Varnelo?", L"Скачать и установить на русском (v %s)",
     L"Загрузка установщика", L"Загрузка русскоязычного установщика"},
};

enum LanguageItem { QuestionId = 1001, DownloadId = 1002, ContinueId = 1003 };

constexpr int TopMargin = 7;
constexpr int SideMargin = 7;
constexpr int QuestionGap = 7;
constexpr int ButtonGap = 4;

/// The address on the server that the build names, or empty when it names none.
WideString EditionUrl(const EditionAddress& address) {
    const MakerServers& servers = CurrentMakerServers();
    const WideString& host = address.host == EditionHost::Web         ? servers.webHost
                             : address.host == EditionHost::SecondWeb ? servers.secondWebHost
                                                                      : servers.mirrorHost;
    if (host.empty()) return {};
    return Format(L"%s://%s%s", address.tls ? L"https" : L"http", host, address.path);
}

/// The older look, which Wine gets too: push buttons, and the sheet's own buttons kept but for Next.
bool OlderLook() {
    return !IsVistaOrLater() || IsRunningUnderWine();
}

TaskResult DownloadByScheme(const WideString& url, TaskContext& task, const WideString& target) {
    const ByteString address = WideToUtf8(url);
    return StartsWithNoCase(url, L"https://") ? HttpsDownloadFile(address, task, target, false)
                                              : HttpDownloadFile(address, task, target, false);
}

NativeWindow SheetButton(const WizardPageDialog& page, int id) {
    return NativeWindow(GetDlgItem(page.Sheet().Handle(), id));
}

// The wizard's own button ids.
constexpr int BackButtonId = 0x3023;
constexpr int NextButtonId = 0x3024;

/// Hides the sheet's buttons once the sheet has applied the page's button set, which shows Next again: the set
/// arrives as a message posted after the page became active, so this one is posted twice to come after it.
constexpr UINT HideSheetButtons = WM_APP + 1;

}  // namespace

WideString GetUserLanguageCode() {
    if (const UserLanguage* overridden = ScopedUserLanguage::Current()) return overridden->code;
    wchar_t code[LOCALE_NAME_MAX_LENGTH] = {};
    if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SISO639LANGNAME, code, std::size(code)) <= 1) return L"nl";
    return code;
}

std::optional<LocalizedEdition> FindLocalizedEdition(std::wstring_view languageCode) {
    WideString code = ToLower(languageCode.empty() ? std::wstring_view(L"nl") : languageCode);
    if (code == L"nl" || code == L"ru" || code == L"pt" || code == L"zh") return std::nullopt;
    if (code == L"ja") code = L"jp";
    const auto row = std::ranges::find_if(Editions, [&](const EditionRow& r) { return EqualsNoCase(r.code, code); });
    const auto texts = std::ranges::find_if(Texts, [&](const PageTexts& t) { return t.code == code; });
    if (row == std::end(Editions) || texts == std::end(Texts)) return std::nullopt;
    LocalizedEdition edition{
        row->code,       row->version,        EditionUrl(row->installer), EditionUrl(row->fallback),
        texts->question, texts->downloadText, texts->progressTitle,       texts->progressText};
    // Without the server of its installer there is nothing to offer.
    if (edition.installerUrl.empty()) return std::nullopt;
    return edition;
}

void TakeOverInstanceWindow(WizardPageDialog& page, HWND instanceWindow) {
    const HWND sheet = page.Sheet().Handle();
    if (instanceWindow) SetWindowLongPtrW(instanceWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(sheet));
    page.CenterSheetOnDesktop();
    SetWindowLongPtrW(sheet, GWL_STYLE, GetWindowLongPtrW(sheet, GWL_STYLE) & ~LONG_PTR{WS_SYSMENU});
}

InstallerLanguagePage::InstallerLanguagePage(LocalizedEdition edition, HWND instanceWindow)
    : edition_(std::move(edition)), instanceWindow_(instanceWindow) {
    SetHasHelp(false);
}

void InstallerLanguagePage::OnInit() {
    CreateLabel(QuestionId, WideString(edition_.question));
    const DWORD buttonStyle = OlderLook() ? DWORD{BS_PUSHBUTTON | BS_CENTER | BS_MULTILINE} : DWORD{BS_COMMANDLINK};
    CreateButton(DownloadId, Format(edition_.downloadText, edition_.version), buttonStyle);
    CreateButton(ContinueId, Format(L"Ga door met het installeren van Nederlands (v %s)", ProductVersion), buttonStyle);

    const int side = OlderLook() ? DluToPixelsX(SideMargin) : 0;
    const int width = ClientRect().width - 2 * side;
    const int buttonHeight =
        OlderLook() ? DluToPixelsY(dlu::ButtonHeight) * 3 / 2 : DluToPixelsY(dlu::ButtonHeight) * 2;
    int y = DluToPixelsY(TopMargin);
    const int questionHeight = MeasureDlgItemTextHeight(QuestionId, width);
    SetDlgItemPos(QuestionId, {side, y, width, questionHeight});
    y += questionHeight + DluToPixelsY(QuestionGap);
    SetDlgItemPos(DownloadId, {side, y, width, buttonHeight});
    y += buttonHeight + DluToPixelsY(ButtonGap);
    SetDlgItemPos(ContinueId, {side, y, width, buttonHeight});

    OnClick(ContinueId, [this] {
        SetWizardButtons(PSWIZB_NEXT);
        Sheet().Post(PSM_PRESSBUTTON, PSBTN_NEXT);
    });
    OnClick(DownloadId, [this] { DownloadLocalizedInstaller(); });
    OnMessage(HideSheetButtons, [this](WPARAM again, LPARAM) {
        if (again) return Post(HideSheetButtons, 0) ? Handled : NotHandled;
        SheetButton(*this, NextButtonId).Show(false);
        if (OlderLook()) {
            SheetButton(*this, IDCANCEL).Enable(false);
        } else {
            SheetButton(*this, BackButtonId).Show(false);
            SheetButton(*this, IDCANCEL).Show(false);
        }
        return Handled;
    });
    TakeOverInstanceWindow(*this, instanceWindow_);
}

void InstallerLanguagePage::OnSetActive() {
    if (OlderLook()) SetWizardButtons(PSWIZB_BACK);
    Post(HideSheetButtons, 1);
}

void InstallerLanguagePage::OnKillActive() {
    SheetButton(*this, NextButtonId).Show(true);
    SheetButton(*this, IDCANCEL).Show(true);
    if (OlderLook()) SheetButton(*this, IDCANCEL).Enable(true);
}

bool InstallerLanguagePage::OnCancel() {
    return ConfirmSetupCancel(Sheet().Handle(), L"Doorgaan met Installeren",
                              L"Hiermee wordt uw Varnelo installatie geannuleerd.");
}

void InstallerLanguagePage::DownloadLocalizedInstaller() {
    bool started = false;
    ProgressWindow progress{WideString(edition_.progressTitle)};
    (void)progress.Run(Sheet().Handle(), [&](TaskContext& task) {
        task.SetStatusText(edition_.progressText, 0);
        const UniqueTempFolder folder;
        const WideString target = JoinPath(folder.Path(), L"Installer.exe");
        for (const WideString* url : {&edition_.installerUrl, &edition_.fallbackUrl}) {
            if (url->empty() || folder.Path().empty()) continue;
            const TaskResult downloaded = DownloadByScheme(*url, task, target);
            if (downloaded == TaskResult::Cancelled) return downloaded;
            if (downloaded != TaskResult::Done) continue;
            // A file that is not the maker's counts as a failed download.
            switch (StartVerifiedSetup(target)) {
                case SetupStart::Started:
                    started = true;
                    return TaskResult::Done;
                case SetupStart::NotSigned:
                    continue;
                case SetupStart::Failed:
                    task.ReportError(L"Het installatieprogramma kon niet worden uitgevoerd.");
                    return TaskResult::Failed;
            }
        }
        task.ReportError(L"Het installatieprogramma kon niet worden gedownload.");
        return TaskResult::Failed;
    });
    if (!started) return;
    // The other edition installs itself; this wizard ends without installing.
    SetWizardButtons(PSWIZB_FINISH);
    Sheet().Post(PSM_PRESSBUTTON, PSBTN_FINISH);
}

}  // namespace vesk
