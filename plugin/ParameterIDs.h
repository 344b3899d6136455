#pragma once

// The parameters' IDs: attribute names in saved states and presets and the keys that
// bind engine functions and widgets, so they never change.

inline constexpr const char* BYPASS = "bypass";
inline constexpr const char* SIZE = "size";
inline constexpr const char* BANDWIDTH = "band";
inline constexpr const char* DAMPING = "damp";
inline constexpr const char* WIDTH = "width";
inline constexpr const char* PREDELAY = "predelay";
inline constexpr const char* MIX = "mix";
inline constexpr const char* MODULATION = "mod";
inline constexpr const char* EARLY_SIZE = "earlySize";
inline constexpr const char* EARLY_LEVEL = "earlyLevel";
