// The table scene's sounds and voices: the model's sound resources and the players' voices
// from their voice folders, and the win's mark.
#include "variant/VariantTableScene.h"

#include "engine/World.h"
#include "mahjong/scene/TilePictures.h"
#include "platform/kernel/Kernel.h"
#include "variant/TableStepRecorder.h"

void CVariantTableScene::PlaySoundResource(int resource, int flags) {
  if (m_hooks.playSound) m_hooks.playSound(resource, flags);
}

void CVariantTableScene::PlayTileVoice(int side, int tile) {
  if (side < 0 || side >= SIDE_COUNT || GetSceneSuit(tile) < 0) return;
  // A tile is announced by its sort code, so that the substitute of the treasure tile speaks as
  // the treasure tile when it does not stand for itself.
  const CGameInfo& info = m_model.Info();
  const int number =
      GetTileVoiceNumber(tile, info.GetJokerTile1(), info.GetSubstituteFlag(), m_model.GetRuleFlags());
  PlayVoiceFile(side, [number](const std::string& folder) { return TileVoiceFile(folder, number); });
}

void CVariantTableScene::PlayActionVoice(int side, const char* name) {
  if (side < 0 || side >= SIDE_COUNT) return;
  PlayVoiceFile(side, [name](const std::string& folder) { return ActionVoiceFile(folder, name); });
}

void CVariantTableScene::PlayVoiceFile(int side, const std::function<std::string(const std::string&)>& file) {
  // Nothing of the voice folders is looked at while the player silenced the game.
  if (!m_hooks.voiceFolder || (m_hooks.isSilent && m_hooks.isSilent())) return;
  const std::string path = file(m_hooks.voiceFolder(side));
  // A voice the installation lacks is told once in the log; the table plays on without it.
  if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES && m_missingVoices.insert(path).second)
    Log("the voice file " + path + " is missing");
  if (m_recorder != nullptr) m_recorder->Voice(path);
  if (m_hooks.playVoiceFile) {
    m_hooks.playVoiceFile(path);
    return;
  }
  GetWorldRef().GetSound().PlayEffect(path.c_str());
}

void CVariantTableScene::PlayWinEffect(int side) {
  m_winnerSide = side;
  m_stale = true;
  // The mark grows where the side's ready icon stands, before the settlement covers the table.
  RECT area{};
  if (UsePictures() && m_metrics.GetHandArea(side, &area)) m_winMark.Play(CTableExtras::ReadyIconPoint(side, area));
}
