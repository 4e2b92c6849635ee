#pragma once

#include <windows.h>

#include <vector>

#include "vesk/audio/clip_list.h"
#include "vesk/core/strings.h"

namespace vesk {

/// "Laad Audio-CD-Track(s)": the user picks a drive and tracks of the audio CD in it, which are ripped into the
/// sample cache. True when the user confirmed and every chosen track was ripped; then there is one clip list and one
/// title per chosen track, in the order of the list.
bool ShowCdTrackDialog(HWND owner, std::vector<ClipList>& clips, std::vector<WideString>& titles);

}  // namespace vesk
