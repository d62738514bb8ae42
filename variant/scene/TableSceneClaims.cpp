// The table scene's claim buttons: peng, gang, chi, hu and pass, in the operation bar or in a
// row of their own above the own hand, active while the turn offers their claim.
#include "variant/scene/VariantTableScene.h"

#include <cstdio>

#include "engine/world/PictureEntity.h"
#include "engine/world/PlaneEntity.h"
#include "mahjong/scene/TurnControl.h"
#include "variant/board/TableControlsLayout.h"
#include "variant/scene/TableTurn.h"

namespace {
constexpr int CLAIM_FRAME = 40;
constexpr int CLAIM_GAP = 6;
const uint32_t CLAIM_CODES[6] = {0, CTableBars::CMD_PENG, CTableBars::CMD_GANG, CTableBars::CMD_CHI, CTableBars::CMD_HU,
                                 CTableBars::CMD_PASS};
}  // namespace

void CVariantTableScene::BuildClaimButtons() {
  // The claim buttons stand in a row above the own hand's right end.
  RECT own{};
  m_metrics.GetHandArea(SIDE_OWN, &own);
  const ControlPoint origin = ClaimButtonsOrigin(m_width, own.top, CLAIM_FRAME, CLAIM_GAP);
  const uint32_t strip = UsePictures() ? m_pictures.Id(TPIC_ACTIONS) : 0;
  for (int type = CLAIM_PENG; type <= CLAIM_PASS; ++type) {
    const int x = origin.x + (type - 1) * (CLAIM_FRAME + CLAIM_GAP) + CLAIM_FRAME / 2;
    const int y = origin.y + CLAIM_FRAME / 2;
    if (m_claimButtons[type] != nullptr) {
      // In the operation bar the bar places them.
      if (!m_claimsInBar) MoveControl(m_claimButtons[type], x, y);
      continue;
    }
    // One frame of the action strip each; without the strip a plate that shows the claim's name.
    Entity* e = strip != 0 ? CreatePicture(4, x, y, strip, 0, 0, CLAIM_FRAME, CLAIM_FRAME, "图标", CTilePictureSet::KEY)
                           : CreatePlane(4, x, y, CLAIM_FRAME, CLAIM_FRAME, 0x2080e0, "图标");
    if (e == nullptr) continue;
    ControlRecord* control = NewControl();
    BindControl(control, e, CTRL_FLAGS_CONTROL);
    control->Enable(1);
    // A click raises the button's own code as the engine's deferred click, once it is active.
    BindControlEvent(control, CTRL_EVENT_DEFERRED_CLICK, CLAIM_CODES[type]);
    m_claimButtons[type] = control;
    m_claimActive[type] = false;
    m_claimFrame[type] = -1;
    CTileControlPool::SetTileControlActive(control, false);
    ShowEntity(e, 0);
  }
  m_claimStrip = strip;
  // The buttons stand in the operation bar, where the table's layout puts it; without the bar
  // (its pictures missing) they keep their own row above the hand.
  if (!m_claimsInBar) {
    bool adopted = true;
    for (int type = CLAIM_PENG; type <= CLAIM_PASS; ++type)
      adopted = m_bars.AdoptActionButton(CLAIM_CODES[type], m_claimButtons[type]) && adopted;
    m_claimsInBar = adopted;
    if (adopted) m_bars.Layout(m_metrics);
  }
  SyncClaimButtons();
}

void CVariantTableScene::DrawClaimLabel(int type) {
  Entity* e = m_claimButtons[type] != nullptr ? m_claimButtons[type]->entity : nullptr;
  if (e == nullptr || e->GetKind() != ENTITY_KIND_PLANE) return;
  static const char* const LABELS[6] = {"", "碰", "杠", "吃", "胡", "过"};
  PlaneEntity::SetFont(e, 20, 700, "宋体");
  PlaneEntity::Clear(e);
  PlaneEntity::DrawBorder(e, 0xffffff);
  char text[64];
  std::snprintf(text, sizeof text, "<color=16777215;size=20>%s",
                m_claimFrame[type] == BUTTON_FRAME_CHOICE ? "选" : LABELS[type]);
  PlaneEntity::DrawText(e, 10, 9, text);
}

void CVariantTableScene::SyncClaimButtons() {
  // The buttons stand on the table while a hand is played by the player (not an onlooker); each
  // is active exactly while the turn offers its claim.
  const bool shown = m_turn != nullptr && m_model.IsPlaying() && !m_turn->IsLookOn();
  const uint32_t strip = UsePictures() ? m_pictures.Id(TPIC_ACTIONS) : 0;
  if (m_claimsInBar) {
    BUTTONFRAME* bar = m_bars.OperationBar();
    if (bar != nullptr && bar->GetAnchor() != nullptr && (bar->IsVisible() != 0) != shown) m_bars.ShowOperationBar(shown);
  }
  for (int type = CLAIM_PENG; type <= CLAIM_PASS; ++type) {
    ControlRecord* control = m_claimButtons[type];
    Entity* e = control != nullptr ? control->entity : nullptr;
    if (e == nullptr) continue;
    // A button the bar leaves out (no chi in this hand's rules) stays hidden.
    const bool visible = shown && (!m_claimsInBar || m_bars.HoldsActionButton(CLAIM_CODES[type]));
    if ((e->IsVisible() != 0) != visible) ShowEntity(e, visible ? 1 : 0);
    const bool active = visible && m_turn->IsButtonActive(type);
    const int frame = m_turn != nullptr ? m_turn->ButtonFrame(type) : 0;
    if (frame != m_claimFrame[type] || strip != m_claimStrip) {
      m_claimFrame[type] = frame;
      if (strip != 0 && e->GetKind() != ENTITY_KIND_PLANE) {
        PictureEntity::SetPicture(e, strip, frame * CLAIM_FRAME, 0, CLAIM_FRAME, CLAIM_FRAME, CTilePictureSet::KEY);
        // The look of the state goes on the new frame.
        m_claimActive[type] = !active;
      } else {
        DrawClaimLabel(type);
      }
    }
    if (active != m_claimActive[type]) {
      m_claimActive[type] = active;
      CTileControlPool::SetTileControlActive(control, active);
    }
  }
  m_claimStrip = strip;
}

RECT CVariantTableScene::ClaimButtonRect(int type) const {
  if (type < CLAIM_PENG || type > CLAIM_PASS || !m_claimActive[type] || m_claimButtons[type] == nullptr) return RECT{};
  const Entity* e = m_claimButtons[type]->entity;
  if (e == nullptr || !e->IsVisible()) return RECT{};
  const int w = e->GetWidth(), h = e->GetHeight();
  return RECT{e->GetX() - w / 2, e->GetY() - h / 2, e->GetX() - w / 2 + w, e->GetY() - h / 2 + h};
}
