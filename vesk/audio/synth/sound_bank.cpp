/*
 * Turns a SoundFont file into lists of playable zones, keyed by bank and program. Parse finds the
 * chunks, copies their records into tables, and pairs each preset layer with the layers of the
 * instrument it names; every pair that fits becomes one SoundZone. The zones hold spans into the
 * bank's own sample data, so they are valid only while the bank lives. LoadInstalledSoundBank
 * keeps one parsed bank and shares it between callers.
 */
#include "sound_bank.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "../files/riff.h"
#include "vesk/core/byte_stream.h"
#include "vesk/core/data_folders.h"
#include "vesk/core/file_stream.h"

namespace vesk {
namespace {

using G = Generator;

/// Every pairing of a preset's and an instrument's zones takes memory; no real bank comes near this many.
constexpr size_t MostZones = 200'000;

#pragma pack(push, 2)
// These records are copied byte for byte from the file, so their sizes must match it. Packing to 2
// bytes keeps this one at 38 bytes, where natural alignment would pad it to 40.
struct PresetRecord {
    char name[20];
    uint16_t program;
    uint16_t bank;
    uint16_t firstBag;
    uint32_t reserved[3];
};

struct InstrumentRecord {
    char name[20];
    uint16_t firstBag;
};

struct BagRecord {
    uint16_t firstGenerator;
    uint16_t firstModulator;
};

struct GeneratorRecord {
    Generator generator;
    int16_t amount;
};

struct SampleRecord {
    char name[20];
    uint32_t start;
    uint32_t end;
    uint32_t loopStart;
    uint32_t loopEnd;
    uint32_t sampleRate;
    uint8_t rootKey;
    int8_t tuningCents;
    uint16_t link;
    uint16_t type;
};
#pragma pack(pop)

/// The contents of the first chunk of that name, or of the first list or form of that type; empty when there is none.
ByteSpan FindChunk(ByteSpan chunks, std::string_view name) {
    MemoryReader in(chunks);
    for (;;) {
        const std::optional<uint32_t> id = in.ReadLittleEndian<uint32_t>();
        const std::optional<uint32_t> size = in.ReadLittleEndian<uint32_t>();
        // Running out of chunks and meeting one that claims more bytes than are left both end the
        // search.
        if (!size || *size > in.Remaining()) return {};
        const ByteSpan contents = in.Rest().first(*size);
        if (id == FourCc(name)) return contents;
        // A list's contents begin with its four-letter type, which is cut off the result. Lists of
        // another type are skipped whole, so a nested chunk takes one search per level.
        if ((id == FourCc("LIST") || id == FourCc("RIFF")) && AsText(contents).starts_with(name)) {
            return contents.subspan(name.size());
        }
        in.Skip(static_cast<int64_t>(PaddedSize(*size)));
    }
}

template <class Record>
std::vector<Record> ReadRecords(ByteSpan chunks, std::string_view name) {
    const ByteSpan bytes = FindChunk(chunks, name);
    // The division drops an incomplete record at the end.
    std::vector<Record> records(bytes.size() / sizeof(Record));
    if (!records.empty()) std::memcpy(records.data(), bytes.data(), records.size() * sizeof(Record));
    return records;
}

/// A zone of a preset or an instrument as it is stored.
struct Layer {
    MidiRange keys;
    MidiRange velocities;
    GeneratorValues values;
    std::optional<size_t> target;  // Its instrument or sample; none in the global zone.

    void Apply(GeneratorRecord record, Generator targetGenerator) {
        // Indices and ranges are unsigned: instrument 40,000 is stored as a negative amount. A
        // range has its low end in the low byte, so 0x7F3C means 60 to 127.
        const auto word = static_cast<uint16_t>(record.amount);
        if (record.generator == targetGenerator) {
            target = word;
        } else if (record.generator == G::KeyRange || record.generator == G::VelocityRange) {
            (record.generator == G::KeyRange ? keys : velocities) = {word & 0xFF, word >> 8};
        } else if (record.generator < G::Count) {
            // Numbers from Count upwards are ignored, as they would index past the end of the
            // values.
            values[record.generator] = record.amount;
        }
    }
};

/// The presets, or the instruments: records that each own a run of bags, which each own a run of generators.
struct LayerTable {
    std::vector<BagRecord> bags;
    std::vector<GeneratorRecord> generators;
    Generator targetGenerator;

    std::vector<Layer> Read(size_t firstBag, size_t endBag, Layer defaults) const {
        std::vector<Layer> layers;
        // A bag's generators end where the next bag's begin, so the last bag in the table can only
        // serve as an end mark.
        for (size_t bag = firstBag; bag < endBag && bag + 1 < bags.size(); ++bag) {
            Layer layer = defaults;
            const size_t end = std::min<size_t>(bags[bag + 1].firstGenerator, generators.size());
            for (size_t index = bags[bag].firstGenerator; index < end; ++index) {
                layer.Apply(generators[index], targetGenerator);
            }
            // Only layers with a target are returned, which lets callers read `target` unchecked.
            // A first bag without one is the global zone: its values become the starting point of
            // the bags after it. Later bags without a target are dropped.
            if (layer.target) {
                layers.push_back(layer);
            } else if (bag == firstBag) {
                defaults = layer;
            }
        }
        return layers;
    }
};

// Instrument layers start from these values, while preset layers start from zero because theirs
// are added on top. The -1 marks a key or velocity that the zone does not fix, since 0 is a valid
// one.
Layer InstrumentDefaults() {
    using enum EnvelopeParameter;
    constexpr int Instant = -12'000;
    Layer layer;
    for (const G envelope : {G::ModEnvelope, G::VolumeEnvelope}) {
        for (const auto time : {Delay, Attack, Hold, Decay, Release}) layer.values[envelope + time] = Instant;
    }
    layer.values[G::ModLfoDelay] = Instant;
    layer.values[G::VibratoDelay] = Instant;
    layer.values[G::FilterCutOff] = 13'500;
    layer.values[G::ScaleTuning] = 100;
    for (const G unset : {G::FixedKey, G::FixedVelocity, G::RootKey}) layer.values[unset] = -1;
    return layer;
}

// Ranges that do not meet give a low end above the high end: 0 to 59 with 60 to 127 gives 60 to
// 59.
MidiRange Intersect(MidiRange a, MidiRange b) {
    return {std::max(a.low, b.low), std::min(a.high, b.high)};
}

/// False when the zone's sample does not lie within the data.
bool PlaceSample(SoundZone& zone, const SampleRecord& sample, const GeneratorValues& own,
                 std::span<const int16_t> data) {
    // A coarse step is 32,768 samples, so a start of 1,000 with offsets of 24 and 1 moves to
    // 33,792. The sum is 64 bits wide so that large places neither wrap nor hide a negative result
    // from the check below.
    const auto moved = [&own](int64_t place, G fine, G coarse) { return place + own[fine] + 32'768LL * own[coarse]; };
    const int64_t start = moved(sample.start, G::StartOffset, G::StartCoarseOffset);
    const int64_t end = moved(sample.end, G::EndOffset, G::EndCoarseOffset);
    if (start < 0 || start >= end || end > std::ssize(data) || sample.sampleRate == 0) return false;
    zone.samples = data.subspan(static_cast<size_t>(start), static_cast<size_t>(end - start));

    // The loop is cut to the sample's bounds. If nothing remains, the zone keeps LoopMode::None
    // and plays once through.
    const int64_t loopStart = std::max(moved(sample.loopStart, G::LoopStartOffset, G::LoopStartCoarseOffset), start);
    const int64_t loopEnd = std::min(moved(sample.loopEnd, G::LoopEndOffset, G::LoopEndCoarseOffset), end);
    if (loopStart < loopEnd) {
        constexpr std::array Modes = {LoopMode::None, LoopMode::Always, LoopMode::None, LoopMode::UntilRelease};
        zone.loop = Modes[own[G::SampleMode] & 3];
        // Loop places count from the zone's first sample, not from the start of the bank's data.
        zone.loopStart = static_cast<size_t>(loopStart - start);
        zone.loopEnd = static_cast<size_t>(loopEnd - start);
    }
    constexpr int MiddleC = 60;
    zone.sampleRate = sample.sampleRate;
    // The zone's own root key comes first, then the sample's; a stored key above 127 counts as
    // unknown and becomes middle C.
    zone.rootKey = own[G::RootKey] >= 0 ? own[G::RootKey] : sample.rootKey <= INT8_MAX ? sample.rootKey : MiddleC;
    zone.tuningCents = sample.tuningCents;
    return true;
}

/// The tables of a bank's "pdta" list. Each ends with a record that only marks where the previous one's run ends.
class BankTables {
public:
    BankTables(ByteSpan tables, std::span<const int16_t> data)
        : data_(data),
          samples_(ReadRecords<SampleRecord>(tables, "shdr")),
          presetLayers_{ReadRecords<BagRecord>(tables, "pbag"), ReadRecords<GeneratorRecord>(tables, "pgen"),
                        G::Instrument} {
        const LayerTable layers{ReadRecords<BagRecord>(tables, "ibag"), ReadRecords<GeneratorRecord>(tables, "igen"),
                                G::Sample};
        const auto records = ReadRecords<InstrumentRecord>(tables, "inst");
        // Ordered starts mean that the runs cannot overlap, so each bag is read for one instrument
        // at most. Otherwise a small file could make every instrument read nearly the whole table.
        // Without instruments, no preset gets a zone and Parse returns null.
        if (!std::ranges::is_sorted(records, {}, &InstrumentRecord::firstBag)) return;
        for (size_t index = 0; index + 1 < records.size(); ++index) {
            instruments_.push_back(
                layers.Read(records[index].firstBag, records[index + 1].firstBag, InstrumentDefaults()));
        }
    }

    std::vector<SoundZone> ZonesOf(const PresetRecord& preset, const PresetRecord& next) {
        std::vector<SoundZone> zones;
        for (const Layer& outer : presetLayers_.Read(preset.firstBag, next.firstBag, {})) {
            if (*outer.target >= instruments_.size()) continue;
            for (const Layer& inner : instruments_[*outer.target]) {
                // The count runs on across presets and includes pairs that Combine rejects, so it
                // limits the work for the whole file. Zones made before the limit are kept.
                if (++pairings_ > MostZones) return zones;
                if (const std::optional<SoundZone> zone = Combine(outer, inner)) zones.push_back(*zone);
            }
        }
        return zones;
    }

private:
    std::optional<SoundZone> Combine(const Layer& preset, const Layer& instrument) const {
        SoundZone zone{Intersect(preset.keys, instrument.keys), Intersect(preset.velocities, instrument.velocities)};
        if (zone.keys.low > zone.keys.high || *instrument.target >= samples_.size()) return std::nullopt;
        for (int index = 0; index < static_cast<int>(G::Count); ++index) {
            const auto generator = static_cast<G>(index);
            // Preset values are relative: 50 centibels of attenuation on an instrument's 100 make
            // 150. A preset that leaves a value at zero also leaves the instrument's -1 marks
            // intact.
            zone.values[generator] = preset.values[generator] + instrument.values[generator];
        }
        // Sample offsets, loop mode and root key come from the instrument alone, not from the sum.
        if (!PlaceSample(zone, samples_[*instrument.target], instrument.values, data_)) return std::nullopt;
        return zone;
    }

    std::span<const int16_t> data_;
    std::vector<SampleRecord> samples_;
    LayerTable presetLayers_;
    std::vector<std::vector<Layer>> instruments_;
    size_t pairings_ = 0;
};

}  // namespace

std::shared_ptr<const SoundBank> SoundBank::Parse(ByteSpan file) {
    const ByteSpan form = FindChunk(file, "sfbk");
    const ByteSpan tableChunks = FindChunk(form, "pdta");
    const auto bank = std::make_shared<SoundBank>();
    // The samples must be in place before the tables take a span of them, and the vector must not
    // be resized afterwards, because every zone points into it.
    bank->samples_ = ReadRecords<int16_t>(FindChunk(form, "sdta"), "smpl");
    BankTables tables(tableChunks, bank->samples_);
    const auto presets = ReadRecords<PresetRecord>(tableChunks, "phdr");
    // The last record is only an end mark: it supplies the bag at which the preset before it
    // stops.
    for (size_t index = 0; index + 1 < presets.size(); ++index) {
        const PresetRecord& preset = presets[index];
        std::vector<SoundZone> zones = tables.ZonesOf(preset, presets[index + 1]);
        // When two presets share a bank and program, the first with a playable zone wins.
        if (!zones.empty()) bank->presets_.try_emplace({preset.bank, preset.program}, std::move(zones));
    }
    return bank->presets_.empty() ? nullptr : bank;
}

std::span<const SoundZone> SoundBank::FindPreset(int bank, int program) const {
    auto preset = presets_.find({bank, program});
    // Bank 8, program 24 falls back on bank 0, program 24; drum kit 40 falls back on kit 0. The
    // span is empty if that is missing too.
    if (preset == presets_.end())
        preset = presets_.find(bank == DrumBank ? std::pair(DrumBank, 0) : std::pair(0, program));
    return preset == presets_.end() ? std::span<const SoundZone>() : preset->second;
}

std::shared_ptr<const SoundBank> LoadInstalledSoundBank() {
    static std::mutex mutex;
    static WideString loadedPath;
    static std::shared_ptr<const SoundBank> loaded;

    const WideString path = InstalledDataPath(L"sounds\\instruments.sf2");
    const std::scoped_lock lock(mutex);
    // A failed load leaves `loaded` null, so the next call tries again. After a change of path,
    // callers that still hold the old bank keep it alive through their own pointer.
    if (!loaded || path != loadedPath) {
        loaded = SoundBank::Parse(ReadWholeFile(path).value_or(ByteBuffer()));
        loadedPath = path;
    }
    return loaded;
}

}  // namespace vesk
