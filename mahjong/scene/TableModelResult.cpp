// The table model's hand result: the winner's mark and every hand laid open.
#include "mahjong/scene/TableModel.h"

#include <algorithm>

#include "framework/protocol/BodyReader.h"
#include "mahjong/protocol/MahjongNotifyCodes.h"
#include "mahjong/rules/TileRules.h"
#include "mahjong/scene/TableModelPlaces.h"
#include "mahjong/scene/TilePictures.h"

using namespace TableModelPlaces;

bool CMJTableModel::OnHandResult(const void* body, size_t length) {
  if (!IsNotifyBodyLongEnough(NTF_HAND_RESULT, body, length)) return false;
  m_effects.TableNoticeArrived();
  CBodyReader r(body, length);
  if (r.Int(RoundResultLayout::SOUND_WORD) == 0) m_effects.PlaySoundResource(SOUND_RESULT, 0);
  m_effects.ShowClaimButtons(0);
  // A choice the hand's end cut short leaves no own tile dimmed or raised, the melds' neither.
  EnableAllHandTiles();
  const int winTile = r.Int(RoundResultLayout::WIN_TILE);
  for (int chair = 0; chair < m_info.GetPlayerCount() && chair < 4; ++chair) {
    const int side = m_info.ChairToSide(chair);
    if (!CTileTable::ValidSide(side)) continue;
    int list[32];
    int n = m_info.GetFinalTiles(chair, list);
    if (r.Int(RoundResultLayout::WIN_WORDS + 4 * chair) < 1) {
      if (!HasDrawnTile(side)) {
        LayOutHandFromList(side, list, n, -1);
      } else {
        // A hand that held its drawn tile keeps one of its own tiles there: the winning tile when
        // it holds it, else its highest.
        if (r.Int(RoundResultLayout::WORD676) == -1) {
          LayOutHandWithDrawnFromList(side, list, n);
        } else {
          LayOutHandWithWinTile(side, winTile, list, n);
        }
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

void CMJTableModel::LayOutHandWithWinTile(int side, int tile, int* list, int n) {
  n = std::clamp(n, 0, CLAIM_CHOICES);
  int at = -1;
  for (int i = 0; i < n && tile >= 0; ++i)
    if (list[i] == tile) at = i;
  if (at < 0) {
    LayOutHandWithDrawnFromList(side, list, n);
    return;
  }
  const int drawn = list[at];
  std::copy(list + at + 1, list + n, list + at);
  list[--n] = -1;
  LayOutHandFromList(side, list, n, drawn);
}

void CMJTableModel::LayOutHandWithDrawnFromList(int side, int* list, int n) {
  n = std::clamp(n, 0, CLAIM_CHOICES);
  int at = -1;
  const int flags = GetRuleFlags(), joker1 = m_info.GetJokerTile1(), joker2 = m_info.GetJokerTile2();
  const bool jokersApart = m_info.GetJokerSortFlag() == 0;
  int best = 0;
  for (int i = 0; i < n; ++i) {
    if (list[i] < 0) continue;
    const int key = jokersApart && IsJokerTile(list[i], joker1, joker2, flags)
                        ? -1
                        : GetTileSortCode(list[i], joker1, m_info.GetSubstituteFlag(), flags);
    if (at < 0 || key > best) at = i, best = key;
  }
  if (at < 0) {
    LayOutHandFromList(side, list, n, -1);
    return;
  }
  const int drawn = list[at];
  std::copy(list + at + 1, list + n, list + at);
  list[--n] = -1;
  LayOutHandFromList(side, list, n, drawn);
}
