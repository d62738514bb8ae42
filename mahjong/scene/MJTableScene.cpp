// The mahjong table scene's part: the turn it drives, the zones redrawn, the model's sounds,
// the players' voices and the claim buttons and countdown as the model reports them.
#include "mahjong/scene/MJTableScene.h"

#include "engine/world/World.h"
#include "mahjong/scene/TilePictures.h"
#include "mahjong/rules/SeatLayout.h"
#include "platform/kernel/Kernel.h"

void CMJTableScene::AttachTurn(CSceneTurn* turn) {
  m_turn = turn;
  if (m_turn == nullptr) return;
  m_turn->SetDragCancel([this] { CancelHandDrag(); });
  m_turn->SetManagedSwitch([this](bool on) { OnManagedPlaySwitched(on); });
}

int CMJTableScene::OnCommand(Event event) {
  const uint32_t code = event.code;
  if (code >= CMD_SEQUENCE_FIRST && code <= CMD_SEQUENCE_LAST) return OnSequenceCommand(event);
  if (code >= CMD_TILE_FIRST && code <= CMD_TILE_LAST) return OnTileCommand(event);
  if (code >= CMD_BUTTON_FIRST && code <= CMD_BUTTON_LAST) return OnButtonCommand(event);
  if (code >= CMD_CLOCK_FIRST && code <= CMD_CLOCK_LAST) return OnClockCommand(event);
  return OnGameCommand(event);
}

void CMJTableScene::RefreshZone(int zone) {
  // Zone 100 is the whole table; any other number redraws its own zone.
  const bool all = zone == ZONE_ALL;
  if (all) InvalidateAll();
  if (all || zone == MJ_ZONE_WALL) ShowWall();
  for (int side = 0; side < SIDE_COUNT; ++side) {
    if (all || zone == MJ_ZONE_HAND) ShowHand(side);
    if (all || zone == MJ_ZONE_RIVER) LayOutRiver(side);
    if (all || zone == MJ_ZONE_FLOWERS) LayOutFlowers(side);
    if (all || zone == MJ_ZONE_PLAYED) ShowPlayedTile(side);
  }
  m_stale = true;
}

void CMJTableScene::PlaceHandRecords() {
  m_metrics.handSize = m_model.GetHandSize();
  m_model.SetLayout(&m_metrics, nullptr);
}

void CMJTableScene::InitGameData() { GetWorldRef().GetSound().EnableEngineSound(); }

void CMJTableScene::OnShutdown() {
  // The model outlives the scene and its metrics.
  m_model.SetLayout(nullptr, nullptr);
}

bool CMJTableScene::OnHandResult(const BYTE* body, size_t length) {
  if (!m_model.OnHandResult(body, length)) return false;
  m_stale = true;
  return true;
}

void CMJTableScene::Log(const std::string& line) {
  if (m_tableHooks.log) m_tableHooks.log(line);
}

void CMJTableScene::PlaySoundResource(int resource, int flags) {
  if (m_tableHooks.playSound) m_tableHooks.playSound(resource, flags);
}

void CMJTableScene::PlayTileVoice(int side, int tile) {
  if (side < 0 || side >= SIDE_COUNT || GetSceneSuit(tile) < 0) return;
  // A tile is announced by its sort code, so that the substitute of the treasure tile speaks as
  // the treasure tile when it does not stand for itself.
  const CGameInfo& info = m_model.Info();
  const int number =
      GetTileVoiceNumber(tile, info.GetJokerTile1(), info.GetSubstituteFlag(), m_model.GetRuleFlags());
  PlayVoiceFile(side, [number](const std::string& folder) { return TileVoiceFile(folder, number); });
}

void CMJTableScene::PlayActionVoice(int side, const char* name) {
  if (side < 0 || side >= SIDE_COUNT) return;
  PlayVoiceFile(side, [name](const std::string& folder) { return ActionVoiceFile(folder, name); });
}

void CMJTableScene::PlayVoiceFile(int side, const std::function<std::string(const std::string&)>& file) {
  // Nothing of the voice folders is looked at while the player silenced the game.
  if (!m_tableHooks.voiceFolder || (m_tableHooks.isSilent && m_tableHooks.isSilent())) return;
  const std::string path = file(m_tableHooks.voiceFolder(side));
  // A voice the installation lacks is told once in the log; the table plays on without it.
  if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES && m_missingVoices.insert(path).second)
    Log("the voice file " + path + " is missing");
  OnVoicePlayed(path);
  if (m_tableHooks.playVoiceFile) {
    m_tableHooks.playVoiceFile(path);
    return;
  }
  GetWorldRef().GetSound().PlayEffect(path.c_str());
}

void CMJTableScene::ShowClaimButton(int button, int enabled) {
  if (m_turn != nullptr) m_turn->ShowClaimButton(button, enabled);
  m_stale = true;
}

void CMJTableScene::ShowClaimButtons(int show) {
  for (int b = CLAIM_PENG; b <= CLAIM_PASS; ++b) ShowClaimButton(b, show);
}

void CMJTableScene::ClaimOfferClosed() {
  if (m_turn != nullptr) m_turn->OnClaimOfferClosed();
  m_stale = true;
}

void CMJTableScene::OnCountdownExpired() {
  if (m_turn != nullptr) m_turn->OnCountdownExpiredNotice();
  m_stale = true;
}

void CMJTableScene::StopTurnTimers() {
  if (m_turn != nullptr) m_turn->StopTurnTimers();
}
