#include "testbed/table/MahjongTableGame.h"

#include "testbed/table/TableCodes.h"

namespace testbed {

namespace {

// The requests of the game that the table answers; the rest stay with the framework.
bool IsTableRequest(DWORD code) {
  switch (code) {
    case REQ_SEE_HAND:
    case REQ_SEE_HAND_PERMISSION:
    case REQ_DISCARD:
    case REQ_DRAW:
    case REQ_PASS:
    case REQ_PENG_CLAIM:
    case REQ_GANG_CLAIM:
    case REQ_CHI_CLAIM:
    case REQ_PENG_MELD:
    case REQ_CHI_MELD:
    case REQ_GANG_EXPOSED:
    case REQ_GANG_CONCEALED:
    case REQ_GANG_ADDED:
    case REQ_FLOWER_REPLACE:
    case REQ_HU:
    case REQ_TURN_STALLED:
    case REQ_RETURN_TO_GAME:
    case REQ_C229505:
    case REQ_AUTO_READY:
      return true;
    default:
      return false;
  }
}

}  // namespace

WirePlayer MahjongTableGame::ComputerPlayer(int chair) {
  // One name per chair, so that the players can tell the computer players apart.
  static const char* const NAMES[4] = {"电脑阿东", "电脑阿南", "电脑阿西", "电脑阿北"};
  WirePlayer p;
  p.userId = BOT_USER_BASE - chair;
  p.chair = chair;
  p.name = NAMES[chair >= 0 && chair < 4 ? chair : 0];
  return p;
}

MahjongTableGame::MahjongTableGame(int32_t roomId, int32_t table, TableConfig config,
                                   std::function<void(const std::string&)> handLog)
    : m_table([&] {
        config.roomId = roomId;
        config.tableNo = table;
        return config;
      }()) {
  if (handLog) m_table.SetHandLog(std::move(handLog));
}

MahjongTableGame::~MahjongTableGame() { m_table.AbandonHand(); }

void MahjongTableGame::OnSeated(TableChannel& channel, int chair) {
  if (chair < 0 || chair > 3) return;
  const int user = channel.RequestUser();
  if (user <= 0) return;
  if (m_users[chair] == user) {
    // The same player back in his chair (a dropped connection that came back).
    Deliver(channel, m_table.Reconnect(user), 0, nullptr);
    return;
  }
  if (m_users[chair] != 0 && HandInProgress()) {
    // The chair's player of the running hand (a computer player, or a player who left it) keeps
    // it to the hand's end. The newcomer follows that hand as an onlooker of the chair, so that
    // his client sees it end, and takes the chair then.
    if (m_waiting[chair] > 0 && m_waiting[chair] != user) m_table.StopWatching(m_waiting[chair]);
    m_waiting[chair] = user;
    Deliver(channel, m_table.Watch(user, chair), 0, nullptr);
    return;
  }
  TakeChair(channel, chair, user);
}

void MahjongTableGame::TakeChair(TableChannel& channel, int chair, int user) {
  if (m_users[chair] != 0) m_table.Leave(m_users[chair]);
  m_users[chair] = 0;
  StopWaiting(chair);
  Deliver(channel, m_table.SeatHuman(chair, user), 0, nullptr);
  m_users[chair] = user;
}

void MahjongTableGame::StopWaiting(int chair) {
  if (m_waiting[chair] > 0) m_table.StopWatching(m_waiting[chair]);
  m_waiting[chair] = 0;
  m_readyWhenFree[chair] = false;
}

void MahjongTableGame::OnLeft(TableChannel& channel, int chair) {
  if (chair < 0 || chair > 3) return;
  const int user = channel.RequestUser();
  if (m_waiting[chair] > 0 && m_waiting[chair] == user) {
    // A newcomer who waited for the chair goes before the hand's end: its player plays on.
    StopWaiting(chair);
    return;
  }
  if (m_users[chair] <= 0 || (user > 0 && user != m_users[chair])) return;
  Deliver(channel, m_table.Leave(m_users[chair]), 0, nullptr);
  if (HandInProgress()) return;
  m_users[chair] = 0;
  // Between hands the players who are ready for the next one are not kept waiting for the one
  // who went: a computer player takes his chair, as it would have had they got ready after he
  // left.
  bool ready = false;
  for (int c = 0; c < 4; ++c) ready = ready || (m_users[c] > 0 && channel.IsReady(c));
  if (!ready) return;
  const int handsBefore = m_table.HandsPlayed();
  FollowChairs(channel);
  SettleIfEnded(channel, handsBefore);
}

bool MahjongTableGame::HoldChairOnDisconnect(TableChannel& channel, int chair) {
  if (chair < 0 || chair > 3 || m_users[chair] <= 0 || !HandInProgress()) return false;
  // Only the hand's own player keeps the chair; a newcomer who waited in it simply goes.
  if (channel.RequestUser() != m_users[chair]) return false;
  // A player whose connection drops in the middle of a hand keeps his chair for the rest of it:
  // the table plays his turns when they time out, and he may come back and take over.
  Deliver(channel, m_table.Disconnect(m_users[chair]), 0, nullptr);
  return true;
}

void MahjongTableGame::OnReconnected(TableChannel& channel, int chair) {
  if (chair < 0 || chair > 3 || m_users[chair] <= 0 || m_users[chair] != channel.RequestUser()) return;
  Deliver(channel, m_table.Reconnect(m_users[chair]), 0, nullptr);
}

void MahjongTableGame::OnReady(TableChannel& channel, int chair) {
  if (chair < 0 || chair > 3) return;
  if (HandInProgress()) {
    // The framework has accepted the ready, so it counts for the next hand: a player waiting
    // for a chair kept for the running hand takes it then, and a player back in his own chair
    // (whose client may not see this hand end) is ready for the next one.
    const int user = channel.RequestUser();
    if (user > 0 && (m_waiting[chair] == user || m_users[chair] == user)) m_readyWhenFree[chair] = true;
    return;
  }
  FollowChairs(channel);
  if (m_users[chair] <= 0) return;
  // The framework has answered the ready request already; the table's own answer is dropped.
  const int handsBefore = m_table.HandsPlayed();
  IdentityBody ready{Identity{m_users[chair], channel.RoomId(), channel.TableNumber(), chair}};
  Deliver(channel, m_table.HandleRequest(m_users[chair], REQ_READY, ready.Write()), 0, nullptr);
  SettleIfEnded(channel, handsBefore);
}

void MahjongTableGame::FollowChairs(TableChannel& channel) {
  for (int c = 0; c < 4; ++c) {
    const int user = channel.UserAt(c);
    const bool botInEmptyChair = user == 0 && m_users[c] < 0;
    if (m_users[c] != 0 && m_users[c] != user && !botInEmptyChair) {
      m_table.Leave(m_users[c]);
      m_users[c] = 0;
    }
    if (user > 0 && m_users[c] == 0) TakeChair(channel, c, user);
    if (m_users[c] == 0) {
      m_users[c] = BOT_USER_BASE - c;
      // The framework seats him first, so that the table knows his name before he gets ready.
      channel.SeatComputer(c, ComputerPlayer(c));
      Deliver(channel, m_table.SeatBot(c, m_users[c]), 0, nullptr);
    } else if (m_users[c] < 0 && user == 0) {
      // A computer player the framework does not show (his seating failed): try again.
      channel.SeatComputer(c, ComputerPlayer(c));
    }
  }
}

void MahjongTableGame::OnTimer(TableChannel& channel, int token) {
  const int handsBefore = m_table.HandsPlayed();
  Deliver(channel, m_table.HandleTimer(static_cast<uint64_t>(token)), 0, nullptr);
  SettleIfEnded(channel, handsBefore);
}

bool MahjongTableGame::OnRequest(TableChannel& channel, int chair, bool onlooker, DWORD code, const Bytes& body,
                                 Reply* reply) {
  if (code == REQ_ASK_LEAVE || code == REQ_ANSWER_LEAVE) {
    if (onlooker) {
      reply->result = RESULT_REFUSED;
      return true;
    }
    return OnLeaveRequest(channel, chair, code, body, reply);
  }
  if (code == REQ_ACTIVITY_STATE || code == REQ_PRIZE_LIST || code == REQ_EXCHANGE_PRIZE) {
    return OnActivityRequest(channel, chair, onlooker, code, body, reply);
  }
  if (!IsTableRequest(code)) return false;
  if (onlooker) {
    // The table itself decides what an onlooker may ask (the see-hand request, the table data).
    const int user = channel.RequestUser();
    if (user <= 0) {
      reply->result = RESULT_REFUSED;
      return true;
    }
    Deliver(channel, m_table.HandleRequest(user, static_cast<int>(code), body), user, reply);
    return true;
  }
  if (chair < 0 || chair > 3 || m_users[chair] <= 0) {
    reply->result = RESULT_REFUSED;
    return true;
  }
  if (code == REQ_AUTO_READY) {
    // The client's own ready after the settlement: the same as the framework's ready.
    if (!IdentityBody::Read(body)) {
      reply->result = RESULT_REFUSED;
      return true;
    }
    reply->result = RESULT_SUCCESS;
    // It is sent a while after the settlement closed and may come after the next hand began:
    // then it belongs to the hand before and must not make the player ready for the one after,
    // which would deal that hand while his settlement is still open.
    if (!HandInProgress()) OnReady(channel, chair);
    return true;
  }
  const int user = channel.RequestUser();
  if (user > 0 && user != m_users[chair]) {
    // A newcomer in a chair kept for the running hand's player follows that hand as an onlooker
    // of the chair: he asks what an onlooker may ask, never in that player's name.
    Deliver(channel, m_table.HandleRequest(user, static_cast<int>(code), body), user, reply);
    return true;
  }
  const int handsBefore = m_table.HandsPlayed();
  Deliver(channel, m_table.HandleRequest(m_users[chair], static_cast<int>(code), body), m_users[chair], reply);
  SettleIfEnded(channel, handsBefore);
  return true;
}

bool MahjongTableGame::HandInProgress() const { return m_table.CurrentPhase() != MahjongTable::Phase::IDLE; }

bool MahjongTableGame::LeaveGranted(int chair) const {
  return chair >= 0 && chair < 4 && m_users[chair] > 0 && m_table.LeaveGranted(m_users[chair]);
}

bool MahjongTableGame::PlaysRunningHand(int chair, int32_t userId) const {
  return chair >= 0 && chair < 4 && m_users[chair] == userId;
}

int MahjongTableGame::ChairOfHandPlayer(int32_t userId) const {
  if (userId <= 0 || !HandInProgress()) return -1;
  for (int chair = 0; chair < 4; ++chair) {
    if (m_users[chair] == userId) return chair;
  }
  return -1;
}

Bytes MahjongTableGame::TableInfo(int chair, bool onlooker, int32_t userId) const {
  if (chair < 0 || chair > 3) return {};
  // An onlooker the watched player let see his hand gets it; the table checks that.
  if (onlooker) return userId > 0 ? m_table.TableInfoFor(userId) : m_table.TableInfoForOnlooker(chair);
  if (m_users[chair] <= 0) return m_table.TableInfoForOnlooker(chair);
  // A newcomer waiting for the chair sees the running hand as its onlookers do.
  if (userId > 0 && userId != m_users[chair]) return m_table.TableInfoForOnlooker(chair);
  return m_table.TableInfoFor(m_users[chair]);
}

void MahjongTableGame::OnWatching(TableChannel& channel, int32_t userId, int chair) {
  if (userId <= 0 || chair < 0 || chair > 3) return;
  Deliver(channel, m_table.Watch(userId, chair), 0, nullptr);
}

void MahjongTableGame::OnStoppedWatching(TableChannel&, int32_t userId, int) {
  if (userId > 0) m_table.StopWatching(userId);
}

void MahjongTableGame::Deliver(TableChannel& channel, TableOutput&& out, int requester, Reply* reply) {
  for (TableMessage& m : out.messages) {
    if (m.reply) {
      if (reply && requester != 0 && m.toUser == requester) {
        reply->result = static_cast<DWORD>(m.code);
        reply->data = std::move(m.body);
      }
      continue;
    }
    if (m.toUser <= 0) continue;  // a computer player
    // By the user, never by his chair: a newcomer who waits in a chair that a player who left
    // plays to the hand's end must not get that player's tiles.
    channel.SendToUser(m.toUser, static_cast<DWORD>(m.code), m.body);
  }
  for (const TimerRequest& t : out.timers) channel.Schedule(t.delayMs, static_cast<int>(t.token));
}

bool MahjongTableGame::OnLeaveRequest(TableChannel& channel, int chair, DWORD code, const Bytes& body, Reply* reply) {
  // Only a player of the running hand (or, between hands, of the table) asks or answers.
  const int user = chair >= 0 && chair < 4 && channel.RequestUser() == m_users[chair] ? m_users[chair] : 0;
  const size_t size = code == REQ_ASK_LEAVE ? 80 : 40;
  if (user <= 0 || body.size() < size) {
    reply->result = RESULT_REFUSED;
    return true;
  }
  // The body goes on as the notification, with the sender's own user id in front whatever the
  // client wrote there; a reason always ends inside its 64 bytes.
  Bytes notice(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(size));
  WriteU32Le(notice.data(), static_cast<uint32_t>(user));
  if (code == REQ_ASK_LEAVE) {
    notice[79] = 0;
    // Everyone else at the table is asked; the asker waits for their answers, the computer
    // players' among them.
    channel.SendToTable(NTF_ASK_LEAVE, notice, chair);
    Deliver(channel, m_table.AskLeave(user), 0, nullptr);
  } else {
    // Everyone hears the answer, the asker included.
    channel.SendToTable(NTF_ANSWER_LEAVE, notice);
    if (const auto answer = LeaveAnswerNote::Read(notice)) m_table.AnswerLeave(user, answer->askerUserId, answer->agree != 0);
  }
  reply->result = RESULT_SUCCESS;
  return true;
}

bool MahjongTableGame::OnActivityRequest(TableChannel& channel, int chair, bool onlooker, DWORD code, const Bytes& body,
                                         Reply* reply) {
  const int user = channel.RequestUser();
  if (!m_exchange || onlooker || user <= 0 || chair < 0 || chair > 3) {
    reply->result = RESULT_REFUSED;
    return true;
  }
  reply->result = RESULT_SUCCESS;
  if (code == REQ_ACTIVITY_STATE) {
    channel.SendToUser(user, NTF_ACTIVITY_OPEN, m_exchange->OpenBody());
    channel.SendToUser(user, NTF_TICKET_COUNT, m_exchange->TicketCountBody(user));
  } else if (code == REQ_PRIZE_LIST) {
    channel.SendToUser(user, NTF_PRIZE_LIST, m_exchange->PrizePageBody(user));
  } else {
    int result = 0;
    channel.SendToUser(user, NTF_EXCHANGE_RESULT, m_exchange->Exchange(user, body, &result));
  }
  return true;
}

void MahjongTableGame::SettleIfEnded(TableChannel& channel, int handsBefore) {
  if (m_table.HandsPlayed() == handsBefore || !m_table.LastResult()) return;
  const RoundResultRecord& r = *m_table.LastResult();
  if (m_exchange) {
    // Every player who played the hand earns tickets, the winner more.
    for (int c = 0; c < 4; ++c) {
      if (m_users[c] <= 0) continue;
      Bytes won = m_exchange->AwardTickets(m_users[c], TicketsForHand(r.win[c] != 0));
      if (!won.empty()) channel.SendToUser(m_users[c], NTF_TICKETS_WON, won);
    }
  }
  // The hand is booked to the players who played it: a computer player who kept a chair for the
  // hand, or a player who left during it, not a newcomer who waited in the chair.
  std::array<int32_t, 4> users{};
  std::array<int64_t, 4> silver{};
  std::array<int64_t, 4> score{};
  for (int c = 0; c < 4; ++c) {
    users[c] = m_users[c];
    silver[c] = r.silver[c];
    score[c] = r.points[c];
  }
  channel.Settle(users, silver, score);
  channel.ClearReady();
  // The hand that kept the chairs of players who are still away is over: their chairs are free
  // for others (and for computer players at the next start) from now on.
  std::array<bool, 4> released{};
  for (int c = 0; c < 4; ++c) {
    released[c] = channel.IsAbsent(c);
    if (released[c]) channel.ReleaseChair(c);
  }
  // Each player who waited for a chair takes it now, before a computer player could get ready
  // for the next hand in it. The other clients overlooked the changes of the chairs during the
  // hand (the newcomer, and a player who left): they learn of them now.
  const std::array<bool, 4> ready = m_readyWhenFree;
  const std::array<int, 4> waiting = m_waiting;
  for (int c = 0; c < 4; ++c) {
    if (waiting[c] <= 0) {
      if (m_users[c] > 0 && !released[c] && channel.UserAt(c) != m_users[c]) channel.HandOverChair(c, m_users[c]);
      continue;
    }
    channel.HandOverChair(c, m_users[c]);
    if (channel.UserAt(c) == waiting[c]) {
      TakeChair(channel, c, waiting[c]);
    } else {
      StopWaiting(c);
    }
  }
  // Players who got ready during the hand (waiting for their chair, or in it) are ready now.
  m_readyWhenFree.fill(false);
  for (int c = 0; c < 4; ++c) {
    const int user = channel.UserAt(c);
    if (ready[c] && user > 0 && (waiting[c] == user || m_users[c] == user)) OnReady(channel, c);
  }
}

}  // namespace testbed
