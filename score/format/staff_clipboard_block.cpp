#include "score/format/staff_clipboard_block.h"

#include <algorithm>

namespace varnelo {

std::unique_ptr<TextItem> LyricRecord::MakeLyric() const {
    if (verse == NoNumber || (text.empty() && !extender)) return nullptr;
    auto lyric = std::make_unique<TextItem>(verse);
    static_cast<TextItemProperties&>(*lyric) = *this;
    if (overrides.face && overrides.face->empty()) lyric->overrides.face.reset();
    static_cast<Attachment&>(*lyric) = {position.x, position.y, position.dx};
    return lyric;
}

DiagramRecord DiagramRecord::From(const ChordSymbolData& data) {
    return {.name = data.name,
            .stringCount = data.stringCount,
            .baseFret = data.baseFret,
            .frets = ByteBuffer(data.Frets().begin(), data.Frets().end()),
            .fretFlags = data.fretFlags,
            .displayFlags = static_cast<int>(data.displayFlags),
            .presetId = data.presetId};
}

ChordSymbolData DiagramRecord::ToData() const {
    ChordSymbolData data;
    data.SetName(name);
    data.stringCount = static_cast<uint8_t>(stringCount);
    data.baseFret = static_cast<uint8_t>(baseFret);
    if (frets) std::copy_n(frets->begin(), std::min<size_t>(frets->size(), stringCount), data.frets.begin());
    data.fretFlags = static_cast<uint8_t>(fretFlags);
    data.displayFlags = static_cast<ChordDisplay>(displayFlags);
    data.presetId = presetId;
    return data;
}

void StaffClipboardBlock::ForEachPosition(const std::function<void(CellAddress&, float&)>& visit) {
    const auto visitAll = [&](auto& positions) {
        for (PositionRecord& position : positions) visit(position.cell, position.x);
    };
    const auto visitObjects = [&](auto& objects) {
        for (auto& object : objects) visit(object.position.cell, object.position.x);
    };
    for (EventRecord& event : events) {
        if (event.IsChord()) visit(event.cell, event.x);
    }
    visitObjects(texts);
    visitObjects(dynamics);
    visitObjects(chordSymbols);
    for (TempoChangeRecord& change : tempoChanges) visitAll(change.positions);
    for (HandbellRecord& mark : handbellMarks) visitAll(mark.positions);
    for (std::vector<RangeMarkingRecord>& markings : rangeMarkings) {
        for (RangeMarkingRecord& marking : markings) visitAll(marking.anchors);
    }
}

std::vector<LyricRecord> StaffClipboardBlock::LooseLyrics() const {
    std::vector<LyricRecord> lyrics;
    int number = NoNumber;
    for (const TextEventRecord& carrier : textEvents) {
        --number;
        if (carrier.voice < 0 || carrier.voice >= VoiceCount) continue;
        for (const LyricRecord& lyric : carrier.event.lyrics) {
            if (!lyric.MakeLyric()) continue;
            LyricRecord& loose = lyrics.emplace_back(lyric);
            loose.voice = carrier.voice;
            loose.position.target = number;
        }
    }
    return lyrics;
}

bool ScoreObjects::IsEmpty() const {
    return chords.empty() && tuplets.empty() && texts.empty() && dynamics.empty() && chordSymbols.empty() &&
           tempoChanges.empty() && handbellMarks.empty() && rangeMarkings.empty();
}

}  // namespace varnelo
