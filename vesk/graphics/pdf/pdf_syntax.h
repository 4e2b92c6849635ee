#pragma once

#include <initializer_list>
#include <optional>

#include "vesk/core/color.h"
#include "vesk/core/strings.h"
#include "vesk/graphics/graphics_path.h"

namespace vesk {

/// Whether something is for filling or for stroking; PDF keeps the two apart.
enum class PaintUse { Fill, Stroke };

/// Appends each number with at most six decimals and a blank, then the operator.
void AppendOperation(ByteString& content, std::initializer_list<float> operands, std::string_view name);
/// The six numbers of a matrix, then the operator.
void AppendMatrix(ByteString& content, const Matrix4& matrix, std::string_view name);
void AppendPath(ByteString& content, const GraphicsPath& path);
/// Width, caps, join and dashes.
void AppendLineStyle(ByteString& content, float width, const StrokeStyle* style);

/// Red, green and blue from 0 to 1, each followed by a blank.
ByteString RgbOperands(const Color& color);
/// With its slash; whatever is not a plain character is escaped.
ByteString PdfName(std::string_view name);
/// With its brackets.
ByteString PdfLiteralString(std::string_view bytes);

/// The Windows-1252 byte of a printable character.
std::optional<uint8_t> WinAnsiByte(char32_t character);
/// The character that a Windows-1252 byte stands for.
char32_t WinAnsiCharacter(uint8_t byte);

}  // namespace vesk
