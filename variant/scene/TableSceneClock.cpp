// The table scene's turn clock: its picture with the hand and the countdown's digits, or a
// plain box with a mark on the side in turn.
#include "variant/scene/VariantTableScene.h"

#include <cstdio>

#include "engine/world/PlaneEntity.h"
#include "mahjong/rules/TurnClock.h"
#include "variant/scene/TableScenePlain.h"

using namespace PlainBoard;

void CVariantTableScene::DrawClock() {
  const int cx = m_width / 2, cy = m_height / 2;
  FillRect(cx - 50, cy - 34, 100, 68, CLOCK_BOX);
  const TurnClock& c = m_model.Clock();
  // The mark on the edge of the side whose turn it is.
  const int side = c.pointTo / 2;
  switch (side) {
    case SIDE_OWN: FillRect(cx - 50, cy + 28, 100, 6, CLOCK_MARK); break;
    case SIDE_TOP: FillRect(cx - 50, cy - 34, 100, 6, CLOCK_MARK); break;
    case SIDE_LEFT: FillRect(cx - 50, cy - 34, 6, 68, CLOCK_MARK); break;
    default: FillRect(cx + 44, cy - 34, 6, 68, CLOCK_MARK); break;
  }
  if (m_model.IsPlaying()) {
    char text[64];
    std::snprintf(text, sizeof text, "<color=65535;size=24>%02d", c.remainingSeconds < 0 ? 0 : c.remainingSeconds % 100);
    PlaneEntity::DrawText(m_board, cx - 14, cy - 12, text);
  }
}

void CVariantTableScene::DrawClockPicture() {
  // The clock stands on the table once play starts (the countdown's first start), not while the
  // hand is still being dealt.
  const TurnClock& c = m_model.Clock();
  if (!c.clockShown || !m_model.IsPlaying() || m_handStart) return;
  // The clock's square sits 10 pixels inside the centre's left edge, halfway down it; the hand
  // and the two digits of the countdown lie on the face.
  const RECT clock = m_metrics.GetClockRect();
  const int left = clock.left;
  const int top = clock.top;
  const uint32_t board = m_board->GetId();
  auto draw = [&](int picture, int sx, int x, int y, int w, int h) {
    const uint32_t id = m_pictures.Id(picture);
    if (id == 0) return;
    DrawPlane(board, x + w / 2, y + h / 2, w, h, ResourceFrame{id, sx, 0, w, h, nullptr}, 0.0, 1.0,
              CTilePictureSet::KEY);
  };
  draw(TPIC_CLOCK, 0, left, top, 65, 65);
  draw(TPIC_CLOCK_HAND, ClockHandShown() * 56, left + c.handOffsetX, top + c.handOffsetY, 56, 56);
  if (!c.digitsShown) return;
  const int seconds = c.remainingSeconds < 0 ? 0 : c.remainingSeconds % 100;
  draw(TPIC_CLOCK_DIGITS, (seconds / 10) * 8, left + c.digitsX, top + c.digitsY, 8, 17);
  draw(TPIC_CLOCK_DIGITS, (seconds % 10) * 8, left + c.digitsX + 8, top + c.digitsY, 8, 17);
}
