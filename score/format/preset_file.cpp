/*
 * Reads and replaces a preset file whole, with callbacks for its contents, while one flag lets
 * Load tell Save that an existing file must be copied first.
 */
#include "score/format/preset_file.h"

#include "vesk/core/file.h"
#include "vesk/core/file_stream.h"
#include "vesk/core/folder.h"
#include "vesk/core/path.h"

namespace varnelo {

void PresetFile::Load(const std::function<bool(const Element&)>& read) {
    BufferedFile file(path_, DefaultRetryBudget);
    StructuredReader reader(file, ContainerKind::Score);
    const bool whole = reader.Ok() && read(reader.Root()) && reader.Close();
    needsBackup_ = !whole && FileExists(path_);
}

bool PresetFile::Save(const std::function<void(StructuredWriter&)>& write) {
    if (needsBackup_ && !CopyFileRetrying(path_, path_ + L".bak")) return false;
    // Cleared as soon as the copy exists, so that a later save does not replace that copy with
    // newer contents.
    needsBackup_ = false;

    MemorySink sink;
    StructuredWriter writer(sink, ContainerKind::Score, ScoreFormatVersion);
    write(writer);
    // The contents are complete in memory before the file is touched, so a failed write callback
    // costs nothing.
    return writer.Close() && CreateFolderPath(GetFolderPart(path_)) && WriteWholeFile(path_, sink.Bytes());
}

}  // namespace varnelo
