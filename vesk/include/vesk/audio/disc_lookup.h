#pragma once

#include <array>
#include <memory>

#include "vesk/audio/cd_audio.h"
#include "vesk/core/service.h"

// Names for a disc and its tracks from the public music-metadata web service, asked first by the disc's id and then
// by its table of contents. The connection is the program's to supply; without one nothing is named.

namespace vesk {

/// One HTTPS connection to the service.
class DiscLookupConnection {
public:
    virtual ~DiscLookupConnection() = default;
    [[nodiscard]] virtual TaskResult Send(std::string_view text, TaskContext& task, DWORD limitMs) = 0;
    /// One line without its CR LF; the end of the connection also ends a line that has bytes.
    [[nodiscard]] virtual TaskResult ReadLine(ByteString& line, TaskContext& task, DWORD limitMs) = 0;
};

class DiscLookupNetwork {
public:
    virtual ~DiscLookupNetwork() = default;
    /// "host" or "host:port", the port 443 by default. Done with no connection means: name nothing.
    [[nodiscard]] virtual TaskResult Connect(std::wstring_view host, TaskContext& task,
                                             std::unique_ptr<DiscLookupConnection>& connection) = 0;
};

/// The service's host: the setting "DiscLookupHost" of the section Settings, else the public one.
WideString DiscLookupHost();

/// The audio tracks that the look-up counts: those before the first data track.
size_t CountLookupTracks(const CdTrackList& list, const TocEntries& toc);
/// Where the look-up says the audio ends, with the two seconds of lead-in: the end of the last audio track when a
/// data track follows, else the lead-out.
uint32_t LookupLeadOut(const TocEntries& toc, size_t audioTracks);
/// 28 characters of the URL-safe alphabet, ending in "-".
WideString ComputeDiscId(const TocEntries& toc, size_t audioTracks, uint32_t leadOut);
/// "1+N+LEADOUT+OFFSET...".
WideString TocText(const TocEntries& toc, size_t audioTracks, uint32_t leadOut);

[[nodiscard]] TaskResult LookUpByDiscId(TaskContext& task, CdTrackList& list, const TocEntries& toc);
[[nodiscard]] TaskResult LookUpByToc(TaskContext& task, CdTrackList& list, const TocEntries& toc);

/// SHA-1 of a message given in pieces.
class Sha1 {
public:
    Sha1();
    void Update(const uint8_t* bytes, size_t length);
    /// Once; later updates are ignored and leave the hash corrupted.
    std::array<uint8_t, 20> Final();
    bool IsCorrupted() const { return corrupted_; }

private:
    void ProcessBlock();
    void Pad();

    std::array<uint32_t, 5> state_;
    uint64_t bitCount_ = 0;
    std::array<uint8_t, 64> block_{};
    size_t blockIndex_ = 0;
    bool computed_ = false;
    bool corrupted_ = false;
};

}  // namespace vesk
