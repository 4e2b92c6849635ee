/*
 * Stores the record of open documents as a structured file and reads it back. Each document
 * becomes one nested element with up to two strings, and the position of the active tab follows
 * beside them as an integer. Reader and writer share the ids of SessionId, so a changed id makes
 * files already on disk unreadable to the new code.
 */
#include "app/documents/session_file.h"

#include "vesk/core/file.h"
#include "vesk/core/file_stream.h"
#include "vesk/core/structured_container.h"

namespace varnelo {
namespace {

enum class SessionId : uint16_t { Document = 0x1000, Path = 0x1001, AutoSavePath = 0x1002, ActiveTab = 0x1003 };

SessionDocument ReadDocument(const Element& element) {
    SessionDocument document;
    for (const Element& child : element) {
        if (child.Is(SessionId::Path)) child.Read(document.path);
        if (child.Is(SessionId::AutoSavePath)) child.Read(document.autoSavePath);
    }
    return document;
}

}  // namespace

SessionRecord ReadSessionFile(const WideString& path) {
    SessionRecord record;
    BufferedFile file(path, DefaultRetryBudget);
    if (!file.IsOpen()) return record;
    StructuredReader reader(file, ContainerKind::Autosave);
    if (!reader.Ok()) return record;
    // Elements with other ids are passed over. Without an ActiveTab element, activeTab keeps its
    // default, NoTab.
    for (const Element& element : reader.Root()) {
        if (element.Is(SessionId::Document)) record.documents.push_back(ReadDocument(element));
        if (element.Is(SessionId::ActiveTab)) element.Read(record.activeTab);
    }
    return record;
}

bool WriteSessionFile(const WideString& path, const SessionRecord& record) {
    SafeFileWriter file(path);
    StructuredWriter writer(file, ContainerKind::Autosave, PlainFormatVersion);
    for (const SessionDocument& document : record.documents) {
        const auto nested = writer.Nest(SessionId::Document);
        // An empty string is left out: ReadDocument starts with empty strings, so the document
        // still comes back equal.
        if (!document.path.empty()) writer.WriteWideString(SessionId::Path, document.path);
        if (!document.autoSavePath.empty()) writer.WriteWideString(SessionId::AutoSavePath, document.autoSavePath);
    }
    writer.WriteInt(SessionId::ActiveTab, record.activeTab);
    // When Close fails, Commit is not called, and the earlier file is not replaced.
    return writer.Close() && file.Commit();
}

}  // namespace varnelo
