#pragma once

#include <optional>
#include <vector>

#include "score/model/base/records.h"
#include "score/model/instruments/drum_kit.h"
#include "score/model/instruments/tuning.h"

namespace varnelo {

/// An instrument plug-in for a staff. The model keeps these values and never looks into them.
struct StaffPlayback {
    WideString pluginPath;
    WideString pluginName;
    ByteBuffer state;

    bool UsesPlugin() const { return !pluginPath.empty(); }
    bool operator==(const StaffPlayback&) const = default;
};

/// The plain values of a staff.
struct StaffProperties {
    WideString title;
    /// General MIDI, from 0.
    int program = 0;
    StaffPlayback playback;
    StaffType type = StaffType::Standard;
    int lines = 5;
    /// Of the distance between the lines.
    float scale = 1;
    WideString tuningName;
    std::optional<Tuning> tuning;
    int drumKitId = DrumKit::NoId;
    bool collapsed = false;
    bool played = true;

    bool operator==(const StaffProperties&) const = default;
};

struct StringChoice {
    int string = 0;
    /// Negative when the pitch lies below the string.
    int fret = 0;
};

/// One staff through all measures.
class Staff : public StaffProperties, Pinned {
public:
    /// No lines means the usual number for the type.
    explicit Staff(StaffType staffType = StaffType::Standard, int lineCount = 0);
    explicit Staff(const StaffProperties& properties) : StaffProperties(properties) {}

    static int DefaultLineCount(StaffType type);

    /// Null while out of the score.
    Score* GetScore() const;
    /// Whether its part is shown.
    bool IsVisible() const;

    /// Its height in staff units.
    float HeightFactor() const;
    /// How far a staff position lies below the top line, in staff units.
    float LineOffset(int position) const;
    /// The staff position nearest to a distance below the top line; on tablature always that of a string.
    int PositionAt(float y) const;

    int FretCount() const;
    /// The pitch of a fret on the string at a staff position; the fret itself when there is no such string.
    int PitchAtPosition(int position, int fret) const;
    /// Keeps the preferred string (-1 for none) when it can play the pitch.
    StringChoice ChooseStringForPitch(int pitch, int preferredString = -1) const;
    /// The staff positions of the strings that can play the pitch, from the top down.
    std::vector<int> StringPositionsForPitch(int pitch) const;
    /// The standard kit when its id names none.
    const DrumKit& GetDrumKit() const;

    /// Sets type, lines and scale, with a tuning or kit to match. It marks nothing.
    void ApplyKind(StaffType newType, int lineCount);
    /// With `keepLayout`, what hangs below the staff follows its change of height. No lines means the usual number.
    void SetTypeAndLines(StaffType newType, int lineCount, bool keepLayout);
    void SetCollapsed(bool isCollapsed);
    void SetProgram(int newProgram);
    void SetNameAndTuning(std::wstring_view name, const Tuning& newTuning);
    void ClearNameAndTuning();
    void SetDrumKit(int id);
    /// Exactly as given; nothing else moves.
    void SetProperties(const StaffProperties& properties);
    /// Moves the objects, lyrics and lines that hang below the top line.
    void OffsetElements(float dy);
    /// Marks all its voices in every measure.
    void MarkDirty();

    bool HasLinkedStaves() const { return !linkedStaves.empty(); }
    /// One way only. The newest comes first; the staff itself and a staff that is linked already are ignored.
    void AddLinkedStaff(Staff& other);
    void RemoveLinkedStaff(const Staff& other);

    ScorePart* part = nullptr;
    /// Among all staves of the score; -1 while out of it.
    int index = -1;
    /// The staves that show the same music.
    std::vector<Staff*> linkedStaves;
};

/// One instrument or singer: a name and its staves.
class ScorePart : Pinned {
public:
    ScorePart() = default;
    explicit ScorePart(WideString fullName, WideString abbreviation = {})
        : name(std::move(fullName)), shortName(std::move(abbreviation)) {}

    int StaffCount() const { return static_cast<int>(staves.size()); }
    void SetNames(WideString fullName, WideString abbreviation);
    void SetVisible(bool isVisible);

    /// From the top line of its first shown staff to the bottom line of its last, in staff units.
    float HeightOnSystem(const System& system) const;
    /// Empty when the system shows no label for it.
    std::wstring_view LabelText(const System& system) const;

    /// Null while out of the score.
    Score* score = nullptr;
    std::vector<Staff*> staves;
    WideString name;
    WideString shortName;
    bool visible = true;

    /// The names must be measured again; cleared by layout, which keeps their widths here in millimetres.
    bool dirty = true;
    float nameWidth = 0;
    float shortNameWidth = 0;
    /// The widest label, in millimetres, beyond which a name was not measured; 0 when both were measured whole.
    float namesMeasuredUpTo = 0;
};

}  // namespace varnelo
