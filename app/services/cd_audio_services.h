#pragma once

#include <windows.h>

#include <memory>
#include <optional>

#include "app/services/optional_services.h"
#include "vesk/audio/disc_lookup.h"
#include "vesk/audio/simulated_cd_drive.h"

namespace varnelo {

/// What the CD features need of the rest of the program while it runs: the network for the disc look-up, and, when
/// the environment variable VARNELO_SIMULATED_CD describes one, a simulated drive in place of the machine's.
class CdAudioServices {
public:
    CdAudioServices();
    ~CdAudioServices();
    CdAudioServices(const CdAudioServices&) = delete;
    CdAudioServices& operator=(const CdAudioServices&) = delete;

private:
    std::unique_ptr<vesk::DiscLookupNetwork> network_;
    vesk::ScopedService<vesk::DiscLookupNetwork> networkService_;
    std::unique_ptr<vesk::SimulatedCdDrives> simulated_;
    std::unique_ptr<vesk::ScopedService<vesk::OpticalDrives>> drivesService_;
};

/// Lets the user choose tracks of an audio CD, which are ripped into the sample cache, and writes the first one chosen
/// to a 16,000 Hz mono WAV file named after its title in the per-user data folder, for the transcription window.
/// Nothing when the user cancelled or the rip failed; the user has been told why. `load` gets the file while its writer
/// is still open, so it reads as a WAV file that ends where its data ends; the writer completes the header after it.
std::optional<vesk::WideString> RipChosenCdTrack(HWND owner,
                                                 const std::function<void(const vesk::WideString& wavPath)>& load = {});

/// The transcription window's CD tracks: the first track chosen in the CD track dialog, ripped as above.
class RippedCdTracks final : public CdTracks {
public:
    void LoadCdTrack(HWND owner, const std::function<void(const WideString& wavPath)>& load) override;
};

/// The look-up's connections: HTTPS through the program's own TLS sockets.
std::unique_ptr<vesk::DiscLookupNetwork> NewDiscLookupNetwork();

}  // namespace varnelo
