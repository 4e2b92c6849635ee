#pragma once

/// The children of the main window that are not known by the command which they send.
namespace varnelo::item {

inline constexpr int PlayTime = 1201;
inline constexpr int EmptyBackground = 8000;
inline constexpr int TabStrip = 3001;

}  // namespace varnelo::item
