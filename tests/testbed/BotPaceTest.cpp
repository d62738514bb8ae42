// The computer players' pace at a table of the server, on the test's clock: the server's core
// without sockets plays a hand with one player who never moves (the table plays his turns when
// they run out) and three computer players, and every notification the player receives is
// stamped with the clock's time.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "testbed/server/ServerCore.h"
#include "testbed/table/MahjongTableGame.h"
#include "testbed/table/TableBodies.h"
#include "testbed/table/TableCodes.h"
#include "tests/testbed/RequestBodies.h"

namespace {

using namespace testbed;
using namespace requestbodies;

constexpr int64_t STEP_MS = 50;
constexpr int OWN_CHAIR = 1;

struct Stamped {
  int64_t at;
  DWORD code;
  Bytes data;
};

class StampingOutbox : public Outbox {
 public:
  explicit StampingOutbox(const int64_t* now) : m_now(now) {}
  void Send(int, DWORD code, const Bytes& data) override { received.push_back({*m_now, code, data}); }
  void Close(int) override {}
  void Answer(const Request&, Reply* reply) override { reply->written = true; }
  std::vector<Stamped> received;

 private:
  const int64_t* m_now;
};

// A table of the server's core with one player (user 101 in chair 1, who never moves: the table
// plays his turns when they run out) and three computer players of the given pace.
class PacedTable {
 public:
  PacedTable(uint64_t seed, int paceMin, int paceMax) : m_outbox(&m_now) {
    ServerConfig config;
    config.clock = [this] { return m_now; };
    config.tableGames = [=](int32_t room, int32_t table) {
      TableConfig t;
      t.seed = seed;
      t.botPaceMinMs = paceMin;
      t.botPaceMaxMs = paceMax;
      return std::make_unique<MahjongTableGame>(room, table, t);
    };
    m_core = std::make_unique<ServerCore>(std::move(config), &m_outbox);
    EXPECT_TRUE(m_core->OpenAccounts(":memory:", nullptr));
    EXPECT_EQ(RESULT_ENTERED_WITH_PLAYERS, Ask(REQ_ENTER, Enter(SEAT)).result);
    Ask(REQ_READY, Common(SEAT));
  }

  Reply Ask(DWORD code, const Bytes& body) {
    Request r;
    r.session = 1;
    r.code = code;
    r.requestSerial = ++m_serial;
    r.replyWanted = true;
    r.data = body;
    return m_core->Handle(r);
  }
  // Moves the clock on in steps until the condition holds; false when two hours of the table's
  // time (far more than a hand takes, even with the player's turns running out one after another)
  // did not bring it.
  bool StepUntil(const std::function<bool()>& done) {
    for (int k = 0; k < 2 * 3600 * 1000 / STEP_MS; ++k) {
      if (done()) return true;
      m_now += STEP_MS;
      m_core->RunDueTimers();
    }
    return done();
  }
  size_t Count(DWORD code) const {
    size_t n = 0;
    for (const Stamped& s : Received()) n += s.code == code ? 1 : 0;
    return n;
  }
  const std::vector<Stamped>& Received() const { return m_outbox.received; }
  int64_t Now() const { return m_now; }

  static constexpr Seat SEAT{101, 1, 0, OWN_CHAIR};

 private:
  int64_t m_now = 1000000;
  StampingOutbox m_outbox;
  std::unique_ptr<ServerCore> m_core;
  DWORD m_serial = 0;
};

// One hand at a table whose computer players keep the given pace, from the deal to the result.
std::vector<Stamped> PlayOneHand(uint64_t seed, int paceMin, int paceMax) {
  PacedTable table(seed, paceMin, paceMax);
  EXPECT_TRUE(table.StepUntil([&] { return table.Count(NTF_HAND_RESULT) > 0; })) << "the hand did not end";
  return table.Received();
}

// The chair whose decision a notification shows, or -1 for any other notification.
int DecidingChair(const Stamped& s) {
  switch (s.code) {
    case NTF_TILE_DISCARDED:
      return TileDiscardedNote::Read(s.data) ? TileDiscardedNote::Read(s.data)->chair : -1;
    case NTF_PENG_ANNOUNCED:
    case NTF_CHI_ANNOUNCED:
      return ChairNote::Read(s.data) ? ChairNote::Read(s.data)->id.chair : -1;
    case NTF_GANG_ANNOUNCED:
      return GangAnnouncedNote::Read(s.data) ? GangAnnouncedNote::Read(s.data)->actor : -1;
    default:
      return -1;
  }
}

// Every pause of a computer player's discard: the time from the notification that gave him the
// turn (his draw, his meld, a flower's replacement) to his discard. The banker's first discard
// is left out: it waits for the deal as well.
std::vector<int64_t> DiscardPauses(const std::vector<Stamped>& hand) {
  std::vector<int64_t> pauses;
  bool dealt = false;
  bool firstDiscard = true;
  for (size_t k = 1; k < hand.size(); ++k) {
    const Stamped& s = hand[k];
    if (s.code == NTF_NEW_HAND) dealt = true;
    if (!dealt || s.code != NTF_TILE_DISCARDED) continue;
    const bool first = firstDiscard;
    firstDiscard = false;
    if (first || DecidingChair(s) == OWN_CHAIR) continue;
    pauses.push_back(s.at - hand[k - 1].at);
  }
  return pauses;
}

TEST(BotPace, ComputerPlayersPauseWithinTheirPaceBeforeEveryDiscardAndClaim) {
  const std::vector<Stamped> hand = PlayOneHand(5, 1000, 3000);
  const std::vector<int64_t> pauses = DiscardPauses(hand);
  ASSERT_GE(pauses.size(), 10u);
  std::set<int64_t> distinct;
  for (int64_t p : pauses) {
    EXPECT_GE(p, 1000);
    EXPECT_LE(p, 3000 + STEP_MS);
    distinct.insert(p);
  }
  EXPECT_GE(distinct.size(), pauses.size() / 2) << "the pauses are drawn, not one fixed time";

  // A claim (or a win) comes at least the pace's least pause after the discard it answers; a draw
  // needs no thought and comes sooner.
  int64_t lastDiscard = -1;
  int claims = 0;
  for (size_t k = 0; k < hand.size(); ++k) {
    const Stamped& s = hand[k];
    if (s.code == NTF_TILE_DISCARDED) lastDiscard = s.at;
    const bool claim = s.code == NTF_PENG_ANNOUNCED || s.code == NTF_CHI_ANNOUNCED ||
                       (s.code == NTF_GANG_ANNOUNCED && GangAnnouncedNote::Read(s.data)->kind == GANG_NOTE_EXPOSED);
    if (claim && DecidingChair(s) != OWN_CHAIR) {
      ++claims;
      EXPECT_GE(s.at - lastDiscard, 1000) << "claim notification " << s.code;
    }
    if (s.code == NTF_TILE_DRAWN && lastDiscard >= 0 && k > 0 && hand[k - 1].code == NTF_TILE_DISCARDED &&
        DrawRecord::Read(s.data)->chair != OWN_CHAIR) {
      EXPECT_LT(s.at - lastDiscard, 1000) << "a computer player's draw";
    }
  }
  EXPECT_GT(claims, 0) << "the seed's hand should hold a computer player's claim";

  // The banker (a computer player) lets his first tile go after the clients' dice and deal, and
  // after his pause.
  int64_t dealtAt = -1;
  for (const Stamped& s : hand) {
    if (s.code == NTF_NEW_HAND) dealtAt = s.at;
    if (s.code == NTF_TILE_DISCARDED) {
      ASSERT_GE(dealtAt, 0);
      EXPECT_EQ(0, DecidingChair(s));
      EXPECT_GE(s.at - dealtAt, 3200 + 2000 + 800 + 1000) << "one throw of the dice, the deal, and the pause";
      break;
    }
  }
}

TEST(BotPace, ThePaceFollowsTheSeedAndAFixedPaceHasNoSpread) {
  const std::vector<int64_t> once = DiscardPauses(PlayOneHand(5, 1000, 3000));
  EXPECT_EQ(once, DiscardPauses(PlayOneHand(5, 1000, 3000))) << "the same seed, the same pauses";
  EXPECT_NE(once, DiscardPauses(PlayOneHand(6, 1000, 3000)));
  for (int64_t p : DiscardPauses(PlayOneHand(5, 0, 0))) EXPECT_LE(p, STEP_MS) << "0:0 plays at once";
  for (int64_t p : DiscardPauses(PlayOneHand(5, 700, 700))) EXPECT_EQ(700, p);
}

// A player who asks for leave at a table of computer players hears each of them answer after
// its pause; with all three agreeing he is no longer kept by the running hand: the game-running
// query lets his window close, and his leave with checks is accepted.
TEST(BotPace, ComputerPlayersAnswerALeaveRequestAfterTheirPause) {
  PacedTable table(5, 1000, 3000);
  ASSERT_TRUE(table.StepUntil([&] { return table.Count(NTF_NEW_HAND) > 0; }));
  EXPECT_EQ(RESULT_GAME_RUNNING, table.Ask(REQ_GAME_RUNNING, Common(PacedTable::SEAT)).result);
  Bytes ask = Common(PacedTable::SEAT, 80);
  PutText(&ask, 16, "bye");
  const int64_t askedAt = table.Now();
  ASSERT_EQ(RESULT_SUCCESS, table.Ask(REQ_ASK_LEAVE, ask).result);
  ASSERT_TRUE(table.StepUntil([&] { return table.Count(NTF_ANSWER_LEAVE) == 3; }));
  std::set<int> answered;
  for (const Stamped& s : table.Received()) {
    if (s.code != NTF_ANSWER_LEAVE) continue;
    const auto answer = LeaveAnswerNote::Read(s.data);
    ASSERT_TRUE(answer);
    answered.insert(answer->id.chair);
    EXPECT_EQ(MahjongTableGame::ComputerPlayer(answer->id.chair).userId, answer->id.userId);
    EXPECT_EQ(101, answer->askerUserId);
    EXPECT_EQ(1, answer->agree) << "nobody is one tile from winning right after the deal";
    EXPECT_GE(s.at - askedAt, 1000);
    EXPECT_LE(s.at - askedAt, 3000 + STEP_MS);
  }
  EXPECT_EQ((std::set<int>{0, 2, 3}), answered);
  EXPECT_EQ(RESULT_SUCCESS, table.Ask(REQ_GAME_RUNNING, Common(PacedTable::SEAT)).result);
  EXPECT_EQ(RESULT_SUCCESS, table.Ask(REQ_LEAVE_CHECKED, Leave(PacedTable::SEAT)).result);
}

}  // namespace
