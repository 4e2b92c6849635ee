#pragma once

#include <vector>

#include "score/model/score.h"
#include "vesk/core/xml.h"

namespace varnelo::musicxml {

/// Reads the bar lines and endings of one part. Where parts disagree, the last one read wins.
class BarlineReader {
public:
    void ReadBarline(const XmlNode& barline, Measure& measure);

private:
    void ReadEnding(const XmlNode& ending, Measure& measure);

    struct OpenEnding {
        /// As written.
        WideString number;
        int startMeasure = 0;
    };
    /// The latest to start is last, and at most 64 are open: a further start drops the first. A stop closes the latest
    /// with its number.
    std::vector<OpenEnding> openEndings_;
};

/// Replaces the endings that the measures hold by brackets of the score, which the user can edit.
void MakeVoltaBrackets(Score& score);

}  // namespace varnelo::musicxml
