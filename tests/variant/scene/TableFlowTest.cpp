// The table scene's part in the game's flow on the headless pane and the stopped clock: the
// notices of a player who drops out or comes back and of the followed banker, the turns this
// client then plays in an absent player's name after their wait, a new hand that clears the
// absent marks and stops the automatic ready, and a hand's result with the winner's voice.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "framework/protocol/BodyWriter.h"
#include "mahjong/protocol/MahjongRequests.h"
#include "mahjong/scene/SceneRequests.h"
#include "testbed/table/TableRecords.h"
#include "tests/variant/support/TableViewFixture.h"
#include "variant/scene/RequestWait.h"
#include "variant/scene/TableTurn.h"
#include "variant/protocol/VariantNotices.h"

namespace {

const char* const NAMES[4] = {"甲", "乙", "丙", "丁"};
constexpr int OWN_USER = 600;
// The absent chair in these tests: chair 3 plays just before the own chair 0 in the table's
// counting (its next chair is the own one), so nobody stands between them and its wait is the
// shortest.
constexpr int ABSENT = 3;

std::vector<BYTE> Notice(int chair, int kind) {
  CBodyWriter w(20);
  w.Int(12, chair);
  w.Int(16, kind);
  return w.Data();
}

class TableFlowTest : public tabletest::VariantTableFixture {
 protected:
  void SetUp() override {
    VariantTableFixture::SetUp();
    m_info.SetOwnChair(0);
    CVariantTableScene::Hooks hooks;
    hooks.chat = [this](const std::string& line) { m_chat.push_back(line); };
    hooks.playerName = [](int chair) { return std::string(chair >= 0 && chair < 4 ? NAMES[chair] : ""); };
    hooks.playSound = [this](int resource, int flags) { m_sounds.emplace_back(resource, flags); };
    hooks.voiceFolder = [](int side) { return "v" + std::to_string(side) + "\\"; };
    hooks.playVoiceFile = [this](const std::string& path) { m_voices.push_back(path); };
    hooks.log = [this](const std::string& line) { m_logs.push_back(line); };
    hooks.setTimer = [this](uintptr_t id, UINT ms) { ::SetTimer(m_view.Window(), id, ms, nullptr); };
    hooks.killTimer = [this](uintptr_t id) {
      ::KillTimer(m_view.Window(), id);
      m_killed.push_back(id);
    };
    hooks.autoReady = [this] { ++m_autoReadies; };
    MakeScene(hooks);
    CTableTurn::Hooks turn;
    turn.redraw = [this] { m_scene->MarkStale(); };
    turn.restartClock = [this] { m_view.StartClockTimer(); };
    turn.startTimer = [this](int timer, int ms) { ::SetTimer(m_view.Window(), timer, static_cast<UINT>(ms), nullptr); };
    turn.stopTimer = [this](int timer) { ::KillTimer(m_view.Window(), timer); };
    turn.isAbsent = [this](int chair) { return m_scene->AbsentFlag(chair) != 0; };
    m_turn.SetHooks(turn);
    m_scene->AttachTurn(&m_turn);
    OpenScene();
  }

  // A new hand in which the chair `current` is in turn and has not drawn yet, dealt through the
  // scene and played from the next frame.
  void Deal(int current) {
    testbed::TableInfoRecord t;
    t.status = 0x1;
    t.currentChair = current;
    t.banker = 0;
    t.silverStake = 10;
    t.discardTime = 15;
    t.claimTime = 10;
    t.wallStart = 40;
    t.wallHead = 93;
    t.indicatorTile = -1;
    t.handCounts = {13, 13, 13, 13};
    t.ownHand = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    testbed::BodyData body = t.WriteNewHand();
    ASSERT_TRUE(m_info.CopyTableInfo(body.data(), body.size()));
    ASSERT_TRUE(m_scene->ResetRound());
    Advance(60);
  }
  void Tell(int chair, int kind) {
    const std::vector<BYTE> body = Notice(chair, kind);
    m_scene->ShowSystemChat(body.data(), body.size());
  }
  int Requests(int code) const {
    int n = 0;
    for (int c : m_connection.codes) n += c == code ? 1 : 0;
    return n;
  }

  static CSceneRequests::Identity Identity(CVariantGameInfo& info, CMJTableModel& model) {
    CSceneRequests::Identity id;
    id.context = [] {
      RequestContext c;
      c.userId = OWN_USER;
      c.chair = 0;
      return c;
    };
    id.seatUserId = [](int chair) { return OWN_USER + chair; };
    id.turnHolderChair = [&info, &model] { return TurnHolderChair(info, model.Clock().pointTo); };
    return id;
  }

  tabletest::RecordingConnection m_connection;
  CSceneRequests m_requests{m_connection, m_model, Identity(m_info, m_model)};
  CRequestWait m_wait;
  CTableTurn m_turn{m_model, m_info, m_requests, m_wait};
  std::vector<std::string> m_chat, m_voices, m_logs;
  std::vector<std::pair<int, int>> m_sounds;
  std::vector<uintptr_t> m_killed;
  int m_autoReadies = 0;
};

// What each kind of the notice does: the line in the chat and the chair's absent mark; the
// followed banker's sound and who paid what; any other kind, or a chair that is no seat here,
// changes nothing.
TEST_F(TableFlowTest, EachKindOfThePlayerNotice) {
  Deal(1);
  struct Case {
    int chair, kind;
    std::vector<std::string> chat;
    int absentAfter;  // of chair 2
  };
  const std::vector<Case> cases = {
      {2, 2, {"<c=255>[系统]<c=4953725>丙断线了!\r\n"}, 1},
      {2, 1, {"<c=255>[系统]<c=4953725>丙重新回到了游戏!\r\n"}, 0},
      {2, 2, {"<c=255>[系统]<c=4953725>丙断线了!\r\n"}, 1},
      {2, 3, {}, 1},
      {2, 4, {}, 1},
      {2, 5, {}, 1},
      {7, 1, {}, 1},
      {-1, 1, {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("chair " + std::to_string(c.chair) + " kind " + std::to_string(c.kind));
    m_chat.clear();
    Tell(c.chair, c.kind);
    EXPECT_EQ(c.chat, m_chat);
    EXPECT_EQ(c.absentAfter, m_scene->AbsentFlag(2));
    EXPECT_EQ(0, m_scene->AbsentFlag(0));
  }
  EXPECT_TRUE(m_sounds.empty());
  // A short body is refused.
  const std::vector<BYTE> shortBody = Notice(2, 1);
  m_scene->ShowSystemChat(shortBody.data(), 19);
  EXPECT_EQ(1, m_scene->AbsentFlag(2));

  // The banker (chair 0) followed at a stake of 10: he pays three stakes, the chairs before him
  // in turn (3, 2, 1) get one each.
  m_chat.clear();
  Tell(1, 6);
  ASSERT_EQ(1u, m_sounds.size());
  EXPECT_EQ(std::make_pair(29012, 0x11), m_sounds[0]);
  EXPECT_EQ(std::vector<std::string>{"<c=255>甲<c=4953725>被跟庄\r\n<c=255>甲<c=4953725>: -30两\r\n"
                                     "<c=255>丁<c=4953725>: 10两\r\n<c=255>丙<c=4953725>: 10两\r\n"
                                     "<c=255>乙<c=4953725>: 10两\r\n"},
            m_chat);
  EXPECT_EQ(1, m_scene->AbsentFlag(2)) << "the settlement marks nobody";
}

// An absent player's turn is played in his name after the wait (3 seconds here, nobody standing
// between him and the own chair), and not before: the draw while his hand has no drawn tile.
// A player who is present is waited for.
TEST_F(TableFlowTest, AnAbsentPlayersDrawIsSentInHisNameAfterItsWait) {
  Deal(ABSENT);
  ASSERT_EQ(2 * m_info.ChairToSide(ABSENT), m_model.Clock().pointTo);
  Advance(5000);
  EXPECT_EQ(0, Requests(REQ_DRAW)) << "a present player is not played for";
  Tell(ABSENT, PLAYER_DROPPED);
  // The next tick of the countdown starts the wait.
  Advance(1000);
  Advance(2950);
  EXPECT_EQ(0, Requests(REQ_DRAW)) << "sent before the wait was over";
  Advance(1100);
  ASSERT_EQ(1, Requests(REQ_DRAW));
  const std::vector<BYTE>& body = m_connection.bodies.back();
  int user = 0, chair = 0;
  std::memcpy(&user, body.data(), 4);
  std::memcpy(&chair, body.data() + 12, 4);
  EXPECT_EQ(OWN_USER + ABSENT, user) << "in the absent player's name";
  EXPECT_EQ(ABSENT, chair);
}

// A new hand: nobody is absent any more, and the automatic ready the last settlement left on its
// way is not sent in the middle of it.
TEST_F(TableFlowTest, ANewHandClearsTheAbsentMarksAndStopsTheAutomaticReady) {
  Deal(1);
  Tell(2, PLAYER_DROPPED);
  ASSERT_EQ(1, m_scene->AbsentFlag(2));
  m_scene->StartAutoReady();
  Advance(5000);
  Deal(1);
  EXPECT_EQ(0, m_scene->AbsentFlag(2));
  EXPECT_NE(std::find(m_killed.begin(), m_killed.end(), CTableTimers::AUTO_READY_TIMER), m_killed.end());
  Advance(15000);
  EXPECT_EQ(0, m_autoReadies);
  // Without a new hand it goes out once, 15 seconds after the settlement.
  m_scene->StartAutoReady();
  Advance(14900);
  EXPECT_EQ(0, m_autoReadies);
  Advance(200);
  EXPECT_EQ(1, m_autoReadies);
  Advance(20000);
  EXPECT_EQ(1, m_autoReadies);
}

// A hand's result: the winner's side says "hu1", a drawn hand says nothing, and managed play
// ends with the hand.
TEST_F(TableFlowTest, AHandsResultGivesTheWinnersVoiceAndEndsManagedPlay) {
  struct Case {
    int winner;
    std::vector<std::string> voices;
  };
  for (const Case& c : {Case{2, {"v1\\hu1.wav"}}, Case{-1, {}}, Case{9, {}}}) {
    SCOPED_TRACE(c.winner);
    Deal(1);
    m_turn.SetManagedPlay(true);
    ASSERT_TRUE(m_turn.IsManagedPlay());
    testbed::RoundResultRecord r;
    r.firstShown = c.winner;
    r.flags = c.winner < 0 ? testbed::RoundResultRecord::FLAG_DRAWN : 0;
    testbed::BodyData body = r.Write();
    ASSERT_GE(m_info.CopyRoundResult(body.data(), body.size()), 0);
    m_voices.clear();
    ASSERT_TRUE(m_scene->OnHandResult(body.data(), body.size()));
    std::vector<std::string> hu;
    for (const std::string& v : m_voices)
      if (v.find("hu") != std::string::npos) hu.push_back(v);
    EXPECT_EQ(c.voices, hu);
    EXPECT_FALSE(m_turn.IsManagedPlay());
    EXPECT_EQ(0, m_model.IsPlaying());
    Advance(60);
  }
}

}  // namespace
