// The table scene's board: one paint of the whole table from the model, over the table cloth
// and the logo, with the managed-play banner; without the tile pictures the board draws plain
// tiles itself.
#include "variant/scene/VariantTableScene.h"

#include "engine/world/InputDispatcher.h"
#include "engine/world/PlaneEntity.h"
#include "variant/scene/TableScenePlain.h"
#include "variant/scene/TableTurn.h"

using namespace PlainBoard;

void CVariantTableScene::FillRect(int x, int y, int w, int h, uint32_t colour) {
  PlaneData* d = PlaneEntity::GetData(m_board);
  if (d == nullptr || d->pixels == nullptr) return;
  const uint32_t packed = PlaneEntity::PackColor(colour, d->keyColor);
  const int x0 = x < 0 ? 0 : x, y0 = y < 0 ? 0 : y;
  const int x1 = x + w > d->width ? d->width : x + w;
  const int y1 = y + h > d->height ? d->height : y + h;
  for (int yy = y0; yy < y1; ++yy) {
    uint32_t* row = d->pixels + static_cast<size_t>(yy) * static_cast<size_t>(d->width);
    for (int xx = x0; xx < x1; ++xx) row[xx] = packed;
  }
}

void CVariantTableScene::PaintBoard() {
  if (m_board == nullptr) return;
  FillRect(0, 0, m_width, m_height, FELT);
  for (RECT& r : m_ownRects) r = RECT{};
  if (UsePictures()) {
    DrawCloth();
    DrawLogo();
    DrawClockPicture();
    DrawPlates();
    DrawBanner();
    DrawDice();
    if (m_binder.SetSeats(m_model.Info().GetOwnChair(), m_model.Info().GetPlayerCount())) ReleaseAllTiles();
    m_binder.SetShown(m_handShown, m_flowersShown);
    m_binder.Build(m_model.Tiles());
    NoteOwnTileRects();
    if (m_controls.TakeHoverLost()) {
      // The tile under the mouse was drawn anew: the input looks again at what lies there.
      m_hoverIndex = -1;
      m_lookHover = -1;
      m_controls.TakeAttached();
      if (InputDispatcher* input = GetInputDispatcher()) input->Refresh();
    } else if (m_controls.TakeAttached()) {
      // A tile that came under a resting mouse (the next drawn tile where the last one was
      // clicked away) answers to it without the mouse moving first.
      if (InputDispatcher* input = GetInputDispatcher()) input->Refresh();
    }
    // A tile drawn anew under an onlooker's mouse keeps the hover look.
    if (Entity* e = OwnTileEntity(m_lookHover)) e->SetAlpha(LOOK_HOVER_ALPHA);
    InvalidateAll();
    m_fingerprint = ModelFingerprint();
    m_stale = false;
    ++m_paints;
    GiveUpLostDrag();
    return;
  }
  DrawWall();
  DrawClock();
  const CTileTable& t = m_model.Tiles();
  const int cx = m_width / 2, cy = m_height / 2;
  const int ring = 150;  // rivers start outside the wall
  for (int side = 0; side < SIDE_COUNT; ++side) {
    int rx = 0, ry = 0;
    switch (side) {
      case SIDE_OWN: rx = cx - RIVER_ROW * TILE_W / 2, ry = cy + ring + 10; break;
      case SIDE_TOP: rx = cx + RIVER_ROW * TILE_W / 2 - TILE_W, ry = cy - ring - 10 - TILE_H; break;
      case SIDE_LEFT: rx = cx - ring - 20 - TILE_H, ry = cy - RIVER_ROW * TILE_W / 2; break;
      default: rx = cx + ring + 20, ry = cy + RIVER_ROW * TILE_W / 2 - TILE_W; break;
    }
    DrawRow(side, MJ_ZONE_RIVER, t.RiverCount(side), rx, ry, RIVER_ROW);
    // Flowers sit beside the hand's plate, in one row.
    int hx = 0, hy = 0;
    bool vertical = false;
    SideOrigin(side, &hx, &hy, &vertical);
    int fx = hx, fy = hy;
    switch (side) {
      case SIDE_OWN: fx = hx + 140, fy = hy - 28 - TILE_H + 18; break;
      case SIDE_TOP: fx = hx + 300, fy = hy + TILE_H + 6; break;
      case SIDE_LEFT: fx = hx + TILE_H + 8, fy = hy + 420; break;
      default: fx = hx - TILE_H - 8, fy = hy + 420; break;
    }
    for (int i = 0; m_flowersShown[side] && i < t.FlowerCount(side); ++i) {
      const MJTile* p = t.GetTileRecord(MJ_ZONE_FLOWERS, side, i);
      if (p == nullptr || !p->present) continue;
      const bool v = side == SIDE_LEFT || side == SIDE_RIGHT;
      DrawTile(v ? fx : fx + i * TILE_W, v ? fy + i * TILE_W : fy, v, *p, true, TILE_EDGE);
    }
    // The tile just played, in front of the clock on its player's side, framed.
    const MJTile* played = t.GetTileRecord(MJ_ZONE_PLAYED, side, 0);
    if (played->present && played->tileId >= 0 && played->tileId != 200) {
      int px = cx - TILE_W / 2, py = cy - TILE_H / 2;
      switch (side) {
        case SIDE_OWN: py = cy + 40; break;
        case SIDE_TOP: py = cy - 40 - TILE_H; break;
        case SIDE_LEFT: px = cx - 60 - TILE_W; break;
        default: px = cx + 60; break;
      }
      DrawTile(px, py, false, *played, true, PLAYED_FRAME);
    }
    if (m_handShown[side]) DrawHand(side);
    if (side == m_winnerSide) {
      int x = 0, y = 0;
      bool v = false;
      SideOrigin(side, &x, &y, &v);
      FillRect(x - 6, y - 6, v ? 4 : 16 * OWN_W, 4, WIN_FRAME);
    }
  }
  DrawPlates();
  DrawBanner();
  DrawDice();
  SyncPlates();
  InvalidateAll();
  m_fingerprint = ModelFingerprint();
  m_stale = false;
  ++m_paints;
  // The plain board drew the hand without the dragged tile: a drag given up here has the next
  // frame draw it in its place.
  GiveUpLostDrag();
}

void CVariantTableScene::DrawCloth() {
  const uint32_t cloth = m_pictures.Id(TPIC_CLOTH);
  if (cloth == 0) return;
  ResourceFrame frame{};
  GetResourceFrame(&frame, cloth, 0);
  if (frame.width <= 0 || frame.height <= 0) return;
  // The table top is stretched over the whole board.
  DrawPlane(m_board->GetId(), m_width / 2, m_height / 2, m_width, m_height, frame, 0.0, 1.0, CTilePictureSet::KEY);
}

void CVariantTableScene::DrawLogo() {
  const uint32_t logo = m_extras.LogoPicture();
  if (logo == 0) return;
  ResourceFrame frame{};
  GameBase::GetResourceFrame(&frame, logo, 0);
  if (frame.width <= 0 || frame.height <= 0) return;
  const POINT c = CTableExtras::LogoCentre(m_metrics);
  DrawPlane(m_board->GetId(), c.x, c.y, CTableExtras::LOGO_WIDTH, CTableExtras::LOGO_HEIGHT, frame, 0.0, 1.0,
            CTilePictureSet::KEY);
}

void CVariantTableScene::DrawBanner() {
  const bool managed = m_turn != nullptr && m_turn->IsManagedPlay();
  if (m_banner.Built()) {
    m_banner.Show(managed);
    return;
  }
  if (!managed) return;
  const RECT centre = m_metrics.GetCentreRect();
  const int w = 180, h = 34;
  const int x = (centre.left + centre.right) / 2 - w / 2, y = centre.top - h - 8;
  FillRect(x, y, w, h, 0x0000ff);
  PlaneEntity::DrawText(m_board, x + 22, y + 7, "<color=16777215;size=18>系统托管中...");
}
