#include "app/documents/session.h"

#include <algorithm>
#include <tuple>
#include <utility>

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

Session::Session(ScoreTabs& tabs) : tabs_(tabs), leftBehind_(ReadSessionFile(SessionFilePath())) {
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
        if (!FileExists(path) && !tabs_.FindDocumentByAutoSaveFile(path)) return path;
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
    // A failure is not worth a message: the next change tries again, and a copy is found without the file too.
    std::ignore = WriteSessionFile(SessionFilePath(), record);
}

void Session::ClearFolder(const SessionRecord& keep) {
    for (const FolderEntry& entry : ListFolder(Folder(), L"*" + WideString(ScoreExtension))) {
        // The system's pattern also takes a longer extension that begins the same way.
        if (entry.IsFolder() || !EqualsNoCase(GetExtensionPart(entry.path), ScoreExtension)) continue;
        if (std::ranges::any_of(keep.documents, [&](const SessionDocument& document) {
                return EqualsNoCase(document.autoSavePath, entry.path);
            })) {
            continue;
        }
        // One that stays is offered at the next start, which does no harm.
        std::ignore = DeleteFileRetrying(entry.path);
    }
}

void Session::EndWithEveryScoreHandled() {
    // A run that only handed on an address of the program's own scheme never offered what the previous run left
    // behind. Deleted now, that work would be lost unseen; it stays, with its session, for the next start.
    const SessionRecord unoffered = std::exchange(leftBehind_, {});
    ClearFolder(unoffered);
    if (unoffered.documents.empty()) return SaveSession();
    std::ignore = WriteSessionFile(SessionFilePath(), unoffered);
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
    // Each is offered once: one that was neither restored nor deleted waits on disk for the next start.
    const SessionRecord left = std::exchange(leftBehind_, {});
    for (const SessionDocument& document : left.documents) offer(document);
    if (left.activeTab >= 0 && left.activeTab < std::ssize(tabs_.All()))
        std::ignore = tabs_.ActivateScoreView(*tabs_.All()[left.activeTab]);
    SaveSession();
}

}  // namespace varnelo
