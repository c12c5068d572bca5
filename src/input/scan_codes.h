#pragma once
// Scan codes (set 1) of the keys the game reads.

namespace scan {
inline constexpr int esc = 1;
inline constexpr int y = 21;
inline constexpr int enter = 28;
inline constexpr int ctrl = 29;
inline constexpr int z = 44;
inline constexpr int n = 49;
inline constexpr int space = 57;
inline constexpr int f1 = 59;
inline constexpr int f2 = 60;
inline constexpr int f3 = 61;
inline constexpr int f5 = 63;
inline constexpr int up = 72;
inline constexpr int left = 75;
inline constexpr int right = 77;
inline constexpr int down = 80;
}  // namespace scan
