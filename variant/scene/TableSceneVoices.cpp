// The table scene's voices as the step recorder hears them, and the win's mark.
#include "variant/scene/VariantTableScene.h"

#include "variant/scene/TableStepRecorder.h"

void CVariantTableScene::OnVoicePlayed(const std::string& path) {
  if (m_recorder != nullptr) m_recorder->Voice(path);
}

void CVariantTableScene::PlayWinEffect(int side) {
  m_winnerSide = side;
  m_stale = true;
  // The mark grows where the side's ready icon stands, before the settlement covers the table.
  RECT area{};
  if (UsePictures() && m_metrics.GetHandArea(side, &area)) m_winMark.Play(CTableExtras::GetReadyIconPoint(side, area));
}
