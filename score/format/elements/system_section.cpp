/*
 * Stores each system's edges and, staff by staff, a hidden flag followed by a deviation. No staff
 * number is stored, so reading goes by order, and the score must already have its measures.
 */
#include "score/format/elements/system_section.h"

#include "score/format/elements/fields.h"

namespace varnelo {
namespace {

void ReadSystem(const Element& element, System& system) {
    int staffIndex = 0;
    for (const Element& child : element) {
        FieldReader io(child);
        io.Field(SystemId::Left, system.left);
        io.Field(SystemId::Right, system.right);
        // Past the last staff only the edges are still read, which also keeps the index within the
        // list.
        if (staffIndex == std::ssize(system.staves)) continue;
        io.Field(SystemId::Hidden, system.staves[staffIndex].hidden);
        io.Field(SystemId::Deviation, system.staves[staffIndex].deviation);
        io.Convert<float>(SystemId::OldStaffOffset, [&](float offset) { SetStaffOffset(system, staffIndex, offset); });
        // A deviation or an old offset ends its staff, so Hidden has to come before it.
        if (child.Is(SystemId::Deviation) || child.Is(SystemId::OldStaffOffset)) ++staffIndex;
    }
    system.ComputeStaffSpacing();
}

}  // namespace

void WriteSystemSection(StructuredWriter& writer, const Score& score) {
    const auto section = writer.Nest(SectionId::Systems);
    for (const System& system : score.Systems()) {
        const auto element = writer.Nest(SystemId::System);
        writer.WriteFloat(SystemId::Left, system.left);
        writer.WriteFloat(SystemId::Right, system.right);
        for (const SystemStaff& staff : system.staves) {
            writer.WriteBool(SystemId::Hidden, staff.hidden);
            writer.WriteFloat(SystemId::Deviation, staff.deviation);
        }
    }
}

void ReadSystemSection(const Element& section, Score& score) {
    for (const Element& element : section) {
        if (element.Index() == score.MeasureCount()) break;  // Every system holds a measure.
        ReadSystem(element, score.GetOrAddSystem(element.Index()));
    }
}

void SetStaffOffset(System& system, int staffIndex, float offset) {
    const Score& score = *system.score;
    const float usual = staffIndex == 0 ? score.systemDistance : score.staffDistance;
    // With an offset of 90, a usual distance of 80 and a staff size of 2, the deviation is 20.
    system.staves[staffIndex].deviation = (offset - usual) * score.staffSize;
}

}  // namespace varnelo
