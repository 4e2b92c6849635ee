#pragma once

#include "vesk/core/strings.h"

namespace vesk {

// A process that is killed while it exports leaves its files behind. Each is named after the process that made it,
// so that they can be told from the user's files and from those of an export still at work in another process.

/// Deletes the half-written films, "<film>.<process>-<n>.tmp", that ended processes left in the folder.
void RemoveLeftoverFilms(const WideString& folder);

/// Deletes from the temporary folder what the exports of ended processes left there: the encoders' shared memory,
/// "shmf<process>-<thread>-<n>.bin.tmp", and the performances and their sound, "<process>-<thread>-<n>.mid" and
/// ".wav".
void RemoveLeftoverExportFiles(const WideString& temporaryFolder);

}  // namespace vesk
