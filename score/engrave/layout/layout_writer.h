#pragma once

#include <utility>

#include "score/model/score.h"

namespace varnelo {

/// The one writer of what layout derives and keeps in the model: which system and page records of a score are in
/// use, the room for the part labels, and the beam of each event. Everything else only reads these.
class LayoutWriter {
public:
    explicit LayoutWriter(Score& score) : score_(score) {}

    /// Takes every system and page record out of use, for layout to take them up again one by one; answers how many
    /// of each were in use.
    std::pair<int, int> TakeSystemsAndPagesOutOfUse() {
        return {std::exchange(score_.systemCount_, 0), std::exchange(score_.pageCount_, 0)};
    }
    /// Frees the layout of the records that were in use before and are no longer.
    void FreeUnusedSystemsAndPages(int oldSystemCount, int oldPageCount);
    /// In millimetres.
    void SetLabelRoom(float lineWidthReserve, float fullLabelWidth, float shortLabelWidth) {
        score_.lineWidthReserve_ = lineWidthReserve;
        score_.fullLabelWidth_ = fullLabelWidth;
        score_.shortLabelWidth_ = shortLabelWidth;
    }

    static void SetBeamGroup(Event& event, BeamGroup* beam) { event.beamGroup_ = beam; }

private:
    Score& score_;
};

}  // namespace varnelo
