// The server's framework core without sockets: every request goes straight to Handle, the
// notifications land in a recording outbox, and the clock is the test's.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>

#include "testbed/server/AccountStore.h"
#include "testbed/server/ProtectionAnswer.h"
#include "testbed/server/ProtocolCodes.h"
#include "testbed/server/ServerCore.h"
#include "tests/support/TempDir.h"
#include "tests/testbed/RequestBodies.h"

namespace {

using namespace testbed;
using namespace requestbodies;

struct Sent {
  int session;
  DWORD code;
  Bytes data;
};

class RecordingOutbox : public Outbox {
 public:
  void Send(int session, DWORD code, const Bytes& data) override { sent.push_back({session, code, data}); }
  void Close(int session) override { closed.push_back(session); }
  // Every connection answers, except those of `silent`.
  bool Answers(int session, DWORD code, const Bytes& data, int) override {
    asked.push_back({session, code, data});
    return silent.count(session) == 0;
  }
  void Answer(const Request& request, Reply* reply) override {
    answered.push_back({request.session, request.code, reply->data});
    reply->written = true;
  }
  std::vector<Sent> Of(DWORD code) const {
    std::vector<Sent> out;
    for (const Sent& s : sent) {
      if (s.code == code) out.push_back(s);
    }
    return out;
  }
  std::vector<Sent> sent;
  std::vector<int> closed;
  std::vector<Sent> answered;
  std::vector<Sent> asked;
  std::set<int> silent;
};

const int64_t DAY = 24LL * 3600 * 1000;
// 2026-12-10 12:00 UTC.
const int64_t NOON = 1797163200000LL;

class CoreTest : public ::testing::Test {
 public:
  void SetUp() override { Make(ServerConfig{}); }

  void Make(ServerConfig config) {
    config.clock = [this] { return m_now; };
    config.seed = 7;
    m_outbox = RecordingOutbox{};
    m_core = std::make_unique<ServerCore>(std::move(config), &m_outbox);
    ASSERT_TRUE(m_core->OpenAccounts(":memory:", nullptr));
  }

  Reply Ask(int session, DWORD code, const Bytes& body, bool replyWanted = true) {
    Request r;
    r.session = session;
    r.code = code;
    r.requestSerial = ++m_serial;
    r.replyWanted = replyWanted;
    r.data = body;
    return m_core->Handle(r);
  }

  // Session n holds user 100 + n.
  static Seat SeatOf(int session, int chair, int table = 0) { return Seat{100 + session, 1, table, chair}; }
  void EnterAt(int session, int chair, int table = 0, bool lookOn = false) {
    Reply r = Ask(session, REQ_ENTER, Enter(SeatOf(session, chair, table), lookOn));
    ASSERT_EQ(RESULT_ENTERED_WITH_PLAYERS, r.result) << "session " << session;
  }
  Account AccountOf(int32_t user) {
    Account a;
    EXPECT_TRUE(m_core->FindAccount(user, &a));
    return a;
  }

  int64_t m_now = NOON;
  DWORD m_serial = 0;
  RecordingOutbox m_outbox;
  std::unique_ptr<ServerCore> m_core;
};

struct BodyCase {
  const char* name;
  DWORD code;
  std::function<Bytes(const Seat&)> body;
};

const BodyCase BODY_CASES[] = {
    {"leave", REQ_LEAVE, [](const Seat& s) { return Leave(s); }},
    {"leave with checks", REQ_LEAVE_CHECKED, [](const Seat& s) { return Leave(s); }},
    {"ready", REQ_READY, [](const Seat& s) { return Common(s); }},
    {"ready checked", REQ_READY_CHECKED, [](const Seat& s) { return Common(s); }},
    {"ready random", REQ_READY_RANDOM, [](const Seat& s) { return Common(s); }},
    {"chat", REQ_CHAT, [](const Seat& s) { return Chat(s, "hello"); }},
    {"quiet chat", REQ_CHAT_QUIET, [](const Seat& s) { return Chat(s, "hello"); }},
    {"call", REQ_CALL, [](const Seat& s) { return Call(s, 102, 1); }},
    {"change table", REQ_CHANGE_TABLE, [](const Seat& s) { return Common(s); }},
    {"keep-alive", REQ_RESPONSE_TIMES, [](const Seat& s) { return ResponseTimes(s, 10, 20); }},
    {"game running", REQ_GAME_RUNNING, [](const Seat& s) { return Common(s); }},
    {"reward", REQ_REWARD, [](const Seat& s) { return Reward(s, 10); }},
    {"allowance config", REQ_ALLOWANCE_CONFIG, [](const Seat& s) { return AllowanceQuery(s, 1); }},
    {"allowance", REQ_ALLOWANCE, [](const Seat& s) { return Allowance(s, 0); }},
    {"allowance 2", REQ_ALLOWANCE2, [](const Seat& s) { return Allowance(s, 0, true); }},
    {"open safe", REQ_OPEN_SAFE, [](const Seat& s) { return SafeQuery(s); }},
    {"deposit", REQ_DEPOSIT, [](const Seat& s) { return Deposit(s, 100); }},
    {"withdraw", REQ_WITHDRAW, [](const Seat& s) { return Withdraw(s, 100); }},
    {"protection query", REQ_PROTECT_QUERY, [](const Seat& s) { return SafeQuery(s); }},
};

TEST_F(CoreTest, AShortOrForeignBodyIsRefusedAndChangesNothing) {
  for (const BodyCase& c : BODY_CASES) {
    SCOPED_TRACE(c.name);
    Make(ServerConfig{});
    EnterAt(1, 0);
    EnterAt(2, 1);
    ASSERT_TRUE(m_core->SetSilver(101, 5000, 5000));
    ASSERT_TRUE(m_core->AwardReward(101, 50));
    m_outbox.sent.clear();
    size_t logged = m_core->LogLines().size();

    Bytes body = c.body(SeatOf(1, 0));
    Bytes shorter(body.begin(), body.end() - 1);
    EXPECT_EQ(RESULT_INVALID_PARAMETER, Ask(1, c.code, shorter).result);
    Seat foreign = SeatOf(1, 0);
    foreign.user = 555;
    EXPECT_EQ(RESULT_AUTH_FAILED, Ask(1, c.code, c.body(foreign)).result);

    EXPECT_TRUE(m_outbox.sent.empty());
    EXPECT_EQ((std::array<int32_t, 4>{101, 102, 0, 0}), m_core->TableUsers(1, 0));
    Account a = AccountOf(101);
    EXPECT_EQ(5000, a.silver);
    EXPECT_EQ(5000, a.bank);
    EXPECT_EQ(50, a.reward);
    EXPECT_GE(m_core->LogLines().size(), logged + 2);
  }
}

TEST_F(CoreTest, OnlyTheVersionCheckAndEnteringComeBeforeEntering) {
  Reply version = Ask(1, REQ_VERSION, {});
  EXPECT_EQ(RESULT_SUCCESS, version.result);
  EXPECT_EQ(2, Get(version.data, 0));
  EXPECT_EQ(RESULT_AUTH_FAILED, Ask(1, REQ_OPEN_SAFE, SafeQuery(SeatOf(1, 0))).result);
  EXPECT_EQ(RESULT_INVALID_PARAMETER, Ask(1, REQ_ENTER, Bytes(107, 0)).result);
  // A body between the record and a whole player is malformed too.
  EXPECT_EQ(RESULT_INVALID_PARAMETER, Ask(1, REQ_ENTER, Bytes(200, 0)).result);
  EXPECT_EQ(RESULT_AUTH_FAILED, Ask(1, REQ_ENTER, Enter(Seat{0, 1, 0, 0})).result);
  EXPECT_EQ(RESULT_ENTER_FAILED, Ask(1, REQ_ENTER, Enter(Seat{101, 1, 0, 4})).result);
  EXPECT_EQ(RESULT_ENTER_FAILED, Ask(1, REQ_ENTER, Enter(Seat{101, 1, -1, 0})).result);
  EXPECT_EQ(RESULT_ENTER_FAILED, Ask(1, REQ_ENTER, Enter(Seat{101, 1, 64, 0})).result);
  EXPECT_EQ(RESULT_UNSUPPORTED, (EnterAt(1, 0), Ask(1, 209999, Bytes(32, 0)).result));
}

TEST_F(CoreTest, SeatsOnlookersAndTheirNotices) {
  EnterAt(1, 0);
  EXPECT_EQ(RESULT_ENTER_FAILED, Ask(2, REQ_ENTER, Enter(SeatOf(2, 0))).result);  // the chair is taken
  EXPECT_EQ(RESULT_NOT_READY_TO_WATCH, Ask(2, REQ_ENTER, Enter(SeatOf(2, 3), true)).result);
  EnterAt(2, 2);
  ASSERT_EQ(1u, m_outbox.Of(NTF_PLAYER_SEATED).size());
  EXPECT_EQ(1, m_outbox.Of(NTF_PLAYER_SEATED)[0].session);
  EXPECT_EQ(102, Get(m_outbox.Of(NTF_PLAYER_SEATED)[0].data, 0));
  EXPECT_EQ(2, Get(m_outbox.Of(NTF_PLAYER_SEATED)[0].data, 16));

  EnterAt(3, 2, 0, true);  // watches chair 2; seated players hear nothing of it
  EXPECT_EQ(1u, m_outbox.Of(NTF_PLAYER_SEATED).size());
  EXPECT_EQ(std::vector<int32_t>{103}, m_core->TableOnlookers(1, 0));
  EXPECT_EQ(RESULT_FAILED, Ask(3, REQ_READY_CHECKED, Common(SeatOf(3, 2))).result);

  // The onlooker leaves: everyone left at the table is told with 211020.
  EXPECT_EQ(RESULT_SUCCESS, Ask(3, REQ_LEAVE, Leave(SeatOf(3, 2)), false).result);
  auto gone = m_outbox.Of(NTF_ONLOOKER_LEFT);
  ASSERT_EQ(2u, gone.size());
  EXPECT_EQ(103, Get(gone[0].data, 0));

  // A seated player's connection ends: 211010 with user, chair and table.
  m_core->OnSessionClosed(2);
  auto left = m_outbox.Of(NTF_PLAYER_LEFT);
  ASSERT_EQ(1u, left.size());
  EXPECT_EQ(1, left[0].session);
  EXPECT_EQ((std::vector<int32_t>{102, 2, 0}),
            (std::vector<int32_t>{Get(left[0].data, 0), Get(left[0].data, 4), Get(left[0].data, 28)}));
  EXPECT_EQ((std::array<int32_t, 4>{101, 0, 0, 0}), m_core->TableUsers(1, 0));
}

// A client sends its player record only in rooms with option bit 6; without it the table learns
// the player's name from what the hall wrote into the shared accounts, and a player whom neither
// named (his hall on another machine) is named by his number.
TEST_F(CoreTest, AnEnteringPlayersNameComesFromHisRecordElseFromTheHall) {
  struct Case {
    const char* recordName;
    const char* hallName;
    const char* shown;
  };
  const Case cases[] = {
      {"", "hall-name", "hall-name"},
      {"own-name", "hall-name", "own-name"},
      {"own-name", "", "own-name"},
      {"", "", "玩家102"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.recordName) + "/" + c.hallName);
    testsupport::TempDir dir;
    const std::string db = dir.File("accounts.db");
    {
      AccountStore hall;
      ASSERT_TRUE(hall.Open(db, nullptr));
      if (*c.hallName != '\0') {
        ASSERT_TRUE(hall.SetHallName(102, c.hallName));
      }
    }
    ServerConfig config;
    config.clock = [this] { return m_now; };
    m_outbox = RecordingOutbox{};
    m_core = std::make_unique<ServerCore>(std::move(config), &m_outbox);
    ASSERT_TRUE(m_core->OpenAccounts(db, nullptr));
    EnterAt(1, 0);
    ASSERT_EQ(RESULT_ENTERED_WITH_PLAYERS, Ask(2, REQ_ENTER, Enter(SeatOf(2, 1), false, c.recordName)).result);
    // The player already seated hears of him with his name; so does a player who comes later.
    ASSERT_EQ(1u, m_outbox.Of(NTF_PLAYER_SEATED).size());
    const Bytes seated = m_outbox.Of(NTF_PLAYER_SEATED)[0].data;
    ASSERT_GE(seated.size(), 68u);
    EXPECT_EQ(c.shown, std::string(reinterpret_cast<const char*>(seated.data() + 36)));
    Reply later = Ask(3, REQ_ENTER, Enter(SeatOf(3, 2)));
    ASSERT_EQ(RESULT_ENTERED_WITH_PLAYERS, later.result);
    // Count at 8, then 136-byte records by chair from 60.
    ASSERT_GE(later.data.size(), 60u + 2 * 136u);
    EXPECT_EQ(c.shown, std::string(reinterpret_cast<const char*>(later.data.data() + 60 + 136 + 36)));
    EXPECT_EQ(c.shown, AccountOf(102).name);
  }
}

TEST_F(CoreTest, TheOnlookerPlacesOfATableAreLimited) {
  ServerConfig config;
  config.rules.maxOnlookers = 1;
  Make(config);
  EnterAt(1, 0);
  EnterAt(2, 0, 0, true);
  EXPECT_EQ(RESULT_NO_WATCH_PLACE, Ask(3, REQ_ENTER, Enter(SeatOf(3, 0), true)).result);
}

// The old connection looks open but no longer answers (its machine went away without closing
// it): the new one takes over the chair, and the table sees no change.
TEST_F(CoreTest, ANewConnectionOfTheSameUserTakesOverHisChairQuietlyWhenTheOldOneNoLongerAnswers) {
  EnterAt(1, 0);
  EnterAt(2, 1);
  m_outbox.sent.clear();
  m_outbox.silent.insert(1);
  Reply again = Ask(3, REQ_ENTER, Enter(Seat{101, 1, 0, 0}));
  EXPECT_EQ(RESULT_ENTERED_WITH_PLAYERS, again.result);
  EXPECT_EQ(std::vector<int>{1}, m_outbox.closed);
  EXPECT_TRUE(m_outbox.sent.empty());
  // The old connection's end, reported later, leaves the chair with the new one.
  m_core->OnSessionClosed(1);
  EXPECT_TRUE(m_outbox.sent.empty());
  EXPECT_EQ((std::array<int32_t, 4>{101, 102, 0, 0}), m_core->TableUsers(1, 0));
  SessionView view;
  ASSERT_TRUE(m_core->Session(3, &view));
  EXPECT_TRUE(view.entered);
}

TEST_F(CoreTest, ReadyChecksTheRoomsSilverLimits) {
  ServerConfig config;
  config.rules.minSilver = 1000;
  config.rules.maxSilver = 8000;
  Make(config);
  EnterAt(1, 0);
  struct Case {
    int64_t silver;
    DWORD result;
    int32_t limit;
  } cases[] = {{500, RESULT_SILVER_TOO_LOW, 1000}, {9000, RESULT_SILVER_TOO_HIGH, 8000}, {1000, RESULT_SUCCESS, 0}};
  for (const Case& c : cases) {
    ASSERT_TRUE(m_core->SetSilver(101, c.silver, 0));
    Reply r = Ask(1, REQ_READY_CHECKED, Common(SeatOf(1, 0)));
    EXPECT_EQ(c.result, r.result) << c.silver;
    if (c.limit) {
      EXPECT_EQ(c.silver, Get(r.data, 8));
      EXPECT_EQ(c.limit, Get(r.data, 12));
    }
  }
}

TEST_F(CoreTest, SafeTransfersAreRefusedForTheirReasonsAndKeepTheSilver) {
  struct Case {
    const char* name;
    std::function<void(ServerConfig&)> configure;
    std::function<void(CoreTest&)> before;
    DWORD code;
    int32_t amount;
    DWORD result;
    int32_t replyInt;  // the reply's first int, or 0 when none is looked at
  } cases[] = {
      {"deposit more than in hand", nullptr, nullptr, REQ_DEPOSIT, 5001, RESULT_NOT_ENOUGH_SILVER, 0},
      {"withdraw more than in the box", nullptr, nullptr, REQ_WITHDRAW, 3001, RESULT_NOT_ENOUGH_SILVER, 0},
      {"no bank in this room", [](ServerConfig& c) { c.rules.bankAllowed = false; }, nullptr, REQ_DEPOSIT, 10,
       RESULT_BANK_FORBIDDEN, 0},
      {"deposit below the room's minimum", [](ServerConfig& c) { c.rules.minSilver = 4500; }, nullptr, REQ_DEPOSIT,
       600, RESULT_BELOW_ROOM_MINIMUM, 4500},
      {"withdraw above the room's maximum", [](ServerConfig& c) { c.rules.maxSilver = 6000; }, nullptr, REQ_WITHDRAW,
       1001, RESULT_ABOVE_ROOM_MAXIMUM, 6000},
      {"while ready", nullptr,
       [](CoreTest& t) { EXPECT_EQ(RESULT_SUCCESS, t.Ask(1, REQ_READY_CHECKED, Common(SeatOf(1, 0))).result); },
       REQ_DEPOSIT, 10, RESULT_TRANSFER_WHILE_READY, 0},
      {"zero amount", nullptr, nullptr, REQ_DEPOSIT, 0, RESULT_INVALID_PARAMETER, 0},
      {"negative amount", nullptr, nullptr, REQ_WITHDRAW, -5, RESULT_INVALID_PARAMETER, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServerConfig config;
    if (c.configure) c.configure(config);
    Make(config);
    EnterAt(1, 0);
    ASSERT_TRUE(m_core->SetSilver(101, 5000, 3000));
    if (c.before) c.before(*this);
    Bytes body = c.code == REQ_DEPOSIT ? Deposit(SeatOf(1, 0), c.amount) : Withdraw(SeatOf(1, 0), c.amount);
    Reply r = Ask(1, c.code, body);
    EXPECT_EQ(c.result, r.result);
    if (c.replyInt) { EXPECT_EQ(c.replyInt, Get(r.data, 0)); }
    Account a = AccountOf(101);
    EXPECT_EQ(5000, a.silver);
    EXPECT_EQ(3000, a.bank);
    EXPECT_TRUE(m_outbox.Of(NTF_BASE_SILVER).empty());
  }
}

TEST_F(CoreTest, ADepositMovesSilverAndTellsTheTable) {
  EnterAt(1, 0);
  EnterAt(2, 1);
  ASSERT_TRUE(m_core->SetSilver(101, 5000, 0));
  ASSERT_EQ(RESULT_SUCCESS, Ask(1, REQ_DEPOSIT, Deposit(SeatOf(1, 0), 1200)).result);
  Account a = AccountOf(101);
  EXPECT_EQ(3800, a.silver);
  EXPECT_EQ(1200, a.bank);
  auto notices = m_outbox.Of(NTF_BASE_SILVER);
  ASSERT_EQ(2u, notices.size());
  EXPECT_EQ((std::vector<int32_t>{101, 0, BASE_SILVER_SAVED, 1200, 3800}),
            (std::vector<int32_t>{Get(notices[0].data, 0), Get(notices[0].data, 4), Get(notices[0].data, 8),
                                  Get(notices[0].data, 12), Get(notices[0].data, 16)}));
  Reply open = Ask(1, REQ_OPEN_SAFE, SafeQuery(SeatOf(1, 0)));
  EXPECT_EQ(3800, Get(open.data, 0));
  EXPECT_EQ(1200, Get(open.data, 4));
}

TEST_F(CoreTest, WrongProtectionAnswersLockWithdrawalsUntilTheLockEnds) {
  EnterAt(1, 0);
  ASSERT_TRUE(m_core->SetSilver(101, 0, 9000));
  ASSERT_TRUE(m_core->SetProtectPassword(101, "246813579"));
  EXPECT_FALSE(m_core->SetProtectPassword(101, "12ab"));
  auto challenge = [&] {
    Reply r = Ask(1, REQ_PROTECT_QUERY, SafeQuery(SeatOf(1, 0)));
    EXPECT_EQ(RESULT_SUCCESS, r.result);
    EXPECT_EQ(101, Get(r.data, 0));
    int32_t value = Get(r.data, 4);
    EXPECT_TRUE(value >= 0 && value < 100000000);
    return value;
  };
  // Without asking first there is no challenge to answer.
  EXPECT_EQ(RESULT_INVALID_PARAMETER, Ask(1, REQ_WITHDRAW, Withdraw(SeatOf(1, 0), 100, 0)).result);
  int32_t c = challenge();
  int32_t right = ProtectionAnswer("246813579", c);
  EXPECT_EQ(RESULT_SUCCESS, Ask(1, REQ_WITHDRAW, Withdraw(SeatOf(1, 0), 100, right)).result);
  // The answer was for that challenge only.
  EXPECT_EQ(RESULT_INVALID_PARAMETER, Ask(1, REQ_WITHDRAW, Withdraw(SeatOf(1, 0), 100, right)).result);
  for (int i = 0; i < 2; ++i) {
    challenge();
    EXPECT_EQ(RESULT_INVALID_PARAMETER, Ask(1, REQ_WITHDRAW, Withdraw(SeatOf(1, 0), 100, 1)).result);
  }
  // That was the third wrong answer in a row: withdrawals stop, even with the right answer.
  c = challenge();
  EXPECT_EQ(RESULT_ANSWERS_LOCKED,
            Ask(1, REQ_WITHDRAW, Withdraw(SeatOf(1, 0), 100, ProtectionAnswer("246813579", c))).result);
  m_now += 10 * 60 * 1000;
  c = challenge();
  EXPECT_EQ(RESULT_SUCCESS,
            Ask(1, REQ_WITHDRAW, Withdraw(SeatOf(1, 0), 100, ProtectionAnswer("246813579", c))).result);
  EXPECT_EQ(8800, AccountOf(101).bank);
  EXPECT_EQ(200, AccountOf(101).silver);
}

TEST_F(CoreTest, WithoutAPasswordTheQuerySaysSoAndTheAnswerIsNotLookedAt) {
  EnterAt(1, 0);
  ASSERT_TRUE(m_core->SetSilver(101, 0, 500));
  EXPECT_EQ(RESULT_NO_PROTECTION, Ask(1, REQ_PROTECT_QUERY, SafeQuery(SeatOf(1, 0))).result);
  EXPECT_EQ(RESULT_SUCCESS, Ask(1, REQ_WITHDRAW, Withdraw(SeatOf(1, 0), 500, 0)).result);
  EXPECT_EQ(500, AccountOf(101).silver);
}

TEST_F(CoreTest, DailyAndMonthlyWithdrawalLimits) {
  ServerConfig config;
  config.dailyWithdrawLimit = 1000;
  config.monthlyWithdrawLimit = 2500;
  Make(config);
  EnterAt(1, 0);
  ASSERT_TRUE(m_core->SetSilver(101, 0, 100000));
  EXPECT_EQ(RESULT_SUCCESS, Ask(1, REQ_WITHDRAW, Withdraw(SeatOf(1, 0), 600)).result);
  Reply daily = Ask(1, REQ_WITHDRAW, Withdraw(SeatOf(1, 0), 600));
  EXPECT_EQ(RESULT_DAILY_LIMIT, daily.result);
  EXPECT_EQ(600, Get(daily.data, 0));
  EXPECT_EQ(1000, Get(daily.data, 4));
  m_now += DAY;
  EXPECT_EQ(RESULT_SUCCESS, Ask(1, REQ_WITHDRAW, Withdraw(SeatOf(1, 0), 1000)).result);
  m_now += DAY;
  Reply monthly = Ask(1, REQ_WITHDRAW, Withdraw(SeatOf(1, 0), 1000));
  EXPECT_EQ(RESULT_MONTHLY_LIMIT, monthly.result);
  ASSERT_EQ(16u, monthly.data.size());
  EXPECT_EQ(1600, Get(monthly.data, 0));
  EXPECT_EQ(2500, Get(monthly.data, 8));
  EXPECT_EQ(1600, AccountOf(101).silver);
}

TEST_F(CoreTest, RewardsAndAllowances) {
  ServerConfig config;
  config.allowanceAmount = 2000;
  config.allowanceThreshold = 1000;
  config.allowancePerDay = 1;
  Make(config);
  EnterAt(1, 0);
  ASSERT_TRUE(m_core->SetSilver(101, 300, 0));
  EXPECT_EQ(RESULT_REQUEST_FAILED, Ask(1, REQ_REWARD, Reward(SeatOf(1, 0), 100)).result);  // nothing awarded
  ASSERT_TRUE(m_core->AwardReward(101, 150));
  EXPECT_EQ(RESULT_SUCCESS, Ask(1, REQ_REWARD, Reward(SeatOf(1, 0), 100)).result);
  EXPECT_EQ(RESULT_REQUEST_FAILED, Ask(1, REQ_REWARD, Reward(SeatOf(1, 0), 100)).result);  // 50 left
  EXPECT_EQ(400, AccountOf(101).silver);
  EXPECT_EQ(50, AccountOf(101).reward);

  Reply before = Ask(1, REQ_ALLOWANCE_CONFIG, AllowanceQuery(SeatOf(1, 0), 9));
  ASSERT_EQ(124u, before.data.size());
  EXPECT_EQ((std::vector<int32_t>{2000, 1000, 1, 0, 9}),
            (std::vector<int32_t>{Get(before.data, 0), Get(before.data, 4), Get(before.data, 8),
                                  Get(before.data, 12), Get(before.data, 16)}));
  EXPECT_EQ(RESULT_INVALID_PARAMETER, Ask(1, REQ_ALLOWANCE, Allowance(SeatOf(1, 0), 2)).result);
  Reply granted = Ask(1, REQ_ALLOWANCE2, Allowance(SeatOf(1, 0), 1, true));
  EXPECT_EQ(RESULT_SUCCESS, granted.result);
  EXPECT_EQ(2000, Get(granted.data, 0));
  EXPECT_EQ(2000, AccountOf(101).bank);  // kind 1 goes into the box
  auto notices = m_outbox.Of(NTF_BASE_SILVER);
  ASSERT_EQ(2u, notices.size());
  EXPECT_EQ(BASE_SILVER_REWARD, Get(notices[0].data, 8));
  EXPECT_EQ(BASE_SILVER_ALLOWANCE, Get(notices[1].data, 8));
  EXPECT_EQ(1, Get(notices[1].data, 24));
  // Once a day: the second claim is refused with the server's own text.
  ASSERT_TRUE(m_core->SetSilver(101, 0, 0));
  Reply again = Ask(1, REQ_ALLOWANCE, Allowance(SeatOf(1, 0), 0));
  EXPECT_EQ(RESULT_SERVER_TEXT, again.result);
  ASSERT_FALSE(again.data.empty());
  EXPECT_EQ(0, again.data.back());
  m_now += DAY;
  EXPECT_EQ(RESULT_SUCCESS, Ask(1, REQ_ALLOWANCE, Allowance(SeatOf(1, 0), 0)).result);
  // Above the threshold there is no allowance.
  m_now += DAY;
  EXPECT_EQ(RESULT_SERVER_TEXT, Ask(1, REQ_ALLOWANCE, Allowance(SeatOf(1, 0), 0)).result);
  EXPECT_EQ(2000, AccountOf(101).silver);
}

TEST_F(CoreTest, ChangingTablesMovesThePlayerAndIsLimitedInTime) {
  EnterAt(1, 0);
  EnterAt(2, 1);
  EnterAt(3, 0, 5);
  m_outbox.sent.clear();
  EXPECT_EQ(RESULT_SUCCESS, Ask(1, REQ_CHANGE_TABLE, Common(SeatOf(1, 0))).result);
  // To the table that has a player and a free chair.
  EXPECT_EQ((std::array<int32_t, 4>{103, 101, 0, 0}), m_core->TableUsers(1, 5));
  EXPECT_EQ((std::array<int32_t, 4>{0, 102, 0, 0}), m_core->TableUsers(1, 0));
  auto moved = m_outbox.Of(NTF_MOVED_TO_TABLE);
  ASSERT_EQ(1u, moved.size());
  EXPECT_EQ(1, moved[0].session);
  EXPECT_EQ((std::vector<int32_t>{5, 1, 4, 103, 101}),
            (std::vector<int32_t>{Get(moved[0].data, 8), Get(moved[0].data, 12), Get(moved[0].data, 16),
                                  Get(moved[0].data, 68), Get(moved[0].data, 68 + 136)}));
  EXPECT_EQ(1u, m_outbox.Of(NTF_PLAYER_LEFT).size());
  EXPECT_EQ(1u, m_outbox.Of(NTF_PLAYER_SEATED).size());

  EXPECT_EQ(RESULT_CHANGE_TOO_OFTEN, Ask(1, REQ_CHANGE_TABLE, Common(Seat{101, 1, 5, 1})).result);
  m_now += 5000;
  EXPECT_EQ(RESULT_SUCCESS, Ask(1, REQ_CHANGE_TABLE, Common(Seat{101, 1, 5, 1})).result);
  EXPECT_EQ((std::array<int32_t, 4>{101, 102, 0, 0}), m_core->TableUsers(1, 0));
}

TEST_F(CoreTest, ChatGoesToTheTableAndACallToTheCalledOnly) {
  EnterAt(1, 0);
  EnterAt(2, 1);
  EnterAt(3, 1, 0, true);
  EnterAt(4, 0, 1);  // another table hears nothing
  m_outbox.sent.clear();
  Ask(1, REQ_CHAT, Chat(SeatOf(1, 0), "hello"), false);
  auto lines = m_outbox.Of(NTF_CHAT);
  ASSERT_EQ(2u, lines.size());
  EXPECT_EQ(2, lines[0].session);
  EXPECT_EQ(3, lines[1].session);
  EXPECT_EQ(101, Get(lines[0].data, 0));
  EXPECT_EQ("hello", GetText(lines[0].data, 48));
  m_outbox.sent.clear();
  // The quiet line comes back to its sender as well, who shows no echo of his own.
  Ask(1, REQ_CHAT_QUIET, Chat(SeatOf(1, 0), "again"), false);
  EXPECT_EQ(3u, m_outbox.Of(NTF_CHAT).size());
  EXPECT_EQ(RESULT_INVALID_PARAMETER, Ask(1, REQ_CHAT, Chat(SeatOf(1, 0), ""), false).result);

  m_outbox.sent.clear();
  Ask(1, REQ_CALL, Call(SeatOf(1, 0), 102, 1), false);
  auto calls = m_outbox.Of(NTF_PLAYER_CALLED);
  ASSERT_EQ(1u, calls.size());
  EXPECT_EQ(2, calls[0].session);
  EXPECT_EQ((std::vector<int32_t>{101, 102, 1}),
            (std::vector<int32_t>{Get(calls[0].data, 0), Get(calls[0].data, 16), Get(calls[0].data, 20)}));
  EXPECT_EQ(RESULT_OBJECT_MISSING, Ask(1, REQ_CALL, Call(SeatOf(1, 0), 104, 0), false).result);
}

TEST_F(CoreTest, KeepAliveNotesTheResponseTimes) {
  EnterAt(1, 0);
  Ask(1, REQ_RESPONSE_TIMES, ResponseTimes(SeatOf(1, 0), 300, 600), false);
  SessionView view;
  ASSERT_TRUE(m_core->Session(1, &view));
  EXPECT_EQ(300, view.lastAverageMs);
  EXPECT_EQ(600, view.lastMaximumMs);
  EXPECT_EQ(NOON, view.lastKeepAliveMs);
}

// A table's game that records what reaches it and answers one code of its own.
class FakeGame : public TableGame {
 public:
  std::vector<std::string>* events;
  bool playing = false;
  explicit FakeGame(std::vector<std::string>* e) : events(e) {}
  void OnSeated(TableChannel&, int chair) override { events->push_back("seated " + std::to_string(chair)); }
  void OnLeft(TableChannel&, int chair) override { events->push_back("left " + std::to_string(chair)); }
  void OnReady(TableChannel& t, int chair) override {
    events->push_back("ready " + std::to_string(chair));
    t.Schedule(1000, chair);
  }
  void OnTimer(TableChannel& t, int token) override {
    events->push_back("timer " + std::to_string(token));
    t.SendToChair(token, 229999, {1, 2});
  }
  bool OnRequest(TableChannel& t, int chair, bool onlooker, DWORD code, const Bytes& body, Reply* reply) override {
    if (code == 229001) return true;  // taken, and never answered
    if (code != 229000) return false;
    events->push_back("request " + std::to_string(chair));
    reply->result = 10;
    reply->data = {7};
    return true;
  }
  bool HandInProgress() const override { return playing; }
  Bytes TableInfo(int chair, bool onlooker, int32_t) const override { return {9, 9, static_cast<BYTE>(chair)}; }
};

// In a room that sends idle players away the entry is answered with the plain "entered" and the
// table's data alone, which is what starts the clients' count-down.
TEST_F(CoreTest, AKickRoomAnswersTheEntryWithTheTablesDataAlone) {
  std::vector<std::string> events;
  ServerConfig config;
  config.rules.kicksIdlePlayers = true;
  config.tableGames = [&](int32_t, int32_t) { return std::make_unique<FakeGame>(&events); };
  Make(config);
  const Reply entered = Ask(1, REQ_ENTER, Enter(SeatOf(1, 2)));
  EXPECT_EQ(RESULT_ENTERED, entered.result);
  EXPECT_EQ(Bytes({9, 9, 2}), entered.data);
}

TEST_F(CoreTest, TheTablesGameGetsItsEventsRequestsAndTimers) {
  std::vector<std::string> events;
  FakeGame* game = nullptr;
  ServerConfig config;
  config.rules.roomFlags = 0x44;
  config.tableGames = [&](int32_t, int32_t) {
    auto g = std::make_unique<FakeGame>(&events);
    game = g.get();
    return g;
  };
  Make(config);
  EnterAt(1, 0);
  Reply entered = Ask(2, REQ_ENTER, Enter(SeatOf(2, 1)));
  // The table data follows the four players.
  ASSERT_EQ(60u + 4 * 136 + 3, entered.data.size());
  EXPECT_EQ(1, entered.data.back());
  ASSERT_EQ(RESULT_SUCCESS, Ask(2, REQ_READY_CHECKED, Common(SeatOf(2, 1))).result);
  Reply own = Ask(1, 229000, {});
  EXPECT_EQ(Bytes{7}, own.data);
  // A request the game takes without answering it is refused, not reported as done.
  const size_t logged = m_core->LogLines().size();
  Reply unanswered = Ask(1, 229001, {});
  EXPECT_EQ(RESULT_FAILED, unanswered.result);
  EXPECT_TRUE(unanswered.data.empty());
  EXPECT_EQ(logged + 1, m_core->LogLines().size());
  EXPECT_TRUE(m_outbox.answered.empty());
  // The table data is written while the core still holds the table, ahead of anything later.
  const Reply data = Ask(1, REQ_GAME_DATA, Common(SeatOf(1, 0)));
  EXPECT_EQ(Bytes({9, 9, 0}), data.data);
  EXPECT_TRUE(data.written);
  ASSERT_EQ(1u, m_outbox.answered.size());
  EXPECT_EQ(1, m_outbox.answered[0].session);
  EXPECT_EQ(REQ_GAME_DATA, m_outbox.answered[0].code);

  m_now += 999;
  m_core->RunDueTimers();
  EXPECT_TRUE(m_outbox.Of(229999).empty());
  m_now += 1;
  m_core->RunDueTimers();
  ASSERT_EQ(1u, m_outbox.Of(229999).size());
  EXPECT_EQ(2, m_outbox.Of(229999)[0].session);

  game->playing = true;
  Reply running = Ask(1, REQ_GAME_RUNNING, Common(SeatOf(1, 0)));
  EXPECT_EQ(RESULT_GAME_RUNNING, running.result);
  EXPECT_EQ(0x44, Get(running.data, 0));
  EXPECT_EQ(RESULT_KEEP_PLAYING, Ask(1, REQ_LEAVE_CHECKED, Leave(SeatOf(1, 0))).result);
  EXPECT_EQ(RESULT_TRANSFER_WHILE_PLAYING, Ask(1, REQ_DEPOSIT, Deposit(SeatOf(1, 0), 10)).result);
  EXPECT_EQ(RESULT_FAILED, Ask(1, REQ_CHANGE_TABLE, Common(SeatOf(1, 0))).result);
  EXPECT_EQ((std::array<int32_t, 4>{101, 102, 0, 0}), m_core->TableUsers(1, 0));

  // The settlement moves silver and score in one step and tells the table.
  ASSERT_TRUE(m_core->SetSilver(101, 1000, 0));
  ASSERT_TRUE(m_core->SetSilver(102, 1000, 0));
  m_outbox.sent.clear();
  ASSERT_TRUE(m_core->Settle(1, 0, {300, -300, 0, 0}, {600, -3, 0, 0}));
  EXPECT_EQ(1300, AccountOf(101).silver);
  EXPECT_EQ(-3, AccountOf(102).score);
  auto standing = m_outbox.Of(NTF_PLAYERS_UPDATED);
  ASSERT_EQ(2u, standing.size());
  EXPECT_EQ(2, Get(standing[0].data, 0));
  EXPECT_EQ(700, Get(standing[0].data, 20 + 52 + 12));
  // 600 points reach the third level; below zero is still the first.
  EXPECT_EQ(2, Get(standing[0].data, 20 + 16));
  EXPECT_EQ("熟手", GetText(standing[0].data, 20 + 20));
  EXPECT_EQ(0, Get(standing[0].data, 20 + 52 + 16));
  EXPECT_EQ("新手", GetText(standing[0].data, 20 + 52 + 20));
  EXPECT_EQ(2, AccountOf(101).level);

  game->playing = false;
  EXPECT_EQ(RESULT_SUCCESS, Ask(1, REQ_LEAVE_CHECKED, Leave(SeatOf(1, 0))).result);
  EXPECT_EQ((std::vector<std::string>{"seated 0", "seated 1", "ready 1", "request 0", "timer 1", "left 0"}), events);
}

TEST_F(CoreTest, ClosingATableTellsEveryoneAndEmptiesIt) {
  EnterAt(1, 0);
  EnterAt(2, 0, 0, true);
  m_outbox.sent.clear();
  TableDeparture forced;
  forced.chair = 0;
  forced.forced = true;
  forced.scoreChange = -30;
  forced.silverChange = -500;
  EXPECT_TRUE(m_core->CloseTable(1, 0, forced));
  ASSERT_EQ(2u, m_outbox.Of(NTF_TABLE_CLOSED).size());
  // Who left, whether by force, and what he lost, where the clients read them.
  const Bytes closed = m_outbox.Of(NTF_TABLE_CLOSED)[0].data;
  ASSERT_EQ(28u, closed.size());
  EXPECT_EQ(0, Get(closed, 4));
  EXPECT_EQ(1, Get(closed, 8));
  EXPECT_EQ(-30, Get(closed, 20));
  EXPECT_EQ(-500, Get(closed, 24));
  EXPECT_EQ((std::array<int32_t, 4>{0, 0, 0, 0}), m_core->TableUsers(1, 0));
  EXPECT_EQ(RESULT_AUTH_FAILED, Ask(1, REQ_OPEN_SAFE, SafeQuery(SeatOf(1, 0))).result);
  EXPECT_FALSE(m_core->CloseTable(1, 0));
  EXPECT_EQ(0, m_core->NotifyTable(1, 0, NTF_SERVER_MESSAGE, WriteServerMessage("x")));
  EXPECT_EQ(1, m_core->NotifyUser(101, NTF_SERVER_MESSAGE, WriteServerMessage("x")));
}

}  // namespace

namespace {

// A game that fills free chairs with computer players, gives a computer's chair to a player who
// wants it between hands, and keeps an absent player's chair during a hand until a time-out.
class SeatingGame : public TableGame {
 public:
  std::vector<std::string>* events;
  bool playing = false;
  explicit SeatingGame(std::vector<std::string>* e) : events(e) {}
  void OnSeated(TableChannel& t, int chair) override {
    events->push_back("seated " + std::to_string(chair) + " by " + std::to_string(t.RequestUser()));
    for (int c = 0; c < 4; ++c) {
      WirePlayer bot;
      bot.userId = 900 + c;
      bot.name = "computer";
      if (!t.UserAt(c)) t.SeatComputer(c, bot);
    }
  }
  ComputerChair YieldComputerChair(TableChannel& t, int chair) override {
    return playing ? ComputerChair::KEPT : ComputerChair::GIVEN;
  }
  bool HoldChairOnDisconnect(TableChannel& t, int chair) override {
    if (!playing) return false;
    events->push_back("absent " + std::to_string(chair));
    t.Schedule(30000, chair);
    return true;
  }
  void OnReconnected(TableChannel& t, int chair) override { events->push_back("back " + std::to_string(chair)); }
  void OnTimer(TableChannel& t, int chair) override {
    if (t.IsAbsent(chair)) t.ReleaseChair(chair);
  }
  void OnWatching(TableChannel& t, int32_t user, int chair) override {
    events->push_back("watching " + std::to_string(user) + " " + std::to_string(chair));
    t.SendToUser(user, 229998, {4});
  }
  bool HandInProgress() const override { return playing; }
};

TEST_F(CoreTest, ComputerPlayersAndChairsKeptForAbsentPlayers) {
  std::vector<std::string> events;
  SeatingGame* game = nullptr;
  ServerConfig config;
  config.tableGames = [&](int32_t, int32_t) {
    auto g = std::make_unique<SeatingGame>(&events);
    game = g.get();
    return g;
  };
  Make(config);
  Reply first = Ask(1, REQ_ENTER, Enter(SeatOf(1, 0)));
  ASSERT_EQ(RESULT_ENTERED_WITH_PLAYERS, first.result);
  // The reply already shows the computers the game seated, and the player was told of each.
  EXPECT_EQ((std::vector<int32_t>{101, 901, 902, 903}),
            (std::vector<int32_t>{Get(first.data, 60), Get(first.data, 60 + 136), Get(first.data, 60 + 272),
                                  Get(first.data, 60 + 408)}));
  EXPECT_EQ(3u, m_outbox.Of(NTF_PLAYER_SEATED).size());

  // A player takes a computer's chair between hands: the computer leaves, the player comes.
  m_outbox.sent.clear();
  EnterAt(2, 2);
  EXPECT_EQ((std::array<int32_t, 4>{101, 901, 102, 903}), m_core->TableUsers(1, 0));
  ASSERT_EQ(2u, m_outbox.sent.size());
  EXPECT_EQ(NTF_PLAYER_LEFT, m_outbox.sent[0].code);
  EXPECT_EQ(902, Get(m_outbox.sent[0].data, 0));
  EXPECT_EQ(NTF_PLAYER_SEATED, m_outbox.sent[1].code);
  EnterAt(3, 1, 0, true);  // a computer can be watched
  ASSERT_EQ(1u, m_outbox.Of(229998).size());
  EXPECT_EQ(3, m_outbox.Of(229998)[0].session);

  // During a hand a computer keeps its chair, and a player who loses his connection keeps his.
  game->playing = true;
  EXPECT_EQ(RESULT_ENTER_FAILED, Ask(4, REQ_ENTER, Enter(Seat{104, 1, 0, 3})).result);
  m_outbox.sent.clear();
  m_core->OnSessionClosed(2);
  EXPECT_TRUE(m_outbox.sent.empty());
  EXPECT_EQ((std::array<int32_t, 4>{101, 901, 102, 903}), m_core->TableUsers(1, 0));
  EXPECT_EQ(RESULT_ENTER_FAILED, Ask(4, REQ_ENTER, Enter(Seat{104, 1, 0, 2})).result);
  // He comes back on a new connection to his chair, and nobody is told.
  ASSERT_EQ(RESULT_ENTERED_WITH_PLAYERS, Ask(5, REQ_ENTER, Enter(Seat{102, 1, 0, 2})).result);
  SessionView view;
  ASSERT_TRUE(m_core->Session(5, &view));
  EXPECT_EQ(102, view.userId);
  EXPECT_TRUE(m_outbox.sent.empty());

  // Gone again; the game lets the chair go at its time-out, and the table is told then.
  m_core->OnSessionClosed(5);
  m_now += 30000;
  m_core->RunDueTimers();
  auto left = m_outbox.Of(NTF_PLAYER_LEFT);
  ASSERT_EQ(2u, left.size());  // to the seated player and the onlooker
  EXPECT_EQ(102, Get(left[0].data, 0));
  EXPECT_EQ((std::array<int32_t, 4>{101, 901, 0, 903}), m_core->TableUsers(1, 0));

  // The computers' silver is kept in accounts like anyone's.
  ASSERT_TRUE(m_core->Settle(1, 0, {-200, 200, 0, 0}, {0, 0, 0, 0}));
  EXPECT_EQ(10200, AccountOf(901).silver);

  // Computers alone do not keep a table.
  game->playing = false;
  Ask(3, REQ_LEAVE, Leave(SeatOf(3, 1)), false);
  Ask(1, REQ_LEAVE, Leave(SeatOf(1, 0)), false);
  EXPECT_EQ((std::array<int32_t, 4>{0, 0, 0, 0}), m_core->TableUsers(1, 0));
  EXPECT_EQ((std::vector<std::string>{"seated 0 by 101", "seated 2 by 102", "watching 103 1", "absent 2", "back 2",
                                      "absent 2"}),
            events);
}

}  // namespace

namespace {

// A game whose computer players keep their chairs for a running hand: a player who sits down in
// one meanwhile waits there until the hand's end (a time-out a second later), when the hand is
// booked to the players who played it and the computer player hands the chair over.
class HandOverGame : public TableGame {
 public:
  bool playing = false;
  std::set<int32_t> waiting;
  void OnSeated(TableChannel& t, int chair) override {
    if (playing && t.IsComputer(chair)) {
      waiting.insert(t.RequestUser());
      // What the game sends to the chair's player during the hand is the computer player's.
      t.SendToChair(chair, 229996, {1});
      t.Schedule(1000, chair);
      return;
    }
    for (int c = 0; c < 4; ++c) {
      WirePlayer bot;
      bot.userId = 900 + c;
      bot.name = "computer";
      if (!t.UserAt(c)) t.SeatComputer(c, bot);
    }
  }
  ComputerChair YieldComputerChair(TableChannel&, int) override {
    return playing ? ComputerChair::AFTER_HAND : ComputerChair::GIVEN;
  }
  bool PlaysRunningHand(int, int32_t userId) const override { return waiting.count(userId) == 0; }
  bool HandInProgress() const override { return playing; }
  void OnLeft(TableChannel& t, int) override { waiting.erase(t.RequestUser()); }
  // The hand's end: -300 silver for chair 0's player, +300 for chair 2's, the computer player.
  void OnTimer(TableChannel& t, int chair) override {
    if (!playing) return;
    playing = false;
    std::array<int32_t, 4> users{};
    for (int c = 0; c < 4; ++c) users[c] = t.UserAt(c);
    t.Settle(users, {-300, 0, 300, 0}, {-3, 0, 3, 0});
    if (!waiting.empty()) t.HandOverChair(chair, users[chair]);
    waiting.clear();
  }
};

class HandOverTest : public CoreTest {
 protected:
  void SetUp() override {
    ServerConfig config;
    config.tableGames = [this](int32_t, int32_t) {
      auto g = std::make_unique<HandOverGame>();
      m_game = g.get();
      return g;
    };
    Make(config);
    EnterAt(1, 0);
    ASSERT_NE(nullptr, m_game);
    m_game->playing = true;
    m_outbox.sent.clear();
  }
  std::vector<int> SessionsOf(DWORD code) const {
    std::vector<int> sessions;
    for (const Sent& s : m_outbox.Of(code)) sessions.push_back(s.session);
    return sessions;
  }
  HandOverGame* m_game = nullptr;
};

TEST_F(HandOverTest, APlayerWhoSitsDownInAComputersChairMidHandWaitsUnannouncedAndIsNotCharged) {
  // The newcomer sits down in the computer player's chair: his own reply has him in it, the
  // table still has the computer player, and nobody is told of him.
  Reply entered = Ask(2, REQ_ENTER, Enter(SeatOf(2, 2)));
  ASSERT_EQ(RESULT_ENTERED_WITH_PLAYERS, entered.result);
  EXPECT_EQ(102, Get(entered.data, 60 + 2 * 136)) << "his own record in his chair";
  EXPECT_EQ(901, Get(entered.data, 60 + 136)) << "the others as the table has them";
  EXPECT_EQ((std::array<int32_t, 4>{101, 901, 902, 903}), m_core->TableUsers(1, 0));
  EXPECT_TRUE(m_outbox.Of(NTF_PLAYER_SEATED).empty());
  EXPECT_TRUE(m_outbox.Of(229996).empty()) << "the chair's notices are not his";
  EXPECT_EQ(2, m_core->PlayersAtTables());
  // He plays no part in the hand: he may go, and the first player may not.
  EXPECT_EQ(RESULT_SUCCESS, Ask(2, REQ_GAME_RUNNING, Common(SeatOf(2, 2))).result);
  EXPECT_EQ(RESULT_GAME_RUNNING, Ask(1, REQ_GAME_RUNNING, Common(SeatOf(1, 0))).result);
  // Nobody else can wait in the same chair.
  EXPECT_EQ(RESULT_ENTER_FAILED, Ask(3, REQ_ENTER, Enter(SeatOf(3, 2))).result);

  // The hand ends: the computer player is charged, not the newcomer; the first player learns
  // that the computer player left and the newcomer sits in his chair; the newcomer, who knew
  // himself there, hears of neither.
  m_now += 1000;
  m_core->RunDueTimers();
  EXPECT_EQ(10000 + 300, AccountOf(902).silver);
  EXPECT_EQ(10000, AccountOf(102).silver);
  EXPECT_EQ(10000 - 300, AccountOf(101).silver);
  EXPECT_EQ((std::array<int32_t, 4>{101, 901, 102, 903}), m_core->TableUsers(1, 0));
  ASSERT_EQ((std::vector<int>{1}), SessionsOf(NTF_PLAYER_LEFT));
  EXPECT_EQ(902, Get(m_outbox.Of(NTF_PLAYER_LEFT)[0].data, 0));
  ASSERT_EQ((std::vector<int>{1}), SessionsOf(NTF_PLAYER_SEATED));
  EXPECT_EQ(102, Get(m_outbox.Of(NTF_PLAYER_SEATED)[0].data, 0));
  EXPECT_EQ(2, Get(m_outbox.Of(NTF_PLAYER_SEATED)[0].data, 16));
}

TEST_F(HandOverTest, ANewcomerWhoLeavesBeforeTheHandsEndWasNeverThere) {
  ASSERT_EQ(RESULT_ENTERED_WITH_PLAYERS, Ask(2, REQ_ENTER, Enter(SeatOf(2, 2))).result);
  m_core->OnSessionClosed(2);
  EXPECT_TRUE(m_outbox.sent.empty()) << "nobody is told of a player he never saw";
  EXPECT_EQ((std::array<int32_t, 4>{101, 901, 902, 903}), m_core->TableUsers(1, 0));
  EXPECT_EQ(1, m_core->PlayersAtTables());
  m_now += 1000;
  m_core->RunDueTimers();
  EXPECT_EQ((std::array<int32_t, 4>{101, 901, 902, 903}), m_core->TableUsers(1, 0));
  EXPECT_TRUE(m_outbox.Of(NTF_PLAYER_LEFT).empty());
  EXPECT_EQ(10000 + 300, AccountOf(902).silver);
}

}  // namespace

namespace {

// What the player of a name that enters a second time meets. The chat line that asks his other
// connection whether it still answers, and the texts of the refusals (GBK).
const Bytes ASKED = WriteSystemText("有人用您的名字从别处进入游戏，已被拒绝。");
std::string Refusal(const std::string& text) { return text + '\0'; }
const std::string BACK_TO_YOUR_CHAIR = "您在这一桌的牌局还没有结束，请回到原来的座位继续。";

// A second entry of a user whose connection at a table still answers: that connection keeps his
// place untouched, whatever the entry asks for, and the entry is refused with a text that says
// where he is. Only the user's own connection at a table is asked.
TEST_F(CoreTest, ASecondEntryOfAUserWhoseConnectionAnswersIsRefusedWithWhereHeIs) {
  struct Case {
    const char* name;
    bool firstLooksOn;  // the first connection watches chair 1 instead of sitting in chair 0
    Seat second;
    bool secondLooksOn;
    const char* text;
  };
  const Case cases[] = {
      {"the same chair", false, {101, 1, 0, 0}, false, "您已经在第1桌游戏，不能同时从别处进入。"},
      {"another chair", false, {101, 1, 0, 2}, false, "您已经在第1桌游戏，不能同时从别处进入。"},
      {"another table", false, {101, 1, 5, 0}, false, "您已经在第1桌游戏，不能同时从别处进入。"},
      {"another room", false, {101, 3, 0, 0}, false, "您已经在第1桌游戏，不能同时从别处进入。"},
      {"a look at the same table", false, {101, 1, 0, 1}, true, "您已经在第1桌游戏，不能同时从别处进入。"},
      {"a seat beside the table he watches", true, {101, 1, 0, 2}, false, "您已经在第1桌旁观，不能同时从别处进入。"},
      {"another table while he watches", true, {101, 1, 7, 3}, false, "您已经在第1桌旁观，不能同时从别处进入。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Make(ServerConfig{});
    EnterAt(2, 1);
    EnterAt(1, c.firstLooksOn ? 1 : 0, 0, c.firstLooksOn);
    EXPECT_TRUE(m_outbox.asked.empty()) << "the entries of two users asked nobody";
    m_outbox.sent.clear();

    Reply again = Ask(3, REQ_ENTER, Enter(c.second, c.secondLooksOn));
    EXPECT_EQ(RESULT_SERVER_TEXT, again.result);
    EXPECT_EQ(Refusal(c.text), std::string(again.data.begin(), again.data.end()));
    ASSERT_EQ(1u, m_outbox.asked.size());
    EXPECT_EQ(1, m_outbox.asked[0].session);
    EXPECT_EQ(NTF_SYSTEM_TEXT, m_outbox.asked[0].code);
    EXPECT_EQ(ASKED, m_outbox.asked[0].data);
    // Nothing changed for anyone: no connection closed, nobody told, every place as it was.
    EXPECT_TRUE(m_outbox.closed.empty());
    EXPECT_TRUE(m_outbox.sent.empty());
    EXPECT_EQ((std::array<int32_t, 4>{c.firstLooksOn ? 0 : 101, 102, 0, 0}), m_core->TableUsers(1, 0));
    EXPECT_EQ(c.firstLooksOn ? std::vector<int32_t>{101} : std::vector<int32_t>{}, m_core->TableOnlookers(1, 0));
    SessionView first, second;
    ASSERT_TRUE(m_core->Session(1, &first));
    EXPECT_TRUE(first.entered);
    EXPECT_EQ(c.firstLooksOn, first.onlooker);
    ASSERT_TRUE(m_core->Session(3, &second));
    EXPECT_FALSE(second.entered);
    EXPECT_EQ(2, m_core->PlayersAtTables());
  }
}

// A game whose running hand is played by the players who sat at the table when it began: one
// whose connection goes keeps his chair, absent, and one who leaves the table during it is still
// its player in his chair until it ends, a second after the first connection went.
class HandPlayersGame : public TableGame {
 public:
  std::vector<std::string>* events;
  bool playing = false;
  std::array<int32_t, 4> players{};
  explicit HandPlayersGame(std::vector<std::string>* e) : events(e) {}
  void OnSeated(TableChannel& t, int chair) override {
    events->push_back("seated " + std::to_string(t.RequestUser()) + " in " + std::to_string(chair));
  }
  bool HoldChairOnDisconnect(TableChannel& t, int chair) override {
    if (!playing || players[chair] != t.RequestUser()) return false;
    events->push_back("absent " + std::to_string(chair));
    t.Schedule(1000, 0);
    return true;
  }
  void OnTimer(TableChannel& t, int) override {
    playing = false;
    players = {};
    for (int c = 0; c < 4; ++c) {
      if (t.IsAbsent(c)) t.ReleaseChair(c);
    }
  }
  void OnReconnected(TableChannel&, int chair) override { events->push_back("back " + std::to_string(chair)); }
  bool HandInProgress() const override { return playing; }
  bool PlaysRunningHand(int chair, int32_t userId) const override { return players[chair] == userId; }
  int ChairOfHandPlayer(int32_t userId) const override {
    for (int c = 0; c < 4 && playing; ++c) {
      if (players[c] == userId) return c;
    }
    return -1;
  }
};

class SecondEntryTest : public CoreTest {
 protected:
  // User 101 sits in chair 0 on session 1, user 102 in chair 1 on session 2; `playing` starts a
  // hand of the two.
  void Start(bool playing) {
    ServerConfig config;
    config.tableGames = [this](int32_t, int32_t table) {
      auto g = std::make_unique<HandPlayersGame>(&m_events);
      if (table == 0) m_game = g.get();
      return g;
    };
    Make(config);
    EnterAt(1, 0);
    EnterAt(2, 1);
    ASSERT_NE(nullptr, m_game);
    m_game->playing = playing;
    m_game->players = {101, 102, 0, 0};
    m_outbox.sent.clear();
    m_events.clear();
  }
  Reply EnterAgain(int session, const Seat& seat, bool lookOn = false) {
    return Ask(session, REQ_ENTER, Enter(seat, lookOn));
  }
  static std::string Text(const Reply& r) { return std::string(r.data.begin(), r.data.end()); }
  bool Entered(int session) {
    SessionView view;
    return m_core->Session(session, &view) && view.entered;
  }
  std::vector<std::string> m_events;
  HandPlayersGame* m_game = nullptr;
};

// The first connection looks open but no longer answers: it is taken for a connection lost. The
// new entry then goes as it would after that connection had closed: in his own chair it is his
// return (during a hand the table sees no change, between hands he simply sits there again);
// between hands he may sit anywhere, his old chair given up as a lost connection gives it up;
// during a hand the chair stays kept for him, and another place at that table is refused with
// the way back to it.
TEST_F(SecondEntryTest, AConnectionThatNoLongerAnswersIsTakenForLost) {
  {
    SCOPED_TRACE("his own chair, during a hand");
    Start(true);
    m_outbox.silent.insert(1);
    EXPECT_EQ(RESULT_ENTERED_WITH_PLAYERS, EnterAgain(3, Seat{101, 1, 0, 0}).result);
    EXPECT_EQ(std::vector<int>{1}, m_outbox.closed);
    EXPECT_TRUE(m_outbox.sent.empty()) << "the table sees no change";
    EXPECT_EQ((std::vector<std::string>{"back 0"}), m_events);
    EXPECT_TRUE(Entered(3));
    EXPECT_FALSE(Entered(1));
    EXPECT_EQ((std::array<int32_t, 4>{101, 102, 0, 0}), m_core->TableUsers(1, 0));
  }
  {
    SCOPED_TRACE("another chair, between hands");
    Start(false);
    m_outbox.silent.insert(1);
    EXPECT_EQ(RESULT_ENTERED_WITH_PLAYERS, EnterAgain(3, Seat{101, 1, 0, 2}).result);
    EXPECT_EQ(std::vector<int>{1}, m_outbox.closed);
    EXPECT_EQ((std::array<int32_t, 4>{0, 102, 101, 0}), m_core->TableUsers(1, 0));
    // The other player saw him leave chair 0 and sit down in chair 2.
    ASSERT_EQ(2u, m_outbox.sent.size());
    EXPECT_EQ(NTF_PLAYER_LEFT, m_outbox.sent[0].code);
    EXPECT_EQ(2, m_outbox.sent[0].session);
    EXPECT_EQ(0, Get(m_outbox.sent[0].data, 4));
    EXPECT_EQ(NTF_PLAYER_SEATED, m_outbox.sent[1].code);
    EXPECT_EQ(2, Get(m_outbox.sent[1].data, 16));
    EXPECT_TRUE(Entered(3));
  }
  {
    SCOPED_TRACE("another chair, during a hand");
    Start(true);
    m_outbox.silent.insert(1);
    Reply refused = EnterAgain(3, Seat{101, 1, 0, 2});
    EXPECT_EQ(RESULT_SERVER_TEXT, refused.result);
    EXPECT_EQ(Refusal(BACK_TO_YOUR_CHAIR), Text(refused));
    EXPECT_EQ(std::vector<int>{1}, m_outbox.closed);
    EXPECT_EQ((std::vector<std::string>{"absent 0"}), m_events);
    EXPECT_EQ((std::array<int32_t, 4>{101, 102, 0, 0}), m_core->TableUsers(1, 0));
    EXPECT_FALSE(Entered(3));
    // The way back: his kept chair takes him again.
    EXPECT_EQ(RESULT_ENTERED_WITH_PLAYERS, EnterAgain(4, Seat{101, 1, 0, 0}).result);
    EXPECT_EQ((std::vector<std::string>{"absent 0", "back 0"}), m_events);
    EXPECT_TRUE(Entered(4));
  }
}

// While a hand runs at a table, its player has one place there: his chair, whether his
// connection is gone (the chair kept for him) or he left the table during the hand. Another
// chair of that table, or a look at it, is refused with the way back; his chair takes him; and
// every other table is open to him. Once the hand is over the table is open again.
TEST_F(SecondEntryTest, ThePlayerOfARunningHandHasNoOtherPlaceAtItsTable) {
  struct Case {
    const char* name;
    Seat seat;
    bool lookOn;
    bool entered;
  };
  const Case cases[] = {
      {"another chair", {101, 1, 0, 2}, false, false},
      {"a look at another chair", {101, 1, 0, 1}, true, false},
      {"a look at his own chair", {101, 1, 0, 0}, true, false},
      {"his own chair", {101, 1, 0, 0}, false, true},
      {"another table", {101, 1, 4, 2}, false, true},
  };
  for (const char* gone : {"connection lost", "left the table"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(gone) + ", " + c.name);
      Start(true);
      if (std::string(gone) == "connection lost") {
        m_core->OnSessionClosed(1);
      } else {
        EXPECT_EQ(RESULT_SUCCESS, Ask(1, REQ_LEAVE, Leave(SeatOf(1, 0)), false).result);
      }
      m_outbox.sent.clear();
      Reply r = EnterAgain(3, c.seat, c.lookOn);
      if (c.entered) {
        EXPECT_EQ(RESULT_ENTERED_WITH_PLAYERS, r.result);
        EXPECT_TRUE(Entered(3));
      } else {
        EXPECT_EQ(RESULT_SERVER_TEXT, r.result);
        EXPECT_EQ(Refusal(BACK_TO_YOUR_CHAIR), Text(r));
        EXPECT_FALSE(Entered(3));
        EXPECT_TRUE(m_outbox.sent.empty());
        EXPECT_TRUE(m_core->TableOnlookers(1, 0).empty());
      }
    }
  }
  // Changing tables takes him elsewhere, never into a free chair of the table whose hand is his
  // (chair 2 there, after the player who sat in it left): to the first empty table.
  Start(true);
  EnterAt(5, 2);
  m_core->OnSessionClosed(1);
  EXPECT_EQ(RESULT_SUCCESS, Ask(5, REQ_LEAVE, Leave(SeatOf(5, 2)), false).result);
  ASSERT_EQ(RESULT_ENTERED_WITH_PLAYERS, EnterAgain(3, Seat{101, 1, 4, 2}).result);
  EXPECT_EQ(RESULT_SUCCESS, Ask(3, REQ_CHANGE_TABLE, Common(Seat{101, 1, 4, 2})).result);
  EXPECT_EQ((std::array<int32_t, 4>{101, 102, 0, 0}), m_core->TableUsers(1, 0));
  EXPECT_EQ((std::array<int32_t, 4>{101, 0, 0, 0}), m_core->TableUsers(1, 1));

  // The hand is over: another chair of the table takes him.
  Start(true);
  m_core->OnSessionClosed(1);
  m_now += 1000;
  m_core->RunDueTimers();
  EXPECT_EQ(RESULT_ENTERED_WITH_PLAYERS, EnterAgain(3, Seat{101, 1, 0, 2}).result);
  EXPECT_EQ((std::array<int32_t, 4>{0, 102, 101, 0}), m_core->TableUsers(1, 0));
}

// A player who left the table during the running hand is its player in his chair to its end, and
// the table's players that an entry gets name him there, whether the chair stands free or a
// newcomer waits in it (who sees himself there); back in it, he is there as he is now. The chair
// itself is free: the framework's chairs are not the hand's.
TEST_F(SecondEntryTest, APlayerWhoLeftDuringTheHandIsListedInHisChairUntilItEnds) {
  Start(true);
  ASSERT_EQ(RESULT_SUCCESS, Ask(1, REQ_LEAVE, Leave(SeatOf(1, 0)), false).result);
  auto userIn = [](const Reply& r, int chair) { return Get(r.data, 60 + 136 * static_cast<size_t>(chair)); };
  auto nameIn = [](const Reply& r, int chair) { return GetText(r.data, 60 + 136 * static_cast<size_t>(chair) + 36); };
  Reply watching = EnterAgain(3, SeatOf(3, 1), true);
  ASSERT_EQ(RESULT_ENTERED_WITH_PLAYERS, watching.result);
  EXPECT_EQ(101, userIn(watching, 0)) << "the chair stands free";
  EXPECT_EQ("玩家101", nameIn(watching, 0));
  EXPECT_EQ(102, userIn(watching, 1));
  EXPECT_EQ((std::array<int32_t, 4>{0, 102, 0, 0}), m_core->TableUsers(1, 0));

  Reply newcomer = EnterAgain(4, SeatOf(4, 0));
  ASSERT_EQ(RESULT_ENTERED_WITH_PLAYERS, newcomer.result);
  EXPECT_EQ(104, userIn(newcomer, 0)) << "the newcomer's own record";
  Reply another = EnterAgain(5, SeatOf(5, 1), true);
  ASSERT_EQ(RESULT_ENTERED_WITH_PLAYERS, another.result);
  EXPECT_EQ(101, userIn(another, 0)) << "a newcomer waits in the chair";
  ASSERT_EQ(RESULT_SUCCESS, Ask(4, REQ_LEAVE, Leave(SeatOf(4, 0)), false).result);

  // He is back in his chair, with a name of his own now.
  ASSERT_EQ(RESULT_ENTERED_WITH_PLAYERS, Ask(6, REQ_ENTER, Enter(Seat{101, 1, 0, 0}, false, "back")).result);
  Reply seen = EnterAgain(7, SeatOf(7, 1), true);
  EXPECT_EQ(101, userIn(seen, 0));
  EXPECT_EQ("back", nameIn(seen, 0)) << "as he is now";
  // He leaves again, and the hand ends: the chair is free in the table's players.
  ASSERT_EQ(RESULT_SUCCESS, Ask(6, REQ_LEAVE, Leave(Seat{101, 1, 0, 0}), false).result);
  EXPECT_EQ(101, userIn(EnterAgain(8, SeatOf(8, 1), true), 0));
  m_game->playing = false;
  EXPECT_EQ(0, userIn(EnterAgain(9, SeatOf(9, 1), true), 0)) << "the hand is over";
}

// A player who changes tables into the chair of a player who left during the running hand is
// told, as an entry would tell him, that the chair holds himself; the players that the table's
// next entry gets still name the player who left there until the hand is over.
TEST_F(SecondEntryTest, APlayerWhoChangesIntoTheChairOfAPlayerWhoLeftIsToldItIsHis) {
  Start(true);
  ASSERT_EQ(RESULT_SUCCESS, Ask(1, REQ_LEAVE, Leave(SeatOf(1, 0)), false).result);
  EnterAt(3, 0, 4);
  m_outbox.sent.clear();
  ASSERT_EQ(RESULT_SUCCESS, Ask(3, REQ_CHANGE_TABLE, Common(SeatOf(3, 0, 4))).result);
  EXPECT_EQ((std::array<int32_t, 4>{103, 102, 0, 0}), m_core->TableUsers(1, 0));
  auto moved = m_outbox.Of(NTF_MOVED_TO_TABLE);
  ASSERT_EQ(1u, moved.size());
  EXPECT_EQ(3, moved[0].session);
  EXPECT_EQ((std::vector<int32_t>{0, 0, 4}),
            (std::vector<int32_t>{Get(moved[0].data, 8), Get(moved[0].data, 12), Get(moved[0].data, 16)}));
  EXPECT_EQ(103, Get(moved[0].data, 68)) << "his own chair holds the player who left it";
  EXPECT_EQ("玩家103", GetText(moved[0].data, 68 + 36));
  EXPECT_EQ(102, Get(moved[0].data, 68 + 136));

  Reply watching = EnterAgain(5, SeatOf(5, 1), true);
  ASSERT_EQ(RESULT_ENTERED_WITH_PLAYERS, watching.result);
  EXPECT_EQ(101, Get(watching.data, 60)) << "the others still see the player who left";
  EXPECT_EQ("玩家101", GetText(watching.data, 60 + 36));
}

}  // namespace


namespace {

// A game whose hand runs on time-outs: it starts when chair 0's player gets ready with two of
// them, 10 s and 6 s away, and the second schedules a third 5 s after itself (due after the
// first); the third ends the hand, chair 0's player loses 300 silver and 3 points, and the chairs
// kept for lost connections are given up. A player whose connection drops keeps his chair.
// `endless` hands schedule time-outs for ever instead, and `stalled` ones schedule none.
class TimedHandGame : public TableGame {
 public:
  std::vector<int>* timers;
  bool endless = false;
  bool stalled = false;
  bool playing = false;
  explicit TimedHandGame(std::vector<int>* t) : timers(t) {}
  void OnReady(TableChannel& t, int) override {
    playing = true;
    if (stalled) return;
    t.Schedule(10000, 1);
    t.Schedule(6000, 2);
  }
  void OnTimer(TableChannel& t, int token) override {
    timers->push_back(token);
    if (endless) {
      t.Schedule(1000, token);
    } else if (token == 2) {
      t.Schedule(5000, 3);
    } else if (token == 3) {
      playing = false;
      t.Settle({101, 0, 0, 0}, {-300, 0, 0, 0}, {-3, 0, 0, 0});
      for (int c = 0; c < 4; ++c) {
        if (t.IsAbsent(c)) t.ReleaseChair(c);
      }
    }
  }
  bool HoldChairOnDisconnect(TableChannel&, int) override { return playing; }
  bool HandInProgress() const override { return playing; }
};

// The last person leaves a table whose hand runs. With nobody left to watch it, the hand is played
// to its end at once (its time-outs in the order they are due, each counting from the one before,
// while the clock stands still) and settled, and the table goes; a hand that does not end on its
// time-outs goes with the table. A player kept absent keeps the table, and its hand waits on the
// clock, unless the server is about to end: then it is played out as well.
TEST_F(CoreTest, ATableWhoseLastPersonLeavesPlaysItsHandOutAndGoes) {
  struct Case {
    const char* name;
    std::function<void(CoreTest&)> leave;  // session 1 sits in chair 0, session 2 watches him
    bool endless;
    bool stalled;
    std::vector<int> timers;  // those run before the clock moves
    int64_t silver;           // user 101's, afterwards
    const char* why;          // the log's reason for playing the hand out; null when it waits
    const char* logged;
  };
  auto leaveBoth = [](CoreTest& t) {
    EXPECT_EQ(RESULT_SUCCESS, t.Ask(1, REQ_LEAVE, Leave(SeatOf(1, 0))).result);
    EXPECT_EQ(RESULT_SUCCESS, t.Ask(2, REQ_LEAVE, Leave(SeatOf(2, 0))).result);
  };
  const std::vector<int> played = {2, 1, 3};
  const char* const nobody = "nobody is left at the table";
  const Case cases[] = {
      {"the player, then the onlooker", leaveBoth, false, false, played, 9700, nobody,
       "its hand was played to its end"},
      {"the onlooker, then the player",
       [](CoreTest& t) {
         EXPECT_EQ(RESULT_SUCCESS, t.Ask(2, REQ_LEAVE, Leave(SeatOf(2, 0))).result);
         EXPECT_EQ(RESULT_SUCCESS, t.Ask(1, REQ_LEAVE, Leave(SeatOf(1, 0))).result);
       },
       false, false, played, 9700, nobody, "its hand was played to its end"},
      {"the onlooker's connection drops last",
       [](CoreTest& t) {
         EXPECT_EQ(RESULT_SUCCESS, t.Ask(1, REQ_LEAVE, Leave(SeatOf(1, 0))).result);
         t.m_core->OnSessionClosed(2);
       },
       false, false, played, 9700, nobody, "its hand was played to its end"},
      {"a player kept absent",
       [](CoreTest& t) {
         EXPECT_EQ(RESULT_SUCCESS, t.Ask(2, REQ_LEAVE, Leave(SeatOf(2, 0))).result);
         t.m_core->OnSessionClosed(1);
       },
       false, false, {}, 10000, nullptr, nullptr},
      {"a player kept absent, the server ending",
       [](CoreTest& t) {
         EXPECT_EQ(0, t.m_core->PlayOutUnwatchedHands()) << "the onlooker watches it";
         EXPECT_EQ(RESULT_SUCCESS, t.Ask(2, REQ_LEAVE, Leave(SeatOf(2, 0))).result);
         t.m_core->OnSessionClosed(1);
         EXPECT_EQ(1, t.m_core->PlayOutUnwatchedHands());
       },
       false, false, played, 9700, "the server ends and nobody watches the table", "its hand was played to its end"},
      {"a hand that never ends", leaveBoth, true, false, {}, 10000, nobody, "its hand did not end on its time-outs"},
      {"a hand without time-outs", leaveBoth, false, true, {}, 10000, nobody, "its hand did not end on its time-outs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int> timers;
    ServerConfig config;
    config.tableGames = [&](int32_t, int32_t) {
      auto g = std::make_unique<TimedHandGame>(&timers);
      g->endless = c.endless;
      g->stalled = c.stalled;
      return g;
    };
    Make(config);
    EnterAt(1, 0);
    EnterAt(2, 0, 0, true);
    ASSERT_EQ(RESULT_SUCCESS, Ask(1, REQ_READY, Common(SeatOf(1, 0))).result);
    ASSERT_TRUE(m_core->TablePlaying(1, 0));
    const int64_t start = m_now;
    c.leave(*this);
    EXPECT_EQ(start, m_now);
    if (!c.endless) {
      EXPECT_EQ(c.timers, timers);
    }
    EXPECT_EQ(c.silver, AccountOf(101).silver);
    auto logged = [&](const std::string& text) {
      for (const std::string& line : m_core->LogLines()) {
        if (line.find("room 1 table 0: " + text) != std::string::npos) return true;
      }
      return false;
    };
    if (!c.why) {
      // The table waits for the absent player, and the hand for the clock.
      EXPECT_TRUE(m_core->TablePlaying(1, 0));
      EXPECT_EQ(101, m_core->TableUsers(1, 0)[0]);
      m_now += 11000;
      m_core->RunDueTimers();
      EXPECT_EQ((std::vector<int>{2, 1}), timers) << "the third is not due yet";
      m_now += 10000;
      m_core->RunDueTimers();
      EXPECT_EQ(played, timers);
      EXPECT_EQ(9700, AccountOf(101).silver);
      continue;
    }
    EXPECT_TRUE(logged(std::string(c.why) + ": the rest of its hand is played at once"));
    EXPECT_TRUE(logged(c.logged));
    EXPECT_FALSE(m_core->TablePlaying(1, 0));
    EXPECT_EQ((std::array<int32_t, 4>{0, 0, 0, 0}), m_core->TableUsers(1, 0)) << "the table stayed";
    // The table's time-outs went with it.
    timers.clear();
    m_now += 3600 * 1000;
    m_core->RunDueTimers();
    EXPECT_TRUE(timers.empty());
  }
}

}  // namespace
