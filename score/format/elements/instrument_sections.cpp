/*
 * Stores who plays as sections that refer to each other: a staff names its part by position, and
 * links name staves by index. Reading therefore needs the parts in the score before the staves,
 * and the staves before their links. Drum kits and parts pass through describing functions shared
 * by both directions, while staves have a separate writer and reader that must be kept in step by
 * hand. A plug-in's elements are moved between the file and a container of their own without being
 * interpreted, apart from the path.
 */
#include "score/format/elements/instrument_sections.h"

#include "score/format/elements/fields.h"
#include "score/format/elements/tuning_element.h"
#include "vesk/core/path.h"

namespace varnelo {
namespace {

// A kit finds its entries by note, but a stored entry must carry the note itself. It is an int
// here, so that the limits are checked before MakeKit narrows it.
struct DrumEntryRecord : DrumKitEntry {
    int note = NoMidiNote;
};

struct DrumKitRecord {
    WideString name;
    int id = DrumKit::NoId;
    std::vector<DrumEntryRecord> entries;
};

constexpr auto DescribeDrumEntry = [](auto& io, auto& entry) {
    io.ShortText(DrumKitId::EntryName, entry.name);
    io.Field(DrumKitId::MidiNote, entry.note, limits::MidiValue);
    io.Field(DrumKitId::Position, entry.position, limits::DrumPosition);
    io.Field(DrumKitId::Notehead, entry.notehead);
    io.Field(DrumKitId::IsDefault, entry.isDefault);
};

constexpr auto DescribeDrumKit = [](auto& io, auto& kit) {
    io.ShortText(DrumKitId::Name, kit.name);
    io.Field(DrumKitId::Id, kit.id, limits::CustomKitId);
    io.Repeated(DrumKitId::Entry, kit.entries, DescribeDrumEntry);
};

DrumKitRecord RecordOfKit(const DrumKit& kit) {
    DrumKitRecord record{kit.name, kit.id, {}};
    for (int note = 0; note < PitchCount; ++note) {
        const DrumKitEntry& entry = kit.GetNoteEntry(note);
        // An entry that looks untouched is left out: note 38 with no name, position 0 and a normal
        // notehead is not stored, but with position 2 it is, provided that its midiNote is set.
        const bool isBlank = entry.name.empty() && entry.position == 0 && entry.notehead == NoteheadGroup::Normal;
        if (entry.midiNote != DrumKitEntry::NoMidiNote && !isBlank) record.entries.push_back({entry, note});
    }
    return record;
}

std::unique_ptr<DrumKit> MakeKit(DrumKitRecord record) {
    auto kit = std::make_unique<DrumKit>();
    kit->id = record.id;
    kit->name = std::move(record.name);
    for (DrumEntryRecord& entry : record.entries) {
        entry.midiNote = static_cast<uint8_t>(entry.note);
        kit->SetNoteEntry(entry.note, entry);
    }
    return kit;
}

constexpr auto DescribePart = [](auto& io, auto& part) {
    io.Field(PartId::Name, part.name);
    io.Field(PartId::ShortName, part.shortName);
};

// A plug-in's record is only kept, never acted on: opening a score must not load code that the file names.
// `StaffPlayback::state` holds its elements as a container of their own, for the plug-in host to read.

void WritePlugin(StructuredWriter& writer, const StaffPlayback& playback) {
    const auto plugin = writer.Nest(StaffId::Plugin);
    // The kept state is a whole container, so only the contents of its root are copied into this
    // element. If they cannot be read, the path alone is written, which ReadPluginPath also
    // accepts.
    MemoryReader source(playback.state);
    const StructuredReader state(source, ContainerKind::Score);
    if (const auto elements = state.Ok() ? state.Root().ReadBlob() : std::nullopt) {
        writer.WriteEncodedElements(*elements);
    } else {
        writer.WriteWideString(PluginId::Path, playback.pluginPath);
    }
}

struct StoredEffect {
    StoredEffectType type = StoredEffectType::Undefined;
    WideString path;
};

/// The kind of a stored effect, and the path of a VST one. An effect's record that comes before its kind is passed
/// over, and a kind other than VST names no plug-in file.
StoredEffect ReadStoredEffect(const Element& element) {
    StoredEffect effect;
    bool typed = false;
    for (const Element& child : element) {
        if (child.Is(StoredEffectId::Type)) {
            const int32_t code = child.ReadInt().value_or(0);
            // Assigning a new StoredEffect also empties the path: a VST type, a record with a path
            // and then another type end as Undefined with no path.
            effect = {code == static_cast<int32_t>(StoredEffectType::Vst) ? StoredEffectType::Vst
                                                                          : StoredEffectType::Undefined};
            typed = true;
        } else if (child.Is(StoredEffectId::Record) && typed && effect.type == StoredEffectType::Vst) {
            for (const Element& field : child) FieldReader(field).ShortText(PluginId::Path, effect.path);
        }
    }
    return effect;
}

/// A record in the earlier layout has no ids: a one-byte flag, the path, a count and that many values. The present
/// layout begins with a group.
bool IsFlatPluginRecord(const Element& element) {
    const ElementIterator first = element.begin();
    // The end test has to come first, since an element without children has no first child to look
    // at.
    return first != std::default_sentinel && first->Type() != ElementType::Container && first->Size() == 1;
}

WideString ReadPluginPath(const Element& element) {
    if (IsFlatPluginRecord(element)) {
        for (const Element& child : element) {
            // Index counts from 0, so 1 is the path, after the flag.
            if (child.Index() == 1) return child.ReadString().value_or(WideString());
        }
        return {};
    }
    // The path counts only while the plug-in is a VST one: a stored effect of another kind says it is not.
    bool isVst = false;
    // The last Path or Effect child decides: a path followed by an effect of another kind gives an
    // empty result, and one followed by a VST effect gives that effect's path.
    WideString path;
    for (const Element& child : element) {
        if (child.Is(PluginId::Path)) {
            FieldReader(child).ShortText(PluginId::Path, path);
            isVst = true;
        } else if (child.Is(PluginId::Effect)) {
            const StoredEffect effect = ReadStoredEffect(child);
            isVst = effect.type == StoredEffectType::Vst;
            if (isVst) path = effect.path;
        }
    }
    return isVst ? path : WideString();
}

StaffPlayback ReadPlugin(const Element& element) {
    StaffPlayback playback{.pluginPath = ReadPluginPath(element)};
    playback.pluginName = GetFileTitle(playback.pluginPath);

    const std::optional<ByteBuffer> elements = element.ReadBlob();
    // A record without contents, or one that leads to no plug-in, gives the default playback,
    // without the path and name found so far.
    if (!elements || !playback.UsesPlugin()) return {};
    MemorySink sink;
    // The elements get a container of the same kind that WritePlugin opens later. If closing it
    // fails, the playback still has its path and name, and only the state is left unset.
    StructuredWriter state(sink, ContainerKind::Score, ScoreFormatVersion);
    state.WriteEncodedElements(*elements);
    if (state.Close()) playback.state = sink.Take();
    return playback;
}

void WriteStaff(StructuredWriter& writer, const Staff& staff, int partNumber) {
    const auto element = writer.Nest(StaffId::Staff);
    writer.WriteWideString(StaffId::Title, staff.title);
    writer.WriteInt(StaffId::Part, partNumber);
    writer.WriteInt(StaffId::Program, staff.program);
    if (staff.playback.UsesPlugin()) WritePlugin(writer, staff.playback);
    writer.WriteInt(StaffId::Type, staff.type);
    if (staff.tuning) {
        // A name is written only with its tuning, because ReadStaff does not use a name that comes
        // alone.
        if (!staff.tuningName.empty()) writer.WriteWideString(TuningId::Name, staff.tuningName);
        WriteTuning(writer, *staff.tuning);
    }
    if (staff.type == StaffType::Percussion) writer.WriteInt(StaffId::DrumKit, staff.drumKitId);
    writer.WriteInt(StaffId::Lines, staff.lines);
}

void ReadStaff(const Element& element, Score& score) {
    // Everything is collected before the staff is made, because the children may come in any order
    // while the staff is built in a fixed one. Zero lines means that no count was accepted, and
    // the default for the type is used.
    StaffProperties stored{.lines = 0};
    int partNumber = -1;
    for (const Element& child : element) {
        FieldReader io(child);
        io.Field(StaffId::Title, stored.title);
        io.Field(StaffId::Part, partNumber);
        io.Field(StaffId::Program, stored.program, limits::MidiValue);
        io.Field(StaffId::Type, stored.type);
        io.ShortText(TuningId::Name, stored.tuningName);
        // The lower bound is NoId, so that a stored NoId is accepted as well as the ids of custom
        // kits.
        io.Field(StaffId::DrumKit, stored.drumKitId, Bounds{DrumKit::NoId, limits::CustomKitId.high});
        io.Field(StaffId::Lines, stored.lines, limits::StaffLines);
        if (child.Is(StaffId::Plugin)) stored.playback = ReadPlugin(child);
        if (child.Is(TuningId::Tuning)) stored.tuning = ReadTuning(child);
    }
    // A staff whose part is not found is dropped, so the parts must be read first.
    ScorePart* part = score.parts.At(partNumber);
    if (!part) return;

    // The program goes first, because it chooses the tuning of a tablature staff that brings none.
    auto staff = std::make_unique<Staff>();
    staff->program = stored.program;
    staff->ApplyKind(stored.type, stored.lines > 0 ? stored.lines : Staff::DefaultLineCount(stored.type));
    staff->title = std::move(stored.title);
    staff->playback = std::move(stored.playback);
    staff->drumKitId = stored.drumKitId;
    if (stored.tuning) staff->SetNameAndTuning(stored.tuningName, *stored.tuning);
    score.InsertStaff(std::move(staff), *part);
}

/// Stops, answering false, at the child after the most that there may be.
template <class Read>
bool ReadAtMost(size_t most, const Element& section, Read read) {
    for (const Element& element : section) {
        // Index counts from 0: with a limit of 3, elements 0 to 2 are read and element 3 ends the
        // loop. What was read before that stays in the score.
        if (static_cast<size_t>(element.Index()) == most) return false;
        read(element);
    }
    return true;
}

}  // namespace

void WriteDrumKitSection(StructuredWriter& writer, const Score& score) {
    const auto section = writer.Nest(SectionId::DrumKits);
    for (const DrumKit& kit : score.customDrumKits) {
        FieldWriter(writer).Group(DrumKitId::Kit, RecordOfKit(kit), DescribeDrumKit);
    }
}

void WritePartSection(StructuredWriter& writer, const Score& score) {
    const auto section = writer.Nest(SectionId::Parts);
    for (const ScorePart& part : score.parts) FieldWriter(writer).Group(PartId::Part, part, DescribePart);
}

void WriteStaffSection(StructuredWriter& writer, const Score& score) {
    const auto section = writer.Nest(SectionId::Staves);
    for (const Staff& staff : score.staves) WriteStaff(writer, staff, score.parts.IndexOf(*staff.part));
}

void WriteLinkedStaves(StructuredWriter& writer, const Score& score) {
    for (const Staff& staff : score.staves) {
        if (!staff.HasLinkedStaves()) continue;
        const auto element = writer.Nest(SectionId::LinkedStaves);
        // The staff's own index must come first, because the reader attaches the indexes after it
        // to that staff.
        writer.WriteInt(LinkedStavesId::Staff, staff.index);
        for (const Staff* linked : staff.linkedStaves) writer.WriteInt(LinkedStavesId::LinkedStaff, linked->index);
    }
}

bool ReadDrumKitSection(const Element& section, Score& score) {
    // Kits that the score already has count towards the limit.
    return ReadAtMost(limits::MostDrumKits - score.customDrumKits.size(), section, [&](const Element& element) {
        DrumKitRecord record;
        FieldReader::ReadChildren(element, record, DescribeDrumKit);
        score.AddDrumKit(MakeKit(std::move(record)));
    });
}

bool ReadPartSection(const Element& section, Score& score) {
    return ReadAtMost(limits::MostStaves, section, [&](const Element& element) {
        // The part is inserted before its fields are read, so even an empty element adds one, and
        // the part numbers that staves store still match.
        FieldReader::ReadChildren(element, score.InsertPart(std::make_unique<ScorePart>()), DescribePart);
    });
}

bool ReadStaffSection(const Element& section, Score& score) {
    return ReadAtMost(limits::MostStaves, section, [&](const Element& element) { ReadStaff(element, score); });
}

void ReadLinkedStaves(const Element& element, Score& score) {
    Staff* current = nullptr;
    for (const Element& child : element) {
        // An unreadable index becomes -1. Links before a Staff child are passed over, as are those
        // that find no staff: Staff 0, LinkedStaff 2 and LinkedStaff 9 in a score of three staves
        // link only 0 to 2.
        Staff* named = score.GetStaff(child.ReadInt().value_or(-1));
        if (named && child.Is(LinkedStavesId::Staff)) current = named;
        if (named && current && child.Is(LinkedStavesId::LinkedStaff)) current->AddLinkedStaff(*named);
    }
}

}  // namespace varnelo
