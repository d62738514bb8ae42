// The table model's hand result: the winner's mark and every hand laid open.
#include "mahjong/scene/TableModel.h"

#include <algorithm>

#include "framework/BodyReader.h"
#include "mahjong/MahjongNotifyCodes.h"
#include "mahjong/scene/TableModelPlaces.h"

using namespace TableModelPlaces;

bool CMJTableModel::OnHandResult(const void* body, size_t length) {
  if (!IsNotifyBodyLongEnough(NTF_HAND_RESULT, body, length)) return false;
  m_effects.TableNoticeArrived();
  CBodyReader r(body, length);
  if (r.Int(RoundResultLayout::SOUND_WORD) == 0) m_effects.PlaySoundResource(SOUND_RESULT, 0);
  m_effects.ShowClaimButtons(0);
  const int winTile = r.Int(RoundResultLayout::WIN_TILE);
  for (int chair = 0; chair < m_info.GetPlayerCount() && chair < 4; ++chair) {
    const int side = m_info.ChairToSide(chair);
    if (!CTileTable::ValidSide(side)) continue;
    int list[32];
    int n = m_info.GetFinalTiles(chair, list);
    if (r.Int(RoundResultLayout::WIN_WORDS + 4 * chair) < 1) {
      if (!HasDrawnTile(side)) {
        LayOutHandFromList(side, list, n, -1);
      } else if (r.Int(RoundResultLayout::WORD676) == -1 && n > 0) {
        LayOutHandFromList(side, list, n - 1, list[n - 1]);
      } else {
        LayOutHandFromList(side, list, n, winTile);
      }
    } else {
      m_effects.PlayWinEffect(side);
      if (m_info.IsWinTileInHand()) {
        for (int i = 0; i < n; ++i) {
          if (list[i] == winTile) {
            std::copy(list + i + 1, list + n, list + i);
            list[--n] = -1;
            break;
          }
        }
      }
      LayOutHandFromList(side, list, n, winTile);
    }
    m_effects.ShowHand(side);
  }
  m_playing = 0;
  return true;
}
