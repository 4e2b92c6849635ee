/*
 * Maps a file extension to the name of the component that decodes it, and on Windows 7 can move
 * the process out of a current directory that holds both the audio file and libraries. The lookup
 * tries the table of dedicated decoders first and only then the general converter's list, so that
 * order settles extensions that stand in both. The folder guard shares no state with the lookup;
 * its one lasting effect is the changed current directory.
 */
#include <windows.h>

#include <algorithm>
#include <array>

#include "decoder_workers.h"
#include "vesk/core/file.h"
#include "vesk/core/install_location.h"
#include "vesk/core/path.h"
#include "vesk/core/system_info.h"

namespace vesk {
namespace {

struct ComponentRow {
    // The list's backing array lives as long as the static table that is initialised with it; a
    // row built inside a function and kept longer would be left pointing at dead storage.
    std::initializer_list<std::wstring_view> extensions;
    std::wstring_view component;
};

const ComponentRow ComponentRows[] = {
    {{L".mp3"}, L"mp3el"},
    {{L".oga", L".ogg"}, L"oggdec"},
    {{L".aac", L".m4a", L".m4b", L".m4r", L".mp4"}, L"aacdec7"},
    {{L".amr"}, L"amrdec"},
    {{L".opus"}, L"opusdecoder"},
    {{L".spx"}, L"speexdec"},
    {{L".mpc"}, L"mpcdec"},
    {{L".caf"}, L"alacconvert"},
    {{L".act", L".rcd", L".rec"}, L"actdec"},
    {{L".shn"}, L"shndec"},
    {{L".dss"}, L"dss322"},
    {{L".dvs"}, L"dvsdec2"},
    {{L".ape"}, L"mac"},
    {{L".voc"}, L"devoc"},
    {{L".sd2"}, L"sd2dec"},
    {{L".wv"}, L"wavpackdec"},
    {{L".qcp"}, L"qcpdec"},
};

constexpr std::wstring_view ConverterComponent = L"soxdec";

// What the general converter reads; some formats stand here twice.
constexpr std::array<std::wstring_view, 98> ConverterExtensions = {
    L".f32",  L".f64",    L".s8",     L".s16",    L".s24",   L".s32", L".u8",  L".u16",   L".u24",  L".u32",
    L".ul",   L".al",     L".lu",     L".la",     L".f4",    L".f8",  L".s1",  L".s2",    L".s3",   L".s4",
    L".u1",   L".u2",     L".u3",     L".u4",     L".sb",    L".sw",  L".sl",  L".ub",    L".uw",   L".8svx",
    L".amb",  L".amr-nb", L".amr-wb", L".au",     L".snd",   L".au",  L".avr", L".caf",   L".cdda", L".cdr",
    L".cvsd", L".cvs",    L".cvu",    L".dat",    L".dvms",  L".vms", L".fap", L".paf",   L".flac", L".fssd",
    L".gsrt", L".gsm",    L".hcom",   L".htk",    L".ircam", L".ima", L".lpc", L".lpc10", L".mat",  L".mat4",
    L".mat5", L".m3u",    L".maud",   L".mp3",    L".mp2",   L".mp4", L".m4a", L".nist",  L".ogg",  L".vorbis",
    L".paf",  L".fap",    L".pls",    L".prc",    L".pvf",   L".sd2", L".sds", L".sf",    L".sph",  L".nist",
    L".smp",  L".snd",    L".sndr",   L".sndt",   L".sou",   L".sox", L".txw", L".vms",   L".voc",  L".vorbis",
    L".vox",  L".w64",    L".wav",    L".wavpcm", L".wv",    L".wve", L".xa",  L".xi",
};

bool FolderHoldsLibraries(const WideString& folder) {
    WIN32_FIND_DATAW found{};
    // One match is enough, and only the name counts. A search that fails for another reason, such
    // as a missing folder, also reads as no libraries.
    const HANDLE search = FindFirstFileW(JoinPath(folder, L"*.dll").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    return true;
}

}  // namespace

WideString GetDecoderComponentName(std::wstring_view extension) {
    // ".OGG" matches the second row and gives "oggdec"; ".flac" stands in no row and falls through
    // to "soxdec"; ".mp3" stands in both places and stays with "mp3el".
    for (const ComponentRow& row : ComponentRows) {
        if (std::ranges::any_of(row.extensions, [&](std::wstring_view e) { return EqualsNoCase(e, extension); })) {
            return WideString(row.component);
        }
    }
    return IsSoxExtension(extension) ? WideString(ConverterComponent) : WideString();
}

bool IsSoxExtension(std::wstring_view extension) {
    return std::ranges::find(ConverterExtensions, extension) != ConverterExtensions.end();
}

void GuardCodecFolder(const WideString& audioPath) {
    if (!IsWindows7OrLater() || IsWindows8OrLater()) return;
    wchar_t current[MAX_PATH] = {};
    const DWORD length = GetCurrentDirectoryW(MAX_PATH, current);
    // Zero means the call failed, and a length of MAX_PATH or more means the path did not fit, so
    // the buffer holds nothing to compare.
    if (length == 0 || length >= MAX_PATH) return;
    const WideString folder = GetFolderPart(audioPath);
    if (!EqualsNoCase(folder, current) || !FolderHoldsLibraries(folder)) return;
    const WideString installer = GetInstallerPath();
    // The current directory belongs to the whole process and is not set back, so relative paths
    // used afterwards resolve against the new folder.
    if (!installer.empty()) SetCurrentDirectoryW(installer.c_str());
}

}  // namespace vesk
