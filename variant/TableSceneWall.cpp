// The table scene's wall on the plain board.
#include "variant/VariantTableScene.h"

#include "variant/TableScenePlain.h"

using namespace PlainBoard;

void CVariantTableScene::DrawWall() {
  // The wall's places in stacks of two, a quarter of the wall in front of each side, in the
  // order the wall is dealt from; a stack is drawn while either of its tiles is there.
  const CTileTable& t = m_model.Tiles();
  const int total = m_model.GetTileCount();
  if (total <= 0 || total > CTileTable::WALL_PLACES) return;
  const int perSide = total / 4;
  const int stacks = perSide / 2;
  const int cx = m_width / 2, cy = m_height / 2;
  const int half = stacks * STACK_W / 2;
  for (int i = 0; i + 1 < total; i += 2) {
    const MJTile* a = t.GetTileRecord(MJ_ZONE_WALL, 0, i);
    const MJTile* b = t.GetTileRecord(MJ_ZONE_WALL, 0, i + 1);
    const int count = a->present + b->present;
    if (count == 0) continue;
    const int wall = i / perSide, k = (i % perSide) / 2;
    int x = 0, y = 0, w = STACK_W, h = STACK_H;
    switch (wall) {
      case 0: x = cx - half + k * STACK_W, y = cy + half - STACK_H + 18; break;                  // bottom
      case 1: x = cx + half + 4, y = cy + half - k * STACK_W - STACK_W, w = STACK_H, h = STACK_W; break;  // right
      case 2: x = cx + half - (k + 1) * STACK_W, y = cy - half - 18; break;                      // top
      default: x = cx - half - STACK_H - 4, y = cy - half + k * STACK_W, w = STACK_H, h = STACK_W; break;  // left
    }
    FillRect(x, y, w, h, TILE_EDGE);
    FillRect(x + 1, y + 1, w - 2, h - 2, count == 2 ? TILE_BACK : 0x60b060);
  }
}
