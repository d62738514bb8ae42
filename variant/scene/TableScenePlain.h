// The plain board's colours and sizes: without the tile pictures the table scene draws its
// tiles, wall and clock itself with these.
#pragma once

#include <cstdint>

namespace PlainBoard {

// Colours are 0x00BBGGRR.
inline constexpr uint32_t FELT = 0x2f6a2a;
inline constexpr uint32_t TILE_FACE = 0xe8f4f6;
inline constexpr uint32_t TILE_BACK = 0x3a8a3a;
inline constexpr uint32_t TILE_EDGE = 0x203020;
inline constexpr uint32_t PLAYED_FRAME = 0x00c0ff;
inline constexpr uint32_t MELD_FACE = 0xc8e0e8;
inline constexpr uint32_t CLOCK_BOX = 0x1e3e1a;
inline constexpr uint32_t CLOCK_MARK = 0x30d0ff;
inline constexpr uint32_t WIN_FRAME = 0x2020e0;

// Tile sizes in pixels: the own hand's faces, everybody else's tiles, the wall's stacks.
inline constexpr int OWN_W = 36, OWN_H = 50;
inline constexpr int TILE_W = 24, TILE_H = 32;
inline constexpr int STACK_W = 14, STACK_H = 18;
inline constexpr int RIVER_ROW = 10;

}  // namespace PlainBoard
