// The table scene's wall on the plain board.
#include "variant/scene/VariantTableScene.h"

#include "mahjong/scene/WallLayout.h"
#include "variant/scene/TableScenePlain.h"

using namespace PlainBoard;

CWallLayout CVariantTableScene::PlainWall() const {
  CWallLayout wall;
  wall.tileCount = m_model.GetTileCount();
  wall.ownChair = m_model.Info().GetOwnChair();
  wall.playerCount = m_model.Info().GetPlayerCount();
  return wall;
}

void CVariantTableScene::WallSideCounts(int out[4]) const {
  if (UsePictures()) {
    m_binder.WallSideCounts(m_model.Tiles(), out);
    return;
  }
  const CWallLayout wall = PlainWall();
  for (int side = 0; side < SIDE_COUNT; ++side) {
    out[side] = 0;
    const int start = wall.GetWallSideStart(side);
    for (int i = start; i < start + 2 * wall.GetWallSideStacks(side) && i < wall.tileCount; ++i)
      out[side] += i >= 0 && m_model.Tiles().GetTileRecord(MJ_ZONE_WALL, 0, i)->present ? 1 : 0;
  }
}

void CVariantTableScene::DrawWall() {
  // The wall's places in stacks of two: in front of each side the segment of the wall that lies
  // before that side's chair, its stacks in the order the wall is dealt from (leftward in front
  // of the own side, upward on the right, rightward at the top, downward on the left); a stack
  // is drawn while either of its tiles is there.
  const CTileTable& t = m_model.Tiles();
  const int total = m_model.GetTileCount();
  if (total <= 0 || total > CTileTable::WALL_PLACES) return;
  const CWallLayout wall = PlainWall();
  const int cx = m_width / 2, cy = m_height / 2;
  const int half = total / 8 * STACK_W / 2;
  for (int side = 0; side < SIDE_COUNT; ++side) {
    const int start = wall.GetWallSideStart(side), stacks = wall.GetWallSideStacks(side);
    for (int k = 0; k < stacks; ++k) {
      const int i = start + 2 * k;
      if (i < 0 || i + 1 >= total) break;
      const int count = t.GetTileRecord(MJ_ZONE_WALL, 0, i)->present + t.GetTileRecord(MJ_ZONE_WALL, 0, i + 1)->present;
      if (count == 0) continue;
      int x = 0, y = 0, w = STACK_W, h = STACK_H;
      switch (side) {
        case SIDE_OWN: x = cx + half - (k + 1) * STACK_W, y = cy + half - STACK_H + 18; break;
        case SIDE_RIGHT: x = cx + half + 4, y = cy + half - (k + 1) * STACK_W, w = STACK_H, h = STACK_W; break;
        case SIDE_TOP: x = cx - half + k * STACK_W, y = cy - half - 18; break;
        default: x = cx - half - STACK_H - 4, y = cy - half + k * STACK_W, w = STACK_H, h = STACK_W; break;
      }
      FillRect(x, y, w, h, TILE_EDGE);
      FillRect(x + 1, y + 1, w - 2, h - 2, count == 2 ? TILE_BACK : 0x60b060);
    }
  }
}
