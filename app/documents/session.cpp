#include "app/documents/session.h"

#include <algorithm>
#include <tuple>

#include "app/frame/score_tabs.h"
#include "editor/view/score_area.h"
#include "score/format/score_file.h"
#include "vesk/core/data_folders.h"
#include "vesk/core/file.h"
#include "vesk/core/folder.h"
#include "vesk/core/format.h"
#include "vesk/core/path.h"

namespace varnelo {
namespace {

WideString SessionFilePath() {
    return JoinPath(Session::Folder(), L"session");
}

WideString CopyName(std::wstring_view number) {
    return Format(L"Niet opgeslagen Partituur %s%s", number, ScoreExtension);
}

}  // namespace

Session::Session(ScoreTabs& tabs) : tabs_(tabs), written_(ReadSessionFile(SessionFilePath())), leftBehind_(written_) {
    AdoptStrayCopies();
}

WideString Session::Folder() {
    const WideString folder = JoinPath(CreateUserDataFolder(), L"Session");
    std::ignore = CreateFolderPath(folder);  // Writing a file there then fails, and tells.
    return folder;
}

void Session::AdoptStrayCopies() {
    for (const FolderEntry& copy : ListFolder(Folder(), CopyName(L"*"))) {
        if (!IsLeftBehind(copy.path)) leftBehind_.documents.push_back({{}, copy.path});
    }
}

bool Session::IsLeftBehind(const WideString& autoSavePath) const {
    return std::ranges::any_of(leftBehind_.documents, [&](const SessionDocument& document) {
        return EqualsNoCase(document.autoSavePath, autoSavePath);
    });
}

WideString Session::NewAutoSavePath() const {
    const WideString folder = Folder();
    for (int number = 1;; ++number) {
        const WideString path = JoinPath(folder, CopyName(std::to_wstring(number)));
        if (!FileExists(path) && !tabs_.FindDocumentByAutoSaveFile(path) && !IsLeftBehind(path)) return path;
    }
}

ScoreTab* Session::AddTab(std::unique_ptr<Score> score, const WideString& title, FileState state,
                          const WideString& autoSavePath) {
    ScoreTab& tab = tabs_.NewScoreTab(std::move(score));
    if (state == FileState::Unsaved) tab.View().MarkModified();
    tab.View().GetAutoSave().SetAutoSaveFile(autoSavePath.empty() ? NewAutoSavePath() : autoSavePath);
    tabs_.SetTitle(tab, title);
    return tabs_.ActivateScoreView(tab) ? &tab : nullptr;
}

void Session::DiscardTab(ScoreTab& tab) {
    tab.View().GetAutoSave().RemoveFile();
    tabs_.CloseTab(tab);
}

void Session::SaveSession() {
    SessionRecord record;
    for (ScoreTab* tab : tabs_.All()) {
        if (tab == tabs_.Active()) record.activeTab = static_cast<int>(record.documents.size());
        record.documents.push_back({tab->GetScore().filePath, tab->View().GetAutoSave().File()});
    }
    for (const SessionDocument& document : leftBehind_.documents) {
        const bool restored = !document.autoSavePath.empty() && tabs_.FindDocumentByAutoSaveFile(document.autoSavePath);
        if (!restored) record.documents.push_back(document);
    }
    // A failure is not worth a message: the next change tries again, and a copy is found without the file too.
    if (record != written_ && WriteSessionFile(SessionFilePath(), record)) written_ = std::move(record);
}

void Session::SaveEverything() {
    SaveSession();
    for (ScoreTab* tab : tabs_.All()) {
        ScoreEditorView& view = tab->View();
        view.EndActiveTool();
        // Windows is ending the session: there is no one to tell, and the file itself is still whole.
        if (view.IsModified()) std::ignore = view.GetAutoSave().WriteNow();
    }
}

void Session::OfferLeftBehind(const std::function<void(const SessionDocument&)>& offer) {
    for (const SessionDocument& document : std::vector(leftBehind_.documents)) {
        offer(document);
        // A copy that was neither restored nor deleted goes on belonging to its document.
        const bool settled =
            !FileExists(document.autoSavePath) || tabs_.FindDocumentByAutoSaveFile(document.autoSavePath);
        if (settled) std::erase(leftBehind_.documents, document);
    }
    const int active = std::exchange(leftBehind_.activeTab, SessionRecord::NoTab);
    if (active >= 0 && active < std::ssize(tabs_.All())) std::ignore = tabs_.ActivateScoreView(*tabs_.All()[active]);
    SaveSession();
}

}  // namespace varnelo
