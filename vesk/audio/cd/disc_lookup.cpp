/*
 * Names the tracks of a CD through a MusicBrainz server, either by a disc ID hashed from the table
 * of contents or by the sector offsets themselves. Both look-ups count the leading audio tracks,
 * derive the lead-out from them and build a request path, which Ask sends and whose JSON answer it
 * checks. They then choose a medium of a release and copy its titles into the track list. The list
 * is filled while the answer is being walked, so a failure can leave it partly changed, and the
 * caller has to restore the default titles before trying the other way. The SHA-1 code at the end
 * supplies the digest for the disc ID.
 */
#include "vesk/audio/disc_lookup.h"

#include <algorithm>

#include "vesk/core/format.h"
#include "vesk/core/json.h"
#include "vesk/core/product.h"
#include "vesk/core/settings.h"

namespace vesk {
namespace {

constexpr size_t MaxLookupTracks = 253;
constexpr size_t MaxText = 259;
constexpr size_t MaxMediaById = 5;
constexpr size_t MaxDiscsPerMedium = 10;
// The hashed text has a fixed number of offsets, the lead-out and 99 track slots; another value
// would change every ID.
constexpr size_t DiscIdOffsets = 100;
constexpr DWORD SendLimitMs = 50'000;
constexpr DWORD HeaderLimitMs = 30'000;
constexpr DWORD BodyLimitMs = 60'000;
constexpr std::wstring_view PublicHost = L"musicbrainz.org";
// The Base64 order, with a dot and an underscore for the plus and the slash, which have a meaning
// of their own in a URL.
constexpr std::string_view IdAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._";

WideString Cut(std::wstring_view text) {
    return WideString(text.substr(0, MaxText));
}

// Null both for a missing member and for one of another type, so callers need a single test.
const JsonNode* ArrayMember(const JsonNode& node, std::wstring_view name) {
    const JsonNode* member = node.FindMember(name);
    return member && member->type == JsonType::Array ? member : nullptr;
}

/// Date, title and the artist credits of a release. False when a release must have credits and has none.
bool TakeRelease(CdTrackList& list, const JsonNode& release, bool needsCredit) {
    // Date and title are stored before the credits are checked, so they stay in the list even when
    // false is returned.
    list.releaseDate = Cut(release.GetString(L"date"));
    list.albumTitle = Cut(release.GetString(L"title"));
    const JsonNode* credits = ArrayMember(release, L"artist-credit");
    if (!credits || (needsCredit && credits->elements.empty())) return false;
    if (credits->elements.empty()) return true;
    list.releaseArtist = Cut(credits->elements[0].GetString(L"name"));
    // releaseArtist holds the first name only, this the whole credit: "A" with the join phrase " &
    // " followed by "B" gives "A & B".
    WideString joined;
    for (const JsonNode& credit : credits->elements)
        joined += credit.GetString(L"name") + credit.GetString(L"joinphrase");
    list.artistCredit = Cut(joined);
    return true;
}

/// A default title is replaced; a title that an earlier look-up gave is added to.
void NameTrack(CdTrackEntry& entry, size_t position, const JsonNode& track) {
    entry.number = static_cast<int32_t>(position + 1);
    // "Nummer 01" becomes "Intro"; a second call with "Outro" would make it "IntroOutro". The sum
    // is cut again, so it stays within MaxText.
    entry.title = Cut(entry.titleIsDefault ? track.GetString(L"title") : entry.title + track.GetString(L"title"));
    entry.titleIsDefault = false;
}

/// How a look-up treats a cancellation that comes while the body is read.
enum class BodyCancel { Later, Ends };

/// The answer of one GET, as JSON with a "releases" array. Done without a document when there was no connection.
/// A disc without audio tracks is refused only once the connection stands.
TaskResult Ask(TaskContext& task, const CdTrackList& list, size_t audioTracks, const ByteString& path,
               BodyCancel bodyCancel, std::optional<JsonNode>& document) {
    if (list.tracks.size() > MaxLookupTracks) return TaskResult::Failed;
    DiscLookupNetwork* network = ScopedService<DiscLookupNetwork>::Current();
    if (!network) return TaskResult::Failed;
    const WideString host = DiscLookupHost();
    std::unique_ptr<DiscLookupConnection> connection;
    const TaskResult connected = network->Connect(host, task, connection);
    if (connected != TaskResult::Done || !connection) return connected;
    if (audioTracks == 0) return TaskResult::Failed;

    // HTTP/1.0 keeps the server from sending a chunked body, which the plain reading below would
    // not decode.
    const ByteString request =
        Format("GET %s HTTP/1.0\r\nHost: %s\r\nUser-Agent:  %s/%s ( %s )\r\n\r\n", path, host, ProductName,
               ProductVersion, ReadSettingString(L"Settings", L"DiscLookupContact", Hosts().web));
    const TaskResult sent = connection->Send(request, task, SendLimitMs);
    if (sent != TaskResult::Done) return sent;
    // The dash only gets the loop started; the empty line that closes the headers ends it. The
    // status line is skipped as well, so an error answer is refused only by the checks on its
    // body.
    for (ByteString line = "-"; !line.empty();) {
        const TaskResult read = connection->ReadLine(line, task, HeaderLimitMs);
        if (read != TaskResult::Done) return read;
        if (task.IsCancelled()) return TaskResult::Cancelled;
    }
    ByteString body;
    // One ReadLine takes the whole body, so the JSON is expected on a single line.
    const TaskResult read = connection->ReadLine(body, task, BodyLimitMs);
    if (read != TaskResult::Done) return read;
    if (bodyCancel == BodyCancel::Ends && task.IsCancelled()) return TaskResult::Cancelled;
    // With equal counts, an index below CountLookupTracks is also valid in list.tracks, which the
    // look-ups rely on when they name tracks.
    if (list.trackCount != list.tracks.size() || body.empty()) return TaskResult::Failed;
    document = ParseJson(body);
    // The callers use the "releases" array without a null test, on the strength of this check.
    if (!document || !ArrayMember(*document, L"releases")) return TaskResult::Failed;
    return TaskResult::Done;
}

}  // namespace

WideString DiscLookupHost() {
    return ReadSettingString(L"Settings", L"DiscLookupHost", PublicHost);
}

// Counting stops at the first data track: audio, audio, data, audio gives 2. The limit of
// MaxTocEntries - 1 leaves an entry behind the last counted track for LookupLeadOut to read.
size_t CountLookupTracks(const CdTrackList& list, const TocEntries& toc) {
    size_t count = 0;
    while (count < list.trackCount && count < MaxTocEntries - 1 && toc[count].isAudio) ++count;
    return count;
}

uint32_t LookupLeadOut(const TocEntries& toc, size_t audioTracks) {
    // Without this return, audioTracks - 1 below would wrap around and index far outside the
    // table.
    if (audioTracks == 0) return LeadInSectors;
    const TocEntry& after = toc[audioTracks];
    // A data track after the audio ends the audio where the last audio track ends.
    const bool dataFollows = after.sectorCount > 0 && !after.isAudio;
    const TocEntry& last = toc[audioTracks - 1];
    // With the last audio track at sector 200,000 and 15,000 sectors long, a data track behind it
    // gives 215,000 plus LeadInSectors, wherever that data track starts.
    return (dataFollows ? last.startSector + last.sectorCount : after.startSector) + LeadInSectors;
}

// The text starts with first track 01, the track count and the lead-out in upper-case hexadecimal,
// so 12 tracks begin with "010C". It always has 804 characters for a legal track count: 4, then
// 100 offsets of 8.
WideString ComputeDiscId(const TocEntries& toc, size_t audioTracks, uint32_t leadOut) {
    ByteString text = Format("01%02X%08X", static_cast<unsigned>(audioTracks), leadOut);
    for (size_t track = 0; track + 1 < DiscIdOffsets; ++track) {
        // Unused slots are hashed as zeros, so they must be written out too.
        AppendFormat(text, "%08X", track < audioTracks ? toc[track].startSector + LeadInSectors : 0u);
    }
    Sha1 sha;
    sha.Update(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    const std::array<uint8_t, 20> digest = sha.Final();
    WideString id;
    for (size_t at = 0; at < digest.size(); at += 3) {
        const uint32_t group = static_cast<uint32_t>(digest[at]) << 16 |
                               (at + 1 < digest.size() ? static_cast<uint32_t>(digest[at + 1]) << 8 : 0) |
                               (at + 2 < digest.size() ? digest[at + 2] : 0);
        // Twenty bytes make six full groups and a rest of two bytes; that rest gives three
        // characters and one dash, 28 characters in all.
        const size_t characters = std::min<size_t>(digest.size() - at, 3) + 1;
        for (size_t k = 0; k < 4; ++k) {
            id += k < characters ? static_cast<wchar_t>(IdAlphabet[(group >> (18 - 6 * k)) & 0x3F]) : L'-';
        }
    }
    return id;
}

// The same figures as in the disc ID, but in decimal and without empty slots: first track, track
// count, lead-out, then each start with the lead-in added.
WideString TocText(const TocEntries& toc, size_t audioTracks, uint32_t leadOut) {
    WideString text = Format(L"1+%d+%u", static_cast<int>(audioTracks), leadOut);
    for (size_t track = 0; track < audioTracks; ++track)
        AppendFormat(text, L"+%u", toc[track].startSector + LeadInSectors);
    return text;
}

TaskResult LookUpByDiscId(TaskContext& task, CdTrackList& list, const TocEntries& toc) {
    const size_t tracks = CountLookupTracks(list, toc);
    const WideString id = ComputeDiscId(toc, tracks, LookupLeadOut(toc, tracks));
    std::optional<JsonNode> document;
    const TaskResult asked =
        Ask(task, list, tracks, Format("/ws/2/discid/%s?fmt=json&inc=recordings+artist-credits", id), BodyCancel::Later,
            document);
    // Without a connection this returns Done and leaves the default titles, so LoadTrackList does
    // not go on to the second look-up.
    if (asked != TaskResult::Done || !document) return asked;

    const JsonNode* releases = ArrayMember(*document, L"releases");
    if (releases->elements.empty()) return TaskResult::Failed;
    // Only the first release is considered; if it does not fit, the look-up fails rather than
    // trying the next.
    const JsonNode& release = releases->elements[0];
    if (!TakeRelease(list, release, true)) return TaskResult::Failed;
    const JsonNode* media = ArrayMember(release, L"media");
    if (!media) return TaskResult::Failed;
    const JsonNode* chosen = nullptr;
    for (size_t at = 0; at < media->elements.size() && at < MaxMediaById && !chosen; ++at) {
        if (task.IsCancelled()) return TaskResult::Cancelled;
        const JsonNode& medium = media->elements[at];
        const JsonNode* discs = ArrayMember(medium, L"discs");
        // A medium without a list of discs cannot be compared and is accepted as it is.
        if (!discs) {
            chosen = &medium;
            break;
        }
        for (size_t disc = 0; disc < discs->elements.size() && disc < MaxDiscsPerMedium && !chosen; ++disc) {
            if (disc > 0 && task.IsCancelled()) return TaskResult::Cancelled;
            if (EqualsNoCase(discs->elements[disc].GetString(L"id"), id)) chosen = &medium;
        }
    }
    if (!chosen) return TaskResult::Failed;
    const JsonNode* titles = ArrayMember(*chosen, L"tracks");
    if (!titles) return TaskResult::Failed;
    for (size_t track = 0; track < tracks; ++track) {
        if (task.IsCancelled()) return TaskResult::Cancelled;
        // Titles are written one at a time, so a medium with too few of them fails after the
        // earlier tracks have been named.
        if (track >= titles->elements.size()) return TaskResult::Failed;
        NameTrack(list.tracks[track], track, titles->elements[track]);
    }
    list.titlesAreDefaults = false;
    return TaskResult::Done;
}

TaskResult LookUpByToc(TaskContext& task, CdTrackList& list, const TocEntries& toc) {
    const size_t tracks = CountLookupTracks(list, toc);
    const WideString text = TocText(toc, tracks, LookupLeadOut(toc, tracks));
    std::optional<JsonNode> document;
    const TaskResult asked =
        Ask(task, list, tracks, Format("/ws/2/discid/-?toc=%s&fmt=json&inc=recordings+artist-credits", text),
            BodyCancel::Ends, document);
    if (asked != TaskResult::Done || !document) return asked;

    // Each release tried overwrites the album details of the one before. One without a matching
    // medium is passed over, but one that lacks an expected array ends the whole look-up.
    for (const JsonNode& release : ArrayMember(*document, L"releases")->elements) {
        if (task.IsCancelled()) return TaskResult::Cancelled;
        if (!TakeRelease(list, release, false)) return TaskResult::Failed;
        const JsonNode* media = ArrayMember(release, L"media");
        if (!media) return TaskResult::Failed;
        const JsonNode* chosen = nullptr;
        for (const JsonNode& medium : media->elements) {
            const JsonNode* discs = ArrayMember(medium, L"discs");
            // Unlike in LookUpByDiscId, a missing list of discs ends the search of this release
            // without a choice.
            if (!discs) break;
            if (discs->elements.empty()) {
                chosen = &medium;
                break;
            }
            const JsonNode* offsets = ArrayMember(discs->elements[0], L"offsets");
            if (!offsets) return TaskResult::Failed;
            // More offsets than audio tracks are allowed, as data tracks at the end are not
            // counted: 13 offsets pass for 12 tracks if the first 12 agree.
            bool matches = offsets->elements.size() >= tracks;
            for (size_t track = 0; track < tracks && matches; ++track) {
                // A real is truncated; one beyond any sector address is taken at the edge of the range.
                const int64_t offset = offsets->elements[track].GetInt64();
                // The server's offsets include the lead-in and the table's do not; the match must
                // be exact to the sector.
                matches = offset - LeadInSectors == int64_t{toc[track].startSector};
            }
            if (matches) {
                chosen = &medium;
                break;
            }
        }
        if (!chosen) continue;
        const JsonNode* titles = ArrayMember(*chosen, L"tracks");
        if (!titles) return TaskResult::Failed;
        size_t next = 0;
        for (size_t entry = 0; entry < list.trackCount && entry < list.tracks.size(); ++entry) {
            if (!list.tracks[entry].isAudio) break;
            if (next >= titles->elements.size()) return TaskResult::Failed;
            NameTrack(list.tracks[entry], entry, titles->elements[next++]);
        }
        list.titlesAreDefaults = false;
        return TaskResult::Done;
    }
    return TaskResult::Failed;
}

Sha1::Sha1() : state_{0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0} {}

// A full block is processed at once, so blockIndex_ is below the block size on return and Pad has
// room for its first byte. After Final, new bytes are not hashed.
void Sha1::Update(const uint8_t* bytes, size_t length) {
    if (computed_) {
        corrupted_ = true;
        return;
    }
    for (size_t at = 0; at < length && !corrupted_; ++at) {
        block_[blockIndex_++] = bytes[at];
        if (bitCount_ > UINT64_MAX - 8) corrupted_ = true;
        bitCount_ += 8;
        if (blockIndex_ == block_.size()) ProcessBlock();
    }
}

std::array<uint8_t, 20> Sha1::Final() {
    // Padding changes the state, so it is done once; a repeated call returns the same digest.
    if (!computed_) {
        Pad();
        computed_ = true;
    }
    std::array<uint8_t, 20> digest{};
    for (size_t at = 0; at < digest.size(); ++at)
        digest[at] = static_cast<uint8_t>(state_[at / 4] >> (24 - 8 * (at % 4)));
    return digest;
}

void Sha1::Pad() {
    const uint64_t bits = bitCount_;
    block_[blockIndex_++] = 0x80;
    // The last 8 bytes of the block hold the bit count. With 55 bytes waiting, the marker still
    // fits before them; with 56, the block is filled with zeros and the count goes into another
    // one.
    if (blockIndex_ > 56) {
        while (blockIndex_ < block_.size()) block_[blockIndex_++] = 0;
        ProcessBlock();
    }
    while (blockIndex_ < 56) block_[blockIndex_++] = 0;
    // Highest byte first: the 804 bytes of a disc ID text are 6432 bits, so the block ends in
    // 0x19, 0x20.
    for (int k = 7; k >= 0; --k) block_[blockIndex_++] = static_cast<uint8_t>(bits >> (8 * k));
    ProcessBlock();
}

void Sha1::ProcessBlock() {
    // The count must lie between 1 and 31, because shifting a 32-bit value by 32 is undefined.
    const auto rotate = [](uint32_t value, int bits) { return value << bits | value >> (32 - bits); };
    std::array<uint32_t, 80> words{};
    for (size_t t = 0; t < 16; ++t) {
        words[t] = static_cast<uint32_t>(block_[4 * t]) << 24 | static_cast<uint32_t>(block_[4 * t + 1]) << 16 |
                   static_cast<uint32_t>(block_[4 * t + 2]) << 8 | block_[4 * t + 3];
    }
    for (size_t t = 16; t < 80; ++t) words[t] = rotate(words[t - 3] ^ words[t - 8] ^ words[t - 14] ^ words[t - 16], 1);
    uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3], e = state_[4];
    for (size_t t = 0; t < 80; ++t) {
        uint32_t f = 0;
        uint32_t k = 0;
        if (t < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999;
        } else if (t < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1;
        } else if (t < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDC;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6;
        }
        const uint32_t next = rotate(a, 5) + f + e + k + words[t];
        e = d;
        d = c;
        c = rotate(b, 30);
        b = a;
        a = next;
    }
    // Adding to the old state, not replacing it, chains the blocks, so the digest depends on their
    // order.
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
    state_[4] += e;
    blockIndex_ = 0;
}

}  // namespace vesk
