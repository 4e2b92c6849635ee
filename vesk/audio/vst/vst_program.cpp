/*
 * Converts a ProgramImage to the bytes of a program file and back. Numbers are big-endian; a
 * 56-byte header holds the ids, parameter count and name, and its format tag tells whether
 * parameter values or one chunk with its length follows. Serialize and Parse work in memory, and
 * the two public functions connect them to files.
 */
#include "vesk/audio/vst_program.h"

#include "program_name.h"
#include "vesk/core/file_stream.h"

namespace vesk {
namespace {

constexpr std::string_view FileMagic = "CcnK";
constexpr std::string_view ParametersMagic = "FxCk";
constexpr std::string_view ChunkMagic = "FPCh";
constexpr int32_t FormatVersion = 1;

constexpr size_t SizeOffset = 4;
constexpr size_t FormatOffset = 8;
constexpr size_t PluginIdOffset = 16;
constexpr size_t NameOffset = 28;
constexpr size_t HeaderSize = 56;
/// That of a program with an empty chunk and its pad byte.
constexpr size_t SmallestFile = 61;
constexpr uint32_t MostParameters = 1 << 20;

ByteBuffer Serialize(const ProgramImage& image) {
    MemorySink out;
    out.WriteText(FileMagic);
    // Holds the place of the length, which is known only at the end.
    out.WriteBigEndian<uint32_t>(0);
    out.WriteText(image.chunk ? ChunkMagic : ParametersMagic);
    out.WriteBigEndian<int32_t>(FormatVersion);
    out.WriteBigEndian<int32_t>(image.pluginId);
    out.WriteBigEndian<int32_t>(image.pluginVersion);
    out.WriteBigEndian<uint32_t>(static_cast<uint32_t>(image.parameters.size()));
    ByteString name = EncodeProgramName(image.name, ProgramImage::MaxNameBytes);
    // Fills the field to 56 - 28 = 28 bytes, so the body starts at the same offset for any name.
    name.resize(HeaderSize - NameOffset);
    out.WriteText(name);
    if (image.chunk) {
        out.WriteBigEndian<uint32_t>(static_cast<uint32_t>(image.chunk->size()));
        out.Write(*image.chunk);
        out.WriteByte(0);
    } else {
        for (const float value : image.parameters) out.WriteBigEndian<float>(value);
    }
    while (out.Ok() && out.Size() < SmallestFile) out.WriteByte(0);
    out.SeekTo(SizeOffset);
    // The length leaves out the magic and itself: two parameters make 56 + 8 = 64 bytes, stored as
    // 56.
    out.WriteBigEndian<uint32_t>(static_cast<uint32_t>(out.Size() - FormatOffset));
    return out.Ok() ? out.Take() : ByteBuffer();
}

std::optional<ProgramImage> Parse(ByteSpan file) {
    if (file.size() < HeaderSize || !AsText(file).starts_with(FileMagic)) return std::nullopt;
    // Positions in this reader count from byte 16. The size check above covers the three reads
    // below, which are therefore not tested.
    MemoryReader in(file.subspan(PluginIdOffset));
    ProgramImage image{*in.ReadBigEndian<int32_t>(), *in.ReadBigEndian<int32_t>()};
    const uint32_t count = *in.ReadBigEndian<uint32_t>();
    const std::string_view name = AsText(file).substr(NameOffset, ProgramImage::MaxNameBytes);
    image.name = Utf8ToWide(name.substr(0, name.find('\0')));

    in.SeekTo(HeaderSize - PluginIdOffset);
    const std::string_view format = AsText(file).substr(FormatOffset, ChunkMagic.size());
    if (format == ChunkMagic) {
        // Only the number of values is kept, which the file's size does not bound.
        if (count > MostParameters) return std::nullopt;
        image.parameters.resize(count);
        // A missing length becomes the largest one, which the read then cannot satisfy.
        image.chunk = in.ReadBytes(in.ReadBigEndian<uint32_t>().value_or(UINT32_MAX));
        return image.chunk ? std::optional(image) : std::nullopt;
    }
    if (format != ParametersMagic) {
        // The id and name still serve; ApplyProgramImage then takes only the name.
        image.isKnownFormat = false;
        return image;
    }
    // Multiplied in 64 bits: a count of 0x40000000 would wrap to 0 bytes in 32 and pass.
    if (in.Remaining() < uint64_t{count} * sizeof(float)) return std::nullopt;
    image.parameters.resize(count);
    for (float& value : image.parameters) value = *in.ReadBigEndian<float>();
    return image;
}

}  // namespace

std::optional<ProgramImage> ReadProgramFile(const WideString& path) {
    // An unreadable file becomes an empty buffer, which Parse refuses as too short.
    return Parse(ReadWholeFile(path).value_or(ByteBuffer()));
}

bool WriteProgramFile(const ProgramImage& image, const WideString& path) {
    const ByteBuffer bytes = Serialize(image);
    return !bytes.empty() && WriteWholeFile(path, bytes);
}

}  // namespace vesk
