/*
 * Runs one four-chair mahjong table as a state machine. Requests, timer tokens and seat changes go
 * in, and each call returns a TableOutput of replies, notifications and timer requests for the
 * host to send and schedule. A hand passes through phases: idle, awaiting a draw, awaiting a
 * discard, a claim window after a discard, and a rob window after an added gang. Each phase change
 * bumps an epoch, so timers set in an earlier phase are dropped when they fire. Claims are kept
 * per chair in a ClaimWindow and ranked by ResolveClaims; bots play through HandleRequest like
 * clients, and ServerActsFor plays chairs that ran out of time or left. EndHand settles the scores
 * and idles the table until all four chairs are ready again.
 */
#include "testbed/table/MahjongTable.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "testbed/table/HandShape.h"
#include "testbed/table/TableCodes.h"

namespace testbed {

namespace {

using json = nlohmann::json;

// Status bits sent in the table record. RUNNING is set for the whole hand. HOLDS_DRAWN is set only
// while the chair in turn holds a drawn tile and must discard; Discard and EnterAwaitDraw drop it,
// and BuildRecord uses it to move the drawn tile to the front of a viewer's hand.
constexpr int STATUS_RUNNING = 0x1;
constexpr int STATUS_HOLDS_DRAWN = 0x100;
// Size of the zero-filled body that OnClaimIntent returns with a successful gang intent.
constexpr size_t GANG_CLAIM_REPLY_SIZE = 48;

// The chair that plays after `chair`: turn order runs through the chairs downwards.
int NextInTurn(int chair) { return (chair + 3) % 4; }

// How many turns after `giver` the chair plays (1-3).
int TurnDistance(int giver, int chair) { return ((giver - chair) % 4 + 4) % 4; }

// A hu outranks every meld, and among hus the chair nearest after the giver wins:
// NextInTurn(giver) is at distance 1 and ranks 302, the next chair 301, the last 300. Peng and
// gang rank 200, chi 100, and a word with none of these bits -1. The bits are tested from hu down,
// so an offer word holding several options ranks by its best one.
int ClaimRank(int op, int giver, int chair) {
  if (op & MJOP_HU) return 300 + 3 - TurnDistance(giver, chair);
  if (op & (MJOP_PENG | MJOP_GANG)) return 200;
  if (op & MJOP_CHI) return 100;
  return -1;
}

// Chairs are numbered 0 to 3; chair numbers read from request bodies and timers are checked with
// this before indexing m_chairs.
bool ValidChair(int chair) { return chair >= 0 && chair < 4; }

// Names a claim for the event log, testing the bits in the same order as ClaimRank.
const char* ClaimName(int op) {
  if (op & MJOP_HU) return "hu";
  if (op & MJOP_GANG) return "gang";
  if (op & MJOP_PENG) return "peng";
  if (op & MJOP_CHI) return "chi";
  return "claim";
}

}  // namespace

// Moves the other output's messages and copies its timers onto the end of this one, keeping their
// order, so a handler can chain the output of each step it triggers.
void TableOutput::Append(TableOutput&& other) {
  for (auto& m : other.messages) messages.push_back(std::move(m));
  for (auto& t : other.timers) timers.push_back(t);
}

// Hand seeds come from m_rng and bot pauses from m_paceRng, so varying pause draws do not shift
// the walls a seed produces. An invalid firstBanker falls back to chair 0.
MahjongTable::MahjongTable(TableConfig config)
    : m_config(std::move(config)), m_rng(m_config.seed), m_paceRng(m_config.seed ^ 0x9ace9ace9ace9aceULL) {
  m_banker = ValidChair(m_config.firstBanker) ? m_config.firstBanker : 0;
}

MahjongTable::~MahjongTable() = default;

// Drops a running hand with no settlement and no messages; only the log notes it. An idle table is
// left untouched.
void MahjongTable::AbandonHand() {
  if (m_phase == Phase::IDLE) return;
  if (m_log) Log(json{{"ev", "abandoned"}, {"hand", m_handNumber}}.dump());
  m_phase = Phase::IDLE;
}

// Returns the code of the joker chosen at the hand's start, or 0 before one is chosen; the hand
// evaluators treat 0 as no joker.
int MahjongTable::JokerCode() const { return m_joker1 >= 0 ? TileSet::Code(m_joker1) : 0; }

// ---------------------------------------------------------------------------------------------
// Seats and connections

TableOutput MahjongTable::SeatHuman(int chair, int userId) {
  TableOutput out;
  // Refuses a bad chair, user id 0, a taken chair, or a user already seated elsewhere, and does so
  // with an empty output.
  if (!ValidChair(chair) || userId == 0 || m_chairs[chair].seated || ChairOf(userId) >= 0) return out;
  Chair& c = m_chairs[chair];
  // Resets everything the chair held (hand, melds, score, flags) before it takes the new player.
  c = Chair{};
  c.userId = userId;
  c.seated = true;
  // A seated player stops being an onlooker, so Recipients does not list him twice.
  m_onlookers.erase(userId);
  return out;
}

TableOutput MahjongTable::SeatBot(int chair, int userId, std::unique_ptr<BotBrain> brain) {
  TableOutput out;
  if (!ValidChair(chair) || userId == 0 || m_chairs[chair].seated || ChairOf(userId) >= 0) return out;
  Chair& c = m_chairs[chair];
  c = Chair{};
  c.userId = userId;
  c.seated = true;
  c.bot = true;
  // A brain passed in is used first. Otherwise the config's factory is asked for this chair, and
  // SensibleBot fills in when neither gives one.
  if (!brain && m_config.botBrains) brain = m_config.botBrains(chair);
  c.brain = brain ? std::move(brain) : std::make_unique<SensibleBot>();
  // A bot is ready as soon as it sits, so a bot taking the fourth chair can start the hand at
  // once.
  out.Append(OnReady(chair));
  return out;
}

TableOutput MahjongTable::Watch(int userId, int chair) {
  TableOutput out;
  // Only users who are not seated may watch. Watching again overwrites the chair watched.
  if (!ValidChair(chair) || userId == 0 || ChairOf(userId) >= 0) return out;
  m_onlookers[userId] = chair;
  return out;
}

void MahjongTable::StopWatching(int userId) { m_onlookers.erase(userId); }

// An onlooker who drops simply stops watching. A seated human is marked absent, which keeps
// ClaimWord and RobWord from offering him claims and excuses him from leave votes; the others are
// told that he left. A bot, or a chair already absent, produces nothing.
TableOutput MahjongTable::Disconnect(int userId) {
  TableOutput out;
  const int chair = ChairOf(userId);
  if (chair < 0) {
    m_onlookers.erase(userId);
    return out;
  }
  Chair& c = m_chairs[chair];
  if (c.bot || c.absent) return out;
  c.absent = true;
  Notify(out, NTF_PLAYER_BACK_OR_LEFT,
         [&](int) { return ChairNote{IdentityOf(chair), LEFT_GAME}.Write(); }, userId);
  return out;
}

TableOutput MahjongTable::Leave(int userId) {
  const int chair = ChairOf(userId);
  if (chair < 0) {
    m_onlookers.erase(userId);
    return TableOutput{};
  }
  if (m_phase != Phase::IDLE) {
    // A player who leaves during a hand (the others let him go, or he quit by force) did not
    // drop out: the table plays his chair, absent, to the hand's end without telling the others
    // that his connection dropped. They learn that he left once the hand is over and his chair
    // is free. Since their clients do not know that his chair is absent, none of them plays it
    // in his name: the table does, at the pace at which they play an absent chair.
    TableOutput out;
    Chair& c = m_chairs[chair];
    // A bot cannot leave in the middle of a hand.
    if (c.bot) return out;
    c.absent = true;
    c.left = true;
    if ((m_phase == Phase::CLAIMS || m_phase == Phase::ROB) && m_claims.words[chair] != 0 &&
        m_claims.answers[chair].state == Answer::UNDECIDED) {
      // Nobody will answer the claim he was offered: he passes, rather than hold up the window
      // to its deadline.
      m_claims.answers[chair].state = Answer::PASSED;
      // Resolving now may settle the window, by granting a held claim or passing the turn, instead
      // of waiting for the deadline.
      out.Append(ResolveClaims(-1));
    } else if ((m_phase == Phase::AWAIT_DRAW || m_phase == Phase::AWAIT_DISCARD) && m_current == chair) {
      // His turn is already running, so the table plays it after the absent-turn wait, unless the
      // hand's opening is still being shown.
      ScheduleLeftTurn(out);
    }
    return out;
  }
  // Between hands the chair is emptied at once and nobody is notified.
  m_chairs[chair] = Chair{};
  return TableOutput{};
}

// Only a seated user can reconnect. The work is done by OnReturnToGame, which also answers an
// explicit return request.
TableOutput MahjongTable::Reconnect(int userId) {
  const int chair = ChairOf(userId);
  if (chair < 0) return TableOutput{};
  return OnReturnToGame(chair);
}

TableOutput MahjongTable::OnReturnToGame(int chair) {
  TableOutput out;
  Chair& c = m_chairs[chair];
  // A chair that was not away is left alone, so a repeated return sends nothing.
  if (!c.absent) return out;
  c.absent = false;
  c.left = false;
  // A player back in his chair draws himself when the window closes, as his client expects.
  if (m_claims.heldDraw == chair) m_claims.heldDraw = -1;
  // Everybody but the returning player learns that he is back.
  Notify(out, NTF_PLAYER_BACK_OR_LEFT,
         [&](int) { return ChairNote{IdentityOf(chair), BACK_IN_GAME}.Write(); }, c.userId);
  return out;
}

// ---------------------------------------------------------------------------------------------
// Leave requests

TableOutput MahjongTable::AskLeave(int askerUserId) {
  // Records a fresh ask for the asker, wiping any earlier answers to him. Humans answer through
  // AnswerLeave. Each seated bot answers on its own timer after a bot pause, and the timer carries
  // the asker's chair. A bot cannot ask.
  TableOutput out;
  const int asker = ChairOf(askerUserId);
  if (asker < 0 || m_chairs[asker].bot) return out;
  m_leaveAsks[asker] = LeaveAsk{askerUserId, {}};
  for (int c = 0; c < 4; ++c) {
    if (c == asker || !m_chairs[c].seated || !m_chairs[c].bot) continue;
    const TimerRequest t = Schedule(TimerKind::BOT_LEAVE_ANSWER, c, BotPauseMs());
    m_timers[t.token].asker = asker;
    out.timers.push_back(t);
  }
  return out;
}

void MahjongTable::AnswerLeave(int userId, int askerUserId, bool agree) {
  const int chair = ChairOf(userId);
  const int asker = ChairOf(askerUserId);
  // An answer counts only when both users are seated at different chairs and the ask on record is
  // the asker's own, so an answer to a chair whose player has changed is dropped.
  if (chair < 0 || asker < 0 || chair == asker || m_leaveAsks[asker].userId != askerUserId) return;
  m_leaveAsks[asker].answers[chair] = agree ? LeaveAnswer::AGREED : LeaveAnswer::REFUSED;
}

// Holds only during a hand and only for a user with an ask on record. Every other seated, present
// chair must have agreed; if all the others are away, the ask is granted outright.
bool MahjongTable::LeaveGranted(int userId) const {
  const int asker = ChairOf(userId);
  if (asker < 0 || m_phase == Phase::IDLE || m_leaveAsks[asker].userId != userId) return false;
  for (int c = 0; c < 4; ++c) {
    // A player who is away cannot answer, and does not hold anybody back.
    if (c == asker || !m_chairs[c].seated || m_chairs[c].absent) continue;
    if (m_leaveAsks[asker].answers[c] != LeaveAnswer::AGREED) return false;
  }
  return true;
}

// A computer player lets a player go unless it is one tile from winning the hand.
bool MahjongTable::BotAgreesToLeave(int chair) const {
  // Between hands there is nothing to hold a player for.
  if (m_phase == Phase::IDLE) return true;
  const Chair& c = m_chairs[chair];
  int needed = 0;
  // With 3n+2 tiles (14 with no melds) the chair still holds a tile to discard, so it is judged as
  // BestDiscard reports after its best discard; otherwise it is judged on the hand as it stands. A
  // count of 0 or 1 makes the bot refuse.
  if (c.hand.size() % 3 == 2) {
    SensibleBot::BestDiscard(c.hand, JokerCode(), SetsLeft(chair), &needed);
  } else {
    needed = SensibleBot::Needed(c.hand, JokerCode(), SetsLeft(chair));
  }
  return needed > 1;
}

TableOutput MahjongTable::BotAnswersLeave(int chair, int asker) {
  TableOutput out;
  // Dropped when the chair no longer holds a bot, the ask is gone, or its asker has left the
  // chair. This can happen because leave-answer timers ignore phase changes.
  if (!ValidChair(chair) || !ValidChair(asker) || !m_chairs[chair].bot || m_leaveAsks[asker].userId == 0 ||
      ChairOf(m_leaveAsks[asker].userId) != asker) {
    return out;
  }
  const bool agree = BotAgreesToLeave(chair);
  m_leaveAsks[asker].answers[chair] = agree ? LeaveAnswer::AGREED : LeaveAnswer::REFUSED;
  const LeaveAnswerNote note{IdentityOf(chair), m_leaveAsks[asker].userId, agree ? 1 : 0};
  // The bot's answer goes to every human and onlooker, the asker included.
  Notify(out, NTF_ANSWER_LEAVE, [&](int) { return note.Write(); });
  return out;
}

// ---------------------------------------------------------------------------------------------
// Requests

TableOutput MahjongTable::HandleRequest(int userId, int code, std::span<const BYTE> body) {
  TableOutput out;
  // Only seated users and onlookers get in; anyone else is refused. The first switch serves what
  // onlookers may ask, the table record and a look at a hand, and after it onlookers are refused
  // everything. Each handler makes its own phase and body checks; a body that fails to parse falls
  // through to a refusal.
  const int chair = ChairOf(userId);
  const bool onlooker = chair < 0 && m_onlookers.count(userId) != 0;
  if (chair < 0 && !onlooker) {
    Reply(out, userId, RESULT_REFUSED);
    return out;
  }
  switch (code) {
    // Seated players and onlookers alike get the table record built for their own view.
    case REQ_GET_GAME_DATA:
      Reply(out, userId, RESULT_SUCCESS, TableInfoFor(userId));
      return out;
    case REQ_SEE_HAND:
      // Only an onlooker may ask to see a hand. A seated player's request falls through to the
      // second switch, which has no case for it, and is refused.
      if (!onlooker || !IdentityBody::Read(body)) break;
      return OnSeeHand(userId);
    default:
      break;
  }
  if (onlooker) {
    Reply(out, userId, RESULT_REFUSED);
    return out;
  }
  switch (code) {
    case REQ_READY:
    case REQ_READY_CHECKED:
    case REQ_AUTO_READY:
      // Ready is answered before OnReady, so the reply comes ahead of any start-of-hand
      // notifications it triggers.
      if (!IdentityBody::Read(body)) break;
      Reply(out, userId, RESULT_SUCCESS);
      out.Append(OnReady(chair));
      return out;
    case REQ_DISCARD:
      return OnDiscard(chair, body);
    case REQ_DRAW:
      return OnDraw(chair, body);
    case REQ_PASS:
      return OnPass(chair, body);
    case REQ_PENG_CLAIM:
    case REQ_CHI_CLAIM:
    case REQ_GANG_CLAIM:
      return OnClaimIntent(chair, code, body);
    case REQ_PENG_MELD:
    case REQ_CHI_MELD:
    case REQ_GANG_EXPOSED:
      return OnClaim(chair, code, body);
    case REQ_GANG_CONCEALED:
      return OnConcealedGang(chair, body);
    case REQ_GANG_ADDED:
      return OnAddedGang(chair, body);
    case REQ_HU:
      return OnHu(chair, body);
    case REQ_FLOWER_REPLACE:
      return OnFlower(chair, body);
    case REQ_SEE_HAND_PERMISSION:
      return OnSeeHandPermission(chair, body);
    case REQ_RETURN_TO_GAME:
      if (!ReturnBody::Read(body)) break;
      Reply(out, userId, RESULT_SUCCESS);
      out.Append(OnReturnToGame(chair));
      return out;
    case REQ_TURN_STALLED:
      // A client whose clock has stood at zero for half a minute: whoever is silent, the
      // table acts now as it would at its own deadline.
      if (!IdentityBody::Read(body)) break;
      // In a claim window m_current is passed, but Deadline ignores the chair there and settles
      // the window itself.
      Reply(out, userId, RESULT_SUCCESS);
      out.Append(Deadline(m_current));
      return out;
    case REQ_C229505:
      // This request is only checked for a well-formed body and acknowledged; the table's state
      // does not change.
      if (!IdentityBody::Read(body)) break;
      Reply(out, userId, RESULT_SUCCESS);
      return out;
    default:
      break;
  }
  Reply(out, userId, RESULT_REFUSED);
  return out;
}

// Ignored during a hand and for a chair already ready. The others are told, and the hand starts
// the moment all four chairs are seated and ready.
TableOutput MahjongTable::OnReady(int chair) {
  TableOutput out;
  Chair& c = m_chairs[chair];
  if (m_phase != Phase::IDLE || c.ready) return out;
  c.ready = true;
  Notify(out, NTF_PLAYER_STARTED, [&](int) { return PlayerStartedNote{IdentityOf(chair)}.Write(); }, c.userId);
  const bool all = std::all_of(m_chairs.begin(), m_chairs.end(), [](const Chair& x) { return x.seated && x.ready; });
  if (all) out.Append(StartHand());
  return out;
}

TableOutput MahjongTable::OnDiscard(int sender, std::span<const BYTE> body) {
  TableOutput out;
  const int userId = m_chairs[sender].userId;
  const auto d = DiscardBody::Read(body);
  // The seat named in the body must be in turn and awaiting its discard. This is checked first for
  // both paths below, and Discard moves the table out of AWAIT_DISCARD, so only one discard per
  // turn gets past here.
  if (!d || !ValidChair(d->seat.chair) || m_phase != Phase::AWAIT_DISCARD || m_current != d->seat.chair) {
    Reply(out, userId, RESULT_REFUSED);
    return out;
  }
  const int chair = d->seat.chair;
  if (chair != sender) {
    // A discard sent for the seat in turn: several clients may send it; the first one that
    // finds the seat still in turn acts, the rest are refused. The table picks the tile.
    if (d->seat.userId != m_chairs[chair].userId) {
      Reply(out, userId, RESULT_REFUSED);
      return out;
    }
    const std::vector<int>& hand = m_chairs[chair].hand;
    int tile = TILE_NONE;
    // The tile the sender names is played only if the seat holds it and it is not a flower.
    // Otherwise a flower in hand is laid out first, and failing that the bot heuristic picks the
    // discard.
    if (!d->tiles.empty() && std::find(hand.begin(), hand.end(), d->tiles[0]) != hand.end() &&
        !TileSet::IsFlower(d->tiles[0])) {
      tile = d->tiles[0];
    } else {
      const bool holdsFlower = std::any_of(hand.begin(), hand.end(), [](int id) { return TileSet::IsFlower(id); });
      if (holdsFlower) {
        // A flower cannot be discarded: lay it out for the seat instead.
        Reply(out, userId, RESULT_SUCCESS);
        out.Append(ServerActsFor(chair));
        return out;
      }
      tile = SensibleBot::BestDiscard(hand, JokerCode(), SetsLeft(chair), nullptr);
    }
    return Discard(chair, tile, userId);
  }
  // A player discarding for himself must name a tile he holds that is not a flower; nothing is
  // chosen for him.
  if (d->tiles.empty()) {
    Reply(out, userId, RESULT_REFUSED);
    return out;
  }
  const int tile = d->tiles[0];
  const std::vector<int>& hand = m_chairs[chair].hand;
  if (TileSet::IsFlower(tile) || std::find(hand.begin(), hand.end(), tile) == hand.end()) {
    Reply(out, userId, RESULT_REFUSED);
    return out;
  }
  return Discard(chair, tile, userId);
}

TableOutput MahjongTable::OnDraw(int sender, std::span<const BYTE> body) {
  TableOutput out;
  const int userId = m_chairs[sender].userId;
  const auto d = DrawBody::Read(body);
  // Unlike the discard, the named seat must match its user before any phase check, so a draw for a
  // chair that has changed hands is refused.
  if (!d || !ValidChair(d->seat.chair) || d->seat.userId != m_chairs[d->seat.chair].userId) {
    Reply(out, userId, RESULT_REFUSED);
    return out;
  }
  const int chair = d->seat.chair;
  // Only the claim window of an ordinary discard can be closed by the next chair's draw: not a rob
  // window, and not a window a held claim has already won.
  if (m_phase == Phase::CLAIMS && m_claims.granted < 0 && chair == NextInTurn(m_claims.giver)) {
    if (chair != sender && PresentClaimUndecided()) {
      // Another client draws in the next chair's name: the chair is away, and that client's wait
      // for an absent chair counts from the discard that turned its clock to the chair, so it may
      // end inside the claim window. The draw is no answer of the players who may still claim the
      // discard, and must not cut their count-downs short. Its client sends it once without
      // waiting for the answer, so it is kept, and the table draws for the chair as the window
      // closes and the turn passes to it, rather than leave the chair to its own deadline.
      m_claims.heldDraw = chair;
      Event("chair %d's draw sent by chair %d waits: a claim on tile %d from chair %d is still undecided", chair,
            sender, m_claims.tile, m_claims.giver);
      Reply(out, userId, RESULT_CLAIM_HELD);
      return out;
    }
    // The next player's count-down ran out (or his draw came from another client when nobody at
    // the table could claim any more): the claim window is over for everyone, and this draw is
    // the one played. No time-up goes out: the drawer's client would take it after its draw and
    // play its discard at once.
    m_claims.heldDraw = -1;
    for (int c = 0; c < 4; ++c) {
      if (m_claims.answers[c].state == Answer::UNDECIDED) m_claims.answers[c].state = Answer::PASSED;
    }
    // If a held claim wins here, the phase stays CLAIMS and the draw is refused below. If all
    // passed, EnterAwaitDraw puts the turn on this chair and the draw goes through.
    out.Append(ResolveClaims(-1, false));
  }
  // This also refuses a draw out of turn, and a second draw once the chair already holds its tile.
  if (m_phase != Phase::AWAIT_DRAW || m_current != chair) {
    Reply(out, userId, RESULT_REFUSED);
    return out;
  }
  out.Append(Draw(chair, userId));
  return out;
}

TableOutput MahjongTable::OnPass(int chair, std::span<const BYTE> body) {
  TableOutput out;
  const int userId = m_chairs[chair].userId;
  if (!PassBody::Read(body)) {
    Reply(out, userId, RESULT_REFUSED);
    return out;
  }
  // A well-formed pass is always acknowledged, even when it comes late or from a chair with no
  // offer. Only an open, undecided offer is turned into a pass and may settle the window.
  Reply(out, userId, RESULT_SUCCESS);
  if ((m_phase != Phase::CLAIMS && m_phase != Phase::ROB) || m_claims.words[chair] == 0 ||
      m_claims.answers[chair].state != Answer::UNDECIDED) {
    return out;
  }
  m_claims.answers[chair].state = Answer::PASSED;
  out.Append(ResolveClaims(-1));
  return out;
}

TableOutput MahjongTable::OnClaimIntent(int chair, int code, std::span<const BYTE> body) {
  TableOutput out;
  const int userId = m_chairs[chair].userId;
  const auto m = MeldRecord::Read(body);
  bool ok = false;
  BodyData data;
  if (m) {
    // A claim for another tile than the discard on the table is for a window that has closed.
    const int word = m_phase == Phase::CLAIMS && m->tiles[0] == m_claims.tile ? m_claims.words[chair] : 0;
    if (code == REQ_PENG_CLAIM) ok = (word & MJOP_PENG) != 0;
    if (code == REQ_CHI_CLAIM) ok = (word & MJOP_CHI) != 0;
    if (code == REQ_GANG_CLAIM) {
      // A successful gang intent is answered with a zero-filled body; peng and chi intents get an
      // empty one.
      data.assign(GANG_CLAIM_REPLY_SIZE, 0);
      const bool ownTurn = m_phase == Phase::AWAIT_DISCARD && m_current == chair;
      const int gangCode = TileSet::Code(m->tiles[0]);
      const CodeCounts counts = TileSet::Count(m_chairs[chair].hand);
      if (m->kind == GANG_CLAIM_EXPOSED) ok = (word & MJOP_GANG) != 0;
      // A concealed gang needs the chair's own discard turn, all four tiles of the code in hand,
      // and a tile left at the tail for the replacement draw. A code of 0 or less is refused.
      if (m->kind == GANG_CLAIM_CONCEALED) ok = ownTurn && gangCode > 0 && counts[gangCode] == 4 && m_wall.CanDrawTail();
      // An added gang needs the turn, a tile of the code in hand, an exposed peng of the same
      // code, and a tail tile.
      if (m->kind == GANG_CLAIM_ADDED) {
        const auto& melds = m_chairs[chair].melds;
        ok = ownTurn && gangCode > 0 && counts[gangCode] >= 1 && m_wall.CanDrawTail() &&
             std::any_of(melds.begin(), melds.end(), [&](const TableMeld& x) {
               return x.family == FAMILY_PENG && TileSet::Code(x.claimed) == gangCode;
             });
      }
    }
  }
  if (ok) {
    Reply(out, userId, RESULT_SUCCESS, std::move(data));
  } else {
    // (The peng and chi claims want no answer: their meld requests that follow are refused.)
    const bool windowOver = m && (m_phase != Phase::CLAIMS || m->tiles[0] != m_claims.tile);
    // Only a late exposed-gang intent is logged; every failed intent gets the refusal.
    if (windowOver && code == REQ_GANG_CLAIM && m->kind == GANG_CLAIM_EXPOSED) {
      Event("chair %d's gang claim of tile %d is refused: the claims on that discard are over", chair, m->tiles[0]);
    }
    Reply(out, userId, RESULT_REFUSED);
  }
  return out;
}

TableOutput MahjongTable::OnClaim(int chair, int code, std::span<const BYTE> body) {
  TableOutput out;
  const int userId = m_chairs[chair].userId;
  const int op = code == REQ_PENG_MELD ? MJOP_PENG : code == REQ_CHI_MELD ? MJOP_CHI : MJOP_GANG;
  const auto m = MeldRecord::Read(body);
  // A claim names the discard it takes: one sent for a discard whose window has closed (a late
  // answer to an earlier offer) is refused, not laid with the tile now on the table.
  if (!m || m_phase != Phase::CLAIMS || m->tiles[0] != m_claims.tile) {
    // Between players this is the common loser of a race: another claim took the discard (or the
    // window closed) while this one was on its way.
    if (m) Event("chair %d's %s of tile %d is refused: the claims on that discard are over", chair, ClaimName(op), m->tiles[0]);
    Reply(out, userId, RESULT_REFUSED);
    return out;
  }
  ClaimAnswer& answer = m_claims.answers[chair];
  // The same claim sent again after it was held. It is laid if it won, refused if another claim
  // won, and held again while the window is still undecided.
  if (answer.state == Answer::CLAIMED && answer.op == op) {
    // The retry of a held claim.
    if (m_claims.granted == chair) return PerformClaim(chair, false, userId);
    if (answer.lost) Event("chair %d's retry of its %s of tile %d is refused: another claim won", chair, ClaimName(op), m_claims.tile);
    Reply(out, userId, answer.lost ? RESULT_REFUSED : RESULT_CLAIM_HELD);
    return out;
  }
  // A chair that already passed or claimed something else, or whose offer lacks this op, is
  // refused.
  if (answer.state != Answer::UNDECIDED || !(m_claims.words[chair] & op)) {
    Reply(out, userId, RESULT_REFUSED);
    return out;
  }
  const int tile = m_claims.tile;
  const int code0 = TileSet::Code(tile);
  std::vector<int> tiles;
  const std::vector<int>& hand = m_chairs[chair].hand;
  auto inHand = [&](int id) { return std::count(hand.begin(), hand.end(), id) > 0; };
  // For a chi, the two named ids must be different tiles in hand and, with the discard, make three
  // consecutive codes in one ten. If 13 is a suited code, ids of codes 13 and 14 with a discard of
  // code 15 sort to 13, 14, 15 and pass; the tens check stops a run such as 18, 19, 20.
  if (op == MJOP_CHI) {
    const int a = m->tiles[1], b = m->tiles[2];
    std::array<int, 3> codes{TileSet::Code(a), TileSet::Code(b), code0};
    std::sort(codes.begin(), codes.end());
    const bool run = a != b && inHand(a) && inHand(b) && TileSet::IsSuitedCode(codes[0]) &&
                     codes[1] == codes[0] + 1 && codes[2] == codes[0] + 2 && codes[0] / 10 == codes[2] / 10;
    if (!run) {
      Reply(out, userId, RESULT_REFUSED);
      return out;
    }
    tiles = {a, b};
  } else {
    // A peng takes two tiles and an exposed gang three, all of the discard's code. Ids named in
    // the request come first, then the hand is scanned for the rest, each id used once; a hand one
    // tile short is refused.
    const size_t need = op == MJOP_PENG ? 2 : 3;
    std::vector<int> preferred(m->tiles.begin() + 1, m->tiles.end());
    for (int id : preferred) {
      if (tiles.size() < need && inHand(id) && TileSet::Code(id) == code0 &&
          std::find(tiles.begin(), tiles.end(), id) == tiles.end()) {
        tiles.push_back(id);
      }
    }
    for (int id : hand) {
      if (tiles.size() < need && TileSet::Code(id) == code0 && std::find(tiles.begin(), tiles.end(), id) == tiles.end()) {
        tiles.push_back(id);
      }
    }
    if (tiles.size() != need) {
      Reply(out, userId, RESULT_REFUSED);
      return out;
    }
  }
  // The claim is recorded before resolving, so ResolveClaims ranks it against the others and lays
  // it at once only if nothing higher can still come.
  answer.state = Answer::CLAIMED;
  answer.op = op;
  answer.tiles = tiles;
  return ResolveClaims(chair);
}

TableOutput MahjongTable::OnHu(int chair, std::span<const BYTE> body) {
  TableOutput out;
  const int userId = m_chairs[chair].userId;
  const auto h = HuBody::Read(body);
  if (!h) {
    Reply(out, userId, RESULT_REFUSED);
    return out;
  }
  if (h->kind == HU_SELF_DRAWN) {
    // A self-drawn win needs the chair's own discard turn and a hand that wins as it stands, drawn
    // tile included.
    if (m_phase != Phase::AWAIT_DISCARD || m_current != chair || !Wins(chair, TILE_NONE)) {
      Reply(out, userId, RESULT_REFUSED);
      return out;
    }
    Reply(out, userId, RESULT_SUCCESS);
    HandOutcome o;
    o.kind = WinKind::SELF_DRAWN;
    o.winner = chair;
    o.afterGang = m_afterGang;
    o.sevenPairs = WinsAsSevenPairsOnly(chair, TILE_NONE);
    const int jokerCode = JokerCode();
    // noJoker holds when no tile of the joker code is in the hand. It also holds when no joker has
    // been chosen, since the lambda is then false for every tile.
    o.noJoker = std::none_of(m_chairs[chair].hand.begin(), m_chairs[chair].hand.end(),
                             [&](int id) { return jokerCode != 0 && TileSet::Code(id) == jokerCode; });
    if (m_log) Log(json{{"ev", "hu"}, {"chair", chair}, {"kind", HU_SELF_DRAWN}, {"tile", m_drawnTile}, {"from", chair}}.dump());
    out.Append(EndHand(o, m_drawnTile));
    return out;
  }
  // A hu on a discard belongs to a CLAIMS window and a robbing hu to a ROB window. Any other kind,
  // or the right kind in the wrong phase, is refused.
  const Phase wanted = h->kind == HU_ROBBING ? Phase::ROB : Phase::CLAIMS;
  if ((h->kind != HU_ON_DISCARD && h->kind != HU_ROBBING) || m_phase != wanted) {
    if (h->kind == HU_ON_DISCARD || h->kind == HU_ROBBING) {
      Event("chair %d's hu is refused: the claims on that tile are over", chair);
    }
    Reply(out, userId, RESULT_REFUSED);
    return out;
  }
  ClaimAnswer& answer = m_claims.answers[chair];
  // As with melds, a resent hu is laid if it won, refused if it lost, and held otherwise.
  if (answer.state == Answer::CLAIMED && answer.op == MJOP_HU) {
    if (m_claims.granted == chair) return PerformClaim(chair, false, userId);
    if (answer.lost) Event("chair %d's retry of its hu of tile %d is refused: another claim won", chair, m_claims.tile);
    Reply(out, userId, answer.lost ? RESULT_REFUSED : RESULT_CLAIM_HELD);
    return out;
  }
  if (answer.state != Answer::UNDECIDED || !(m_claims.words[chair] & MJOP_HU)) {
    Reply(out, userId, RESULT_REFUSED);
    return out;
  }
  answer.state = Answer::CLAIMED;
  answer.op = MJOP_HU;
  return ResolveClaims(chair);
}

TableOutput MahjongTable::OnConcealedGang(int chair, std::span<const BYTE> body) {
  TableOutput out;
  Chair& c = m_chairs[chair];
  const auto m = MeldRecord::Read(body);
  // Makes the same checks as the gang intent: own discard turn, four tiles of the code, and a tail
  // tile. The body's first id picks the code.
  const int code = m ? TileSet::Code(m->tiles[0]) : 0;
  if (!m || m_phase != Phase::AWAIT_DISCARD || m_current != chair || code <= 0 ||
      TileSet::Count(c.hand)[code] != 4 || !m_wall.CanDrawTail()) {
    Reply(out, c.userId, RESULT_REFUSED);
    return out;
  }
  // The named tile is taken first, then the other three of its code. The gang has no giver,
  // recorded as -1.
  std::vector<int> four = TakeOfCode(chair, code, 4, {m->tiles[0]});
  TableMeld meld{FAMILY_CONCEALED_GANG, four, four[0], chair};
  c.melds.push_back(meld);
  m_gangs.push_back(GangPayment{chair, -1, FAMILY_CONCEALED_GANG});
  if (m_log) Log(json{{"ev", "concealed_gang"}, {"chair", chair}, {"tiles", four}}.dump());
  // CanDrawTail was checked above, so the tail draw is not empty here.
  const WallDraw d = *m_wall.DrawTail();
  LogDraw(chair, d, true);
  c.hand.push_back(d.tile);
  m_drawnTile = d.tile;
  // m_afterGang marks the replacement tile, so a self-drawn win on it carries afterGang in its
  // outcome.
  m_afterGang = true;
  const int flags = Wins(chair, TILE_NONE) ? DrawRecord::MAY_WIN : 0;
  // The actor's reply carries the replacement tile. The others get the meld with that tile hidden
  // unless they may see the chair.
  Reply(out, c.userId, RESULT_SUCCESS, DrawRecord{chair, d.tile, d.position, flags}.Write());
  Notify(out, NTF_GANG_CONCEALED, [&](int u) {
    MeldRecord r{IdentityOf(chair), chair, {four[0], four[1], four[2], four[3]}, 0,
                 CanSee(u, chair) ? d.tile : TILE_HIDDEN, d.position};
    return r.Write();
  }, c.userId);
  out.Append(EnterAwaitDiscard(chair));
  return out;
}

TableOutput MahjongTable::OnAddedGang(int chair, std::span<const BYTE> body) {
  TableOutput out;
  Chair& c = m_chairs[chair];
  const auto m = MeldRecord::Read(body);
  // Inside the rob window of the gang's own owner, this request is his retry: the gang is finished
  // if the window granted it, and held while a robber may still answer.
  if (m && m_phase == Phase::ROB && m_claims.giver == chair) {
    if (m_claims.granted == chair) return FinishAddedGang(chair, false, c.userId);
    Reply(out, c.userId, RESULT_CLAIM_HELD);
    return out;
  }
  const int tile = m ? m->tiles[0] : TILE_NONE;
  const int code = TileSet::Code(tile);
  const bool hasPeng = std::any_of(c.melds.begin(), c.melds.end(), [&](const TableMeld& x) {
    return x.family == FAMILY_PENG && TileSet::Code(x.claimed) == code;
  });
  if (!m || m_phase != Phase::AWAIT_DISCARD || m_current != chair || code <= 0 || !hasPeng ||
      std::find(c.hand.begin(), c.hand.end(), tile) == c.hand.end() || !m_wall.CanDrawTail()) {
    Reply(out, c.userId, RESULT_REFUSED);
    return out;
  }
  // A new window opens on the gang's tile. Only a chair that would win with that tile is offered
  // to rob it.
  m_claims = ClaimWindow{};
  m_claims.giver = chair;
  m_claims.tile = tile;
  bool anyRobber = false;
  for (int o = 0; o < 4; ++o) {
    if (o == chair) continue;
    m_claims.words[o] = RobWord(o, tile);
    anyRobber = anyRobber || m_claims.words[o] != 0;
  }
  if (!anyRobber) {
    // Nobody can rob, so the gang is laid at once and the owner's reply carries the replacement
    // tile.
    m_claims.granted = chair;
    return FinishAddedGang(chair, false, c.userId);
  }
  // Somebody may rob the gang: hold it and ask them.
  SetPhase(Phase::ROB);
  Reply(out, c.userId, RESULT_CLAIM_HELD);
  // The announcement carries the offer words, so each client sees whether it may rob.
  GangAnnouncedNote note{chair, chair, tile, GANG_NOTE_ADDED, m_claims.words};
  Notify(out, NTF_GANG_ANNOUNCED, [&](int) { return note.Write(); });
  for (int o = 0; o < 4; ++o) {
    if (m_claims.words[o] != 0 && m_chairs[o].bot) out.timers.push_back(Schedule(TimerKind::BOT, o, BotPauseMs()));
  }
  out.timers.push_back(Schedule(TimerKind::CLAIM_DEADLINE, -1, m_config.claimTimeS * 1000 + m_config.claimGraceMs));
  return out;
}

TableOutput MahjongTable::FinishAddedGang(int chair, bool notifyActor, int replyTo) {
  TableOutput out;
  Chair& c = m_chairs[chair];
  const int tile = m_claims.tile;
  const int code = TileSet::Code(tile);
  auto meld = std::find_if(c.melds.begin(), c.melds.end(), [&](const TableMeld& x) {
    return x.family == FAMILY_PENG && TileSet::Code(x.claimed) == code;
  });
  // The peng is looked up again, and the tile leaves the hand only now. The hand keeps that tile
  // while the rob window is open, so a robbing hu can take it from there.
  if (meld == c.melds.end() || !RemoveFromHand(chair, tile) || !m_wall.CanDrawTail()) {
    // The hand changed under the held gang (cannot happen while the rob window is open).
    if (replyTo != 0) Reply(out, replyTo, RESULT_REFUSED);
    out.Append(EnterAwaitDiscard(chair));
    return out;
  }
  meld->family = FAMILY_ADDED_GANG;
  meld->tiles.push_back(tile);
  // The added tile is shown first, then the peng's three.
  std::array<int, 4> shown{tile, meld->tiles[0], meld->tiles[1], meld->tiles[2]};
  m_gangs.push_back(GangPayment{chair, -1, FAMILY_ADDED_GANG});
  if (m_log) Log(json{{"ev", "added_gang"}, {"chair", chair}, {"tile", tile}}.dump());
  const WallDraw d = *m_wall.DrawTail();
  LogDraw(chair, d, true);
  c.hand.push_back(d.tile);
  m_drawnTile = d.tile;
  m_afterGang = true;
  const int flags = Wins(chair, TILE_NONE) ? DrawRecord::MAY_WIN : 0;
  if (replyTo != 0) Reply(out, replyTo, RESULT_SUCCESS, DrawRecord{chair, d.tile, d.position, flags}.Write());
  // At the deadline (notifyActor) the owner, who got no reply, is told by notification too.
  const int except = notifyActor ? 0 : c.userId;
  // In a rob window the announcement went out when the window opened; only a gang laid straight
  // away is announced here.
  if (m_phase != Phase::ROB) {
    GangAnnouncedNote note{chair, chair, tile, GANG_NOTE_ADDED, {}};
    Notify(out, NTF_GANG_ANNOUNCED, [&](int) { return note.Write(); }, except);
  }
  Notify(out, NTF_GANG_ADDED, [&](int u) {
    return MeldRecord{IdentityOf(chair), meld->from, shown, 0, CanSee(u, chair) ? d.tile : TILE_HIDDEN, d.position}.Write();
  }, except);
  out.Append(EnterAwaitDiscard(chair));
  return out;
}

TableOutput MahjongTable::OnFlower(int chair, std::span<const BYTE> body) {
  TableOutput out;
  Chair& c = m_chairs[chair];
  const auto f = FlowerBody::Read(body);
  // The flower must be in the hand, during the chair's own discard turn.
  if (!f || m_phase != Phase::AWAIT_DISCARD || m_current != chair || !TileSet::IsFlower(f->flower) ||
      std::find(c.hand.begin(), c.hand.end(), f->flower) == c.hand.end()) {
    Reply(out, c.userId, RESULT_REFUSED);
    return out;
  }
  return ReplaceFlower(chair, f->flower, c.userId, false);
}

TableOutput MahjongTable::ReplaceFlower(int chair, int flower, int replyTo, bool notifyActor) {
  TableOutput out;
  Chair& c = m_chairs[chair];
  if (!m_wall.CanDrawTail()) {
    // No tile is left to replace the flower with: the wall is spent and the hand is drawn.
    if (replyTo != 0) Reply(out, replyTo, RESULT_NO_TILE);
    if (m_log) Log(json{{"ev", "drawn"}}.dump());
    out.Append(EndHand(HandOutcome{}, TILE_NONE));
    return out;
  }
  RemoveFromHand(chair, flower);
  c.flowers.push_back(flower);
  if (m_log) Log(json{{"ev", "flower"}, {"chair", chair}, {"tile", flower}}.dump());
  const WallDraw d = *m_wall.DrawTail();
  LogDraw(chair, d, true);
  c.hand.push_back(d.tile);
  m_drawnTile = d.tile;
  const int flags = Wins(chair, TILE_NONE) ? DrawRecord::MAY_WIN : 0;
  if (replyTo != 0) Reply(out, replyTo, RESULT_SUCCESS, DrawRecord{chair, d.tile, d.position, flags}.Write());
  Notify(out, NTF_FLOWER_REPLACED, [&](int u) {
    return FlowerNote{IdentityOf(chair), flower, CanSee(u, chair) ? d.tile : TILE_HIDDEN, d.position}.Write();
  }, notifyActor ? 0 : c.userId);
  // The chair stays in turn with a fresh deadline, and any other flower it holds can be replaced
  // the same way.
  out.Append(EnterAwaitDiscard(chair));
  return out;
}

TableOutput MahjongTable::OnSeeHand(int userId) {
  TableOutput out;
  // The request itself is always acknowledged; the answer that counts comes as a permission note.
  Reply(out, userId, RESULT_SUCCESS);
  const int chair = WatchedChair(userId);
  // An onlooker watching nobody, or watching an empty chair, gets nothing more.
  if (!ValidChair(chair) || !m_chairs[chair].seated) return out;
  if (m_chairs[chair].bot) {
    // Computer players never mind being watched.
    PermissionBody p{IdentityOf(chair), userId, 1};
    TableOutput granted = OnSeeHandPermission(chair, p.Write());
    for (auto& msg : granted.messages) {
      // The permission's own reply would go to the bot and is dropped; the notes to the table are
      // kept.
      if (!(msg.reply && msg.toUser == m_chairs[chair].userId)) out.messages.push_back(std::move(msg));
    }
    return out;
  }
  // A human player is asked, and answers with a permission request of his own.
  TableMessage ask;
  ask.toUser = m_chairs[chair].userId;
  ask.code = NTF_SEE_HAND_REQUEST;
  ask.body = SeeHandAskNote{userId}.Write();
  out.messages.push_back(std::move(ask));
  return out;
}

TableOutput MahjongTable::OnSeeHandPermission(int chair, std::span<const BYTE> body) {
  TableOutput out;
  Chair& c = m_chairs[chair];
  const auto p = PermissionBody::Read(body);
  // A watcher id of 0 is refused. Allowing adds the watcher to the chair's set and refusing
  // removes him, so a permission can be withdrawn; CanSee reads that set.
  if (!p || p->watcherUserId == 0) {
    Reply(out, c.userId, RESULT_REFUSED);
    return out;
  }
  Reply(out, c.userId, RESULT_SUCCESS);
  if (p->allow) {
    c.watchersAllowed.insert(p->watcherUserId);
  } else {
    c.watchersAllowed.erase(p->watcherUserId);
  }
  HandShownNote note{IdentityOf(chair), p->watcherUserId, p->allow ? 1 : 0};
  Notify(out, NTF_HAND_SHOWN, [&](int) { return note.Write(); });
  // A watcher who is watching this chair during a hand gets the current hand at once.
  if (p->allow && m_phase != Phase::IDLE && WatchedChair(p->watcherUserId) == chair) {
    TableMessage m;
    m.toUser = p->watcherUserId;
    m.code = NTF_HAND_REFRESH;
    m.body = HandRefreshNote{c.userId, chair, c.hand}.Write();
    out.messages.push_back(std::move(m));
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// The flow of a hand

TableOutput MahjongTable::StartHand() {
  TableOutput out;
  ++m_handNumber;
  // Each hand gets its own seed from the table's generator. The seed is logged with the hand, and
  // the shuffle and dice draw only from a generator built on it.
  const uint64_t handSeed = m_rng();
  std::mt19937_64 g(handSeed);
  std::vector<int> tiles;
  // A fixed wall is played only when it holds the tile set's 136 tiles, each once.
  bool fixed = false;
  // Fixed walls are used in order, one per hand. A wall that fails the check is used up anyway,
  // and the hand is shuffled instead.
  if (m_fixedWallNext < m_config.fixedWalls.size()) {
    tiles = m_config.fixedWalls[m_fixedWallNext++];
    std::vector<int> sorted = tiles;
    std::sort(sorted.begin(), sorted.end());
    // A fixed wall may hold either tile set, with or without flowers, whatever the config's
    // flowers setting.
    fixed = sorted == TileSet::HandTiles(false) || sorted == TileSet::HandTiles(true);
  }
  if (!fixed) {
    tiles = TileSet::HandTiles(m_config.flowers);
    // A Fisher-Yates shuffle driven by the hand's generator.
    for (size_t i = tiles.size() - 1; i > 0; --i) std::swap(tiles[i], tiles[g() % (i + 1)]);
  }
  if (m_config.fixedDice) {
    m_dice = *m_config.fixedDice;
  } else {
    // Four dice, each from 1 to 6.
    for (int& d : m_dice) d = 1 + static_cast<int>(g() % 6);
  }
  // The dice choose the break as a player would count it: the first throw counts chairs from
  // the banker in turn order, the second counts stacks into that chair's side of the wall.
  const int counted = (m_banker + 3 * (m_dice[0] + m_dice[1] - 1)) % 4;
  // Example: banker 0 with first dice 3 and 4 gives counted (0 + 3*6) % 4 = 2 and segment (2+3) %
  // 4 = 1. If the other two dice sum to 7, the break is 1*34 + 2*7 = 48.
  const int segment = (counted + 3) % 4;
  int breakPosition = (segment * 34 + 2 * ((m_dice[2] + m_dice[3]) % 17)) % TILE_COUNT;
  if (m_config.fixedBreak && *m_config.fixedBreak >= 0 && *m_config.fixedBreak < TILE_COUNT) {
    // A fixed break is masked to an even place, so 51 becomes 50, matching the even places the
    // dice give.
    breakPosition = *m_config.fixedBreak & ~1;
  }
  m_wall = Wall(tiles, breakPosition);
  // The joker is the code after the indicator tile, and m_joker1 is its first id; JokerCode reads
  // the code back from it.
  const int treasureCode = TileSet::TreasureCodeAfter(TileSet::Code(m_wall.IndicatorTile()));
  m_joker1 = TileSet::FirstIdOfCode(treasureCode);
  for (Chair& c : m_chairs) {
    c.hand.clear(), c.melds.clear(), c.river.clear(), c.flowers.clear();
  }
  // The previous hand's melds, rivers, flowers, gangs and claims are cleared; scores and silver
  // carry over.
  m_gangs.clear();
  m_claims = ClaimWindow{};
  if (m_log) Log(json{{"ev", "hand"}, {"hand", m_handNumber}, {"seed", handSeed}, {"banker", m_banker}, {"users", Users()},
           {"dice", m_dice}, {"break", breakPosition}, {"wall", tiles},
           {"indicatorPos", m_wall.IndicatorPosition()}, {"indicator", m_wall.IndicatorTile()},
           {"joker", m_joker1}}.dump());

  // Deal: three rounds of four tiles to each chair in turn order from the banker, one more
  // each, and the banker's fourteenth.
  std::array<std::vector<int>, 4> positions;
  auto deal = [&](int chair, int n) {
    for (int k = 0; k < n; ++k) {
      const WallDraw d = *m_wall.DrawHead();
      m_chairs[chair].hand.push_back(d.tile);
      positions[chair].push_back(d.position);
    }
  };
  // Turn order from the banker is (banker + 3k) % 4, so with banker 2 the chairs get tiles in the
  // order 2, 1, 0, 3. Each chair ends with 13 tiles and the banker with 14.
  for (int round = 0; round < 3; ++round) {
    for (int k = 0; k < 4; ++k) deal((m_banker + 3 * k) % 4, 4);
  }
  for (int k = 0; k < 4; ++k) deal((m_banker + 3 * k) % 4, 1);
  deal(m_banker, 1);
  for (int k = 0; k < 4; ++k) {
    const int chair = (m_banker + 3 * k) % 4;
    if (m_log) Log(json{{"ev", "deal"}, {"chair", chair}, {"tiles", m_chairs[chair].hand}, {"walls", positions[chair]}}.dump());
  }
  // Dealt flowers are laid out and replaced from the tail before anybody sees the hand.
  for (int k = 0; k < 4; ++k) {
    const int chair = (m_banker + 3 * k) % 4;
    Chair& c = m_chairs[chair];
    // After each replacement the scan starts again, since the hand changed under the loop, and a
    // replacement that is itself a flower is laid out too. Once the tail is empty, the remaining
    // flowers stay in hand.
    for (bool again = true; again;) {
      again = false;
      for (int id : c.hand) {
        if (!TileSet::IsFlower(id) || !m_wall.CanDrawTail()) continue;
        RemoveFromHand(chair, id);
        c.flowers.push_back(id);
        if (m_log) Log(json{{"ev", "flower"}, {"chair", chair}, {"tile", id}}.dump());
        const WallDraw d = *m_wall.DrawTail();
        LogDraw(chair, d, true);
        c.hand.push_back(d.tile);
        again = true;
        break;
      }
    }
  }
  m_current = m_banker;
  m_status = STATUS_RUNNING | STATUS_HOLDS_DRAWN;
  // The banker's last tile, his fourteenth or a flower's replacement, counts as his drawn tile.
  m_drawnTile = m_chairs[m_banker].hand.back();
  m_afterGang = false;
  // The previous hand's ready flags and leave asks are cleared, so the next hand needs four new
  // readies.
  for (Chair& c : m_chairs) c.ready = false;
  m_leaveAsks = {};
  for (int u : Recipients()) {
    // Each recipient gets the new hand from its own point of view: a player sees his own tiles,
    // and an onlooker sees the watched chair's tiles only if allowed.
    const int viewer = ChairOf(u) >= 0 ? ChairOf(u) : WatchedChair(u);
    TableMessage m;
    m.toUser = u;
    m.code = NTF_NEW_HAND;
    m.body = BuildRecord(u, viewer).WriteNewHand();
    out.messages.push_back(std::move(m));
  }
  // The banker's first discard waits for the clients' opening.
  out.Append(EnterAwaitDiscard(m_banker, DealDelayMs()));
  return out;
}

// The clients open a hand with the dice (3.2 s a throw; the second throw when both its dice show),
// the deal (2 s) and the flower reveal (0.3 s per chair with flowers, then 0.3 s): nobody should
// discard before they are done.
int MahjongTable::DealDelayMs() const {
  // Example: dice 3, 4, 2, 5 with one chair holding flowers gives 3200*2 + 2000 + 300 + 300 + 500
  // = 9500 ms. A larger bot deal delay in the config wins.
  const int throws = m_dice[2] > 0 && m_dice[3] > 0 ? 2 : 1;
  int flowerChairs = 0;
  for (const Chair& c : m_chairs) flowerChairs += c.flowers.empty() ? 0 : 1;
  const int clients = 3200 * throws + 2000 + 300 * flowerChairs + 300 + 500;
  return std::max(clients, m_config.botDealDelayMs);
}

TableOutput MahjongTable::Discard(int chair, int tile, int replyTo) {
  TableOutput out;
  Chair& c = m_chairs[chair];
  // Example: a discard window where chair 1 could peng and the others have nothing: only chair 1
  // gets a nonzero word and is waited for.
  RemoveFromHand(chair, tile);
  c.river.push_back(tile);
  // The chair no longer holds a drawn tile, and the after-gang mark ends with the discard.
  m_drawnTile = TILE_NONE;
  m_afterGang = false;
  if (m_log) Log(json{{"ev", "discard"}, {"chair", chair}, {"tile", tile}}.dump());
  // The claim window is rebuilt for each discard. Each other chair gets an offer word, and a chair
  // with no option gets 0 and is never waited for.
  m_claims = ClaimWindow{};
  m_claims.giver = chair;
  m_claims.tile = tile;
  bool any = false;
  for (int o = 0; o < 4; ++o) {
    if (o == chair) continue;
    m_claims.words[o] = ClaimWord(o, chair, tile);
    any = any || m_claims.words[o] != 0;
  }
  if (replyTo != 0) Reply(out, replyTo, RESULT_SUCCESS);
  // Every client gets the discard, the discarder's own included: its client skips the echo
  // of a discard it made itself, and needs it when somebody else discarded in its name.
  TileDiscardedNote note{c.userId, chair, m_claims.words, tile};
  Notify(out, NTF_TILE_DISCARDED, [&](int) { return note.Write(); });
  // With no offers, the turn passes at once to the next chair in turn order.
  if (!any) {
    out.Append(EnterAwaitDraw(NextInTurn(chair)));
    return out;
  }
  SetPhase(Phase::CLAIMS);
  // STATUS_HOLDS_DRAWN is dropped: nobody holds a drawn tile while claims are open.
  m_status = STATUS_RUNNING;
  for (int o = 0; o < 4; ++o) {
    // Each bot offered a claim answers after a pause; the window's deadline covers the humans.
    if (m_claims.words[o] != 0 && m_chairs[o].bot) out.timers.push_back(Schedule(TimerKind::BOT, o, BotPauseMs()));
  }
  out.timers.push_back(Schedule(TimerKind::CLAIM_DEADLINE, -1, m_config.claimTimeS * 1000 + m_config.claimGraceMs));
  return out;
}

TableOutput MahjongTable::Draw(int chair, int replyTo) {
  TableOutput out;
  Chair& c = m_chairs[chair];
  const auto d = m_wall.DrawHead();
  // An empty head ends the hand drawn, with no winner.
  if (!d) {
    if (replyTo != 0) Reply(out, replyTo, RESULT_NO_TILE);
    if (m_log) Log(json{{"ev", "drawn"}}.dump());
    out.Append(EndHand(HandOutcome{}, TILE_NONE));
    return out;
  }
  LogDraw(chair, *d, false);
  c.hand.push_back(d->tile);
  m_drawnTile = d->tile;
  m_afterGang = false;
  const int flags = Wins(chair, TILE_NONE) ? DrawRecord::MAY_WIN : 0;
  if (replyTo != 0) {
    // A reply to a client drawing for another chair hides the tile and the may-win flag unless
    // that client may see the chair.
    const bool sees = CanSee(replyTo, chair);
    Reply(out, replyTo, RESULT_SUCCESS,
          DrawRecord{chair, sees ? d->tile : TILE_HIDDEN, d->position, sees ? flags : 0}.Write());
  }
  // Everybody is notified, the drawer included, and nobody gets the may-win flag this way.
  Notify(out, NTF_TILE_DRAWN, [&](int u) {
    return DrawRecord{chair, CanSee(u, chair) ? d->tile : TILE_HIDDEN, d->position, 0}.Write();
  });
  out.Append(EnterAwaitDiscard(chair));
  return out;
}

// Decides a claim or rob window. It finds the best standing claim, then waits if an undecided
// offer could still beat it. If nothing is pending, it passes the silent chairs and settles: the
// turn moves on, the rob is granted to the owner, or the best claim is laid or granted. requester
// is the chair whose request triggered the call, or -1 for a pass, deadline or departure.
TableOutput MahjongTable::ResolveClaims(int requester, bool timeUp) {
  TableOutput out;
  const int giver = m_claims.giver;
  int best = -1;
  int bestRank = -1;
  // The best standing claim is found. On a tie the lower chair keeps it, since a later chair must
  // rank strictly higher to replace it.
  for (int c = 0; c < 4; ++c) {
    const ClaimAnswer& a = m_claims.answers[c];
    if (a.state != Answer::CLAIMED || a.lost) continue;
    const int rank = ClaimRank(a.op, giver, c);
    if (rank > bestRank) best = c, bestRank = rank;
  }
  bool waiting = false;
  // The window waits while any undecided chair's offer could outrank the best claim. Example:
  // chair 2 discards, chair 1 claims chi (100), and chair 0, holding a pair, has not answered
  // (200). The chi is held, and once chair 0 passes the chi wins.
  for (int c = 0; c < 4; ++c) {
    if (m_claims.answers[c].state == Answer::UNDECIDED && m_claims.words[c] != 0 &&
        ClaimRank(m_claims.words[c], giver, c) > bestRank) {
      waiting = true;
    }
  }
  const int requesterUser = requester >= 0 ? m_chairs[requester].userId : 0;
  if (waiting) {
    if (requester >= 0) {
      m_claims.answers[requester].held = true;
      Reply(out, requesterUser, RESULT_CLAIM_HELD);
      Event("chair %d's %s of tile %d from chair %d is held: a higher claim may still come", requester,
            ClaimName(m_claims.answers[requester].op), m_claims.tile, giver);
    }
    return out;
  }
  // Nothing higher can come. The silent chairs are passed, and every claim but the best is marked
  // lost, so its retries are refused.
  for (int c = 0; c < 4; ++c) {
    ClaimAnswer& a = m_claims.answers[c];
    if (a.state == Answer::UNDECIDED) a.state = Answer::PASSED;
    if (a.state == Answer::CLAIMED && c != best) a.lost = true;
  }
  if (best < 0) {
    // Everybody passed. The clients' count-downs still run: time-up lets each of them expire
    // at once, so the next player draws (or the gang's owner retries) without waiting.
    if (timeUp) Notify(out, NTF_TIME_UP, [](int) { return BodyData(16, 0); });
    // Nobody robbed the added gang. It is granted to its owner, who lays it on his retry or at the
    // new deadline.
    if (m_phase == Phase::ROB) {
      m_claims.granted = giver;
      // The epoch bump cancels the window's earlier bot and deadline timers before new ones are
      // set.
      ++m_epoch;
      if (m_chairs[giver].bot) out.timers.push_back(Schedule(TimerKind::BOT, giver, BotQuickMs()));
      out.timers.push_back(Schedule(TimerKind::CLAIM_DEADLINE, -1, m_config.claimTimeS * 1000 + m_config.claimGraceMs));
      return out;
    }
    const int next = NextInTurn(giver);
    const bool drawHeld = m_claims.heldDraw == next;
    out.Append(EnterAwaitDraw(next));
    // The draw another client sent in the absent chair's name while the window was open: its
    // wait for the chair was over then, so the chair draws now.
    if (drawHeld) out.Append(Draw(next, 0));
    return out;
  }
  // The requester's own claim won with nothing pending, so it is laid now and answered in the
  // reply.
  if (best == requester) return PerformClaim(best, false, requesterUser);
  // The requester lost to a claim that had been held earlier.
  if (requester >= 0) {
    Event("chair %d's %s of tile %d is refused: chair %d's %s outranks it", requester,
          ClaimName(m_claims.answers[requester].op), m_claims.tile, best, ClaimName(m_claims.answers[best].op));
    Reply(out, requesterUser, RESULT_REFUSED);
  }
  // A held claim won: its client retries at its count-down's end, which time-up brings now.
  m_claims.granted = best;
  ++m_epoch;
  Event("chair %d's held %s of tile %d won: time-up sent, its retry awaited", best, ClaimName(m_claims.answers[best].op),
        m_claims.tile);
  Notify(out, NTF_TIME_UP, [](int) { return BodyData(16, 0); });
  if (m_chairs[best].bot) out.timers.push_back(Schedule(TimerKind::BOT, best, BotQuickMs()));
  out.timers.push_back(Schedule(TimerKind::CLAIM_DEADLINE, -1, m_config.claimTimeS * 1000 + m_config.claimGraceMs));
  return out;
}

// True while a present chair with an offer has not answered. A chair that went away after the
// offer was made does not count.
bool MahjongTable::PresentClaimUndecided() const {
  for (int c = 0; c < 4; ++c) {
    if (m_claims.words[c] != 0 && m_claims.answers[c].state == Answer::UNDECIDED && !m_chairs[c].absent) return true;
  }
  return false;
}

TableOutput MahjongTable::PerformClaim(int chair, bool notifyActor, int replyTo) {
  TableOutput out;
  Chair& c = m_chairs[chair];
  const ClaimAnswer a = m_claims.answers[chair];
  const int giver = m_claims.giver;
  const int tile = m_claims.tile;
  const int except = notifyActor ? 0 : c.userId;
  if (m_claims.granted == chair) {
    // A held claim that won: the claimer learns of its meld from its retry's answer, or, at the
    // deadline, from the notifications.
    Event("chair %d's held %s of tile %d is laid %s", chair, ClaimName(a.op), tile,
          notifyActor ? "at the deadline; the claimer is told by notification"
          : replyTo != 0 ? "on its retry; the claimer is told by the retry's answer only"
                         : "with no answer and no notification to the claimer");
  }

  if (a.op == MJOP_HU) {
    if (replyTo != 0) Reply(out, replyTo, RESULT_SUCCESS);
    HandOutcome o;
    o.winner = chair;
    o.payer = giver;
    // A robbing hu takes the gang tile from the owner's hand, where it still is. A hu on a discard
    // takes the tile back from the end of the giver's river.
    if (m_phase == Phase::ROB) {
      o.kind = WinKind::ROBBING;
      RemoveFromHand(giver, tile);
    } else {
      o.kind = WinKind::ON_DISCARD;
      if (!m_chairs[giver].river.empty()) m_chairs[giver].river.pop_back();
    }
    // The seven-pairs check runs with the tile as an extra, before it joins the hand; the joker
    // check runs afterwards on the full hand.
    o.sevenPairs = WinsAsSevenPairsOnly(chair, tile);
    const int jokerCode = JokerCode();
    c.hand.push_back(tile);
    o.noJoker = std::none_of(c.hand.begin(), c.hand.end(),
                             [&](int id) { return jokerCode != 0 && TileSet::Code(id) == jokerCode; });
    if (m_log) Log(json{{"ev", "hu"}, {"chair", chair}, {"kind", o.kind == WinKind::ROBBING ? HU_ROBBING : HU_ON_DISCARD},
             {"tile", tile}, {"from", giver}}.dump());
    out.Append(EndHand(o, tile));
    return out;
  }

  // The claimer's tiles leave his hand and the discard leaves the giver's river. The meld lists
  // the claimed tile first.
  for (int id : a.tiles) RemoveFromHand(chair, id);
  if (!m_chairs[giver].river.empty()) m_chairs[giver].river.pop_back();
  TableMeld meld;
  meld.claimed = tile;
  meld.from = giver;
  meld.tiles = {tile};
  meld.tiles.insert(meld.tiles.end(), a.tiles.begin(), a.tiles.end());
  meld.family = a.op == MJOP_PENG ? FAMILY_PENG : a.op == MJOP_CHI ? FAMILY_CHI : FAMILY_EXPOSED_GANG;
  c.melds.push_back(meld);
  const char* name = a.op == MJOP_PENG ? "peng" : a.op == MJOP_CHI ? "chi" : "exposed_gang";
  if (m_log) Log(json{{"ev", name}, {"chair", chair}, {"from", giver}, {"tile", tile}, {"tiles", a.tiles}}.dump());
  std::array<int, 4> shown{tile, TILE_NONE, TILE_NONE, TILE_NONE};
  // shown holds the claimed tile, then up to three of the claimer's tiles, with TILE_NONE padding
  // a peng or chi.
  for (size_t k = 0; k < a.tiles.size() && k < 3; ++k) shown[k + 1] = a.tiles[k];
  m_drawnTile = TILE_NONE;
  m_afterGang = false;

  if (a.op == MJOP_GANG) {
    m_gangs.push_back(GangPayment{chair, giver, FAMILY_EXPOSED_GANG});
    // If the tail has no tile, the gang is still laid, with an empty WallDraw in the reply and no
    // may-win flag.
    const auto d = m_wall.DrawTail();
    const WallDraw draw = d ? *d : WallDraw{};
    if (d) {
      LogDraw(chair, draw, true);
      c.hand.push_back(draw.tile);
      m_drawnTile = draw.tile;
      m_afterGang = true;
    }
    const int flags = d && Wins(chair, TILE_NONE) ? DrawRecord::MAY_WIN : 0;
    if (replyTo != 0) Reply(out, replyTo, RESULT_SUCCESS, DrawRecord{chair, draw.tile, draw.position, flags}.Write());
    GangAnnouncedNote note{chair, giver, tile, GANG_NOTE_EXPOSED, {}};
    Notify(out, NTF_GANG_ANNOUNCED, [&](int) { return note.Write(); }, except);
    Notify(out, NTF_GANG_EXPOSED, [&](int u) {
      return MeldRecord{IdentityOf(chair), giver, shown, 0, CanSee(u, chair) ? draw.tile : TILE_HIDDEN, draw.position}.Write();
    }, except);
  } else {
    if (replyTo != 0) Reply(out, replyTo, RESULT_SUCCESS);
    const bool peng = a.op == MJOP_PENG;
    Notify(out, peng ? NTF_PENG_ANNOUNCED : NTF_CHI_ANNOUNCED,
           [&](int) { return ChairNote{IdentityOf(chair), 0}.Write(); }, except);
    Notify(out, peng ? NTF_PENG_MELD : NTF_CHI_MELD,
           [&](int) { return MeldRecord{IdentityOf(chair), giver, shown, 0, 0, 0}.Write(); }, except);
  }
  // For every claim but a hu, the claimer is now in turn to discard.
  out.Append(EnterAwaitDiscard(chair));
  return out;
}

// A human's draw deadline is the claim time plus the turn grace, and a bot draws after the quick
// pause. A departed player's draw is also scheduled for the table to play.
TableOutput MahjongTable::EnterAwaitDraw(int chair) {
  TableOutput out;
  SetPhase(Phase::AWAIT_DRAW);
  m_current = chair;
  m_status = STATUS_RUNNING;
  if (m_chairs[chair].bot) {
    out.timers.push_back(Schedule(TimerKind::BOT, chair, BotQuickMs()));
  } else {
    out.timers.push_back(Schedule(TimerKind::TURN_DEADLINE, chair, m_config.claimTimeS * 1000 + m_config.turnGraceMs));
    if (m_chairs[chair].left) ScheduleLeftTurn(out);
  }
  return out;
}

TableOutput MahjongTable::EnterAwaitDiscard(int chair, int dealDelayMs) {
  TableOutput out;
  // SetPhase clears m_opening, so the opening wait set below covers only this discard.
  SetPhase(Phase::AWAIT_DISCARD);
  m_current = chair;
  m_status = STATUS_RUNNING | STATUS_HOLDS_DRAWN;
  // Only StartHand passes a deal delay here, pushing the first discard's bot timer and deadline
  // past the opening.
  if (m_chairs[chair].bot) {
    out.timers.push_back(Schedule(TimerKind::BOT, chair, dealDelayMs + BotPauseMs()));
  } else {
    out.timers.push_back(
        Schedule(TimerKind::TURN_DEADLINE, chair, dealDelayMs + m_config.discardTimeS * 1000 + m_config.turnGraceMs));
    if (dealDelayMs > 0) {
      // Should the banker leave before the clients have opened the hand, his discard waits for
      // the opening's end as theirs would.
      m_opening = true;
      out.timers.push_back(Schedule(TimerKind::OPENING_END, chair, dealDelayMs));
    }
    if (m_chairs[chair].left) ScheduleLeftTurn(out);
  }
  return out;
}

void MahjongTable::ScheduleLeftTurn(TableOutput& out) {
  // Nothing is scheduled during the opening; OPENING_END schedules a departed banker's discard
  // afterwards.
  if (m_opening) return;
  out.timers.push_back(Schedule(TimerKind::LEFT_TURN, m_current, AbsentTurnWaitMs(m_current)));
}

// Waits 3 s, plus 3 s for each bot met in turn order before the first present human. Empty and
// absent chairs are skipped, and at most three chairs are looked at. Example: from chair 0, with
// chair 3 a bot and chair 2 a human, the wait is 6000 ms; with three bots it is 12000 ms.
int MahjongTable::AbsentTurnWaitMs(int chair) const {
  int seconds = 3;
  int c = chair;
  for (int step = 0; step < 3; ++step) {
    c = NextInTurn(c);
    const Chair& next = m_chairs[c];
    if (!next.seated || next.absent) continue;
    if (!next.bot) break;
    seconds += 3;
  }
  return seconds * 1000;
}

int MahjongTable::BotPauseMs() {
  // A negative minimum counts as 0, and a maximum below the minimum counts as the minimum. Equal
  // bounds skip the generator.
  const int low = std::max(0, m_config.botPaceMinMs);
  const int high = std::max(low, m_config.botPaceMaxMs);
  if (high == low) return low;
  return std::uniform_int_distribution<int>(low, high)(m_paceRng);
}

// Nobody thinks about a draw; half a second lets the eye follow the turn passing on.
int MahjongTable::BotQuickMs() const { return std::clamp(m_config.botPaceMinMs, 0, 500); }

TableOutput MahjongTable::EndHand(const HandOutcome& outcomeIn, int winTile) {
  TableOutput out;
  HandOutcome outcome = outcomeIn;
  // The hand's gang payments go into the outcome, so Settlement counts them along with the win.
  outcome.gangs = m_gangs;
  const SettlementResult s = Settlement::Compute(outcome);
  RoundResultRecord r;
  r.flags = outcome.kind == WinKind::NONE ? RoundResultRecord::FLAG_DRAWN : RoundResultRecord::FLAG_WIN_TILE_IN_LIST;
  r.seatCount = 4;
  r.banker = m_banker;
  r.silverPerPoint = m_config.silverStake;
  for (int c = 0; c < 4; ++c) {
    Chair& ch = m_chairs[c];
    r.scoreBefore[c] = ch.score;
    r.silverBefore[c] = ch.silver;
    r.points[c] = s.points[c];
    // Silver is points times the stake, so 3 points at a stake of 50 is 150 silver. Score and
    // silver totals carry over to the next hand.
    r.silver[c] = s.points[c] * m_config.silverStake;
    ch.score += r.points[c];
    ch.silver += r.silver[c];
    ch.lastSilver = r.silver[c];
    r.finalTiles[c] = ch.hand;
    r.win[c] = c == outcome.winner ? 1 : 0;
    // The seat entries count in points: the client turns them into silver with the record's
    // silver per point.
    RoundSeatEntry e;
    if (c == outcome.winner) {
      // Only the winner's entry lists the scoring items; each entry carries its own points and
      // gang points.
      for (int k = 0; k < ITEM_COUNT; ++k) e.items[k] = s.items[k];
    }
    e.total = s.points[c];
    e.kongPoints = s.gangPoints[c];
    e.kongSecond = e.kongPoints;
    r.seats.push_back(e);
  }
  r.word676 = -1;
  r.firstShown = outcome.winner;
  r.winTile = outcome.kind == WinKind::NONE ? TILE_NONE : winTile;
  r.itemNames = Settlement::ItemNames();
  // The players whom the result is booked to, by chair.
  if (m_log) Log(json{{"ev", "result"}, {"winner", outcome.winner}, {"points", r.points}, {"silver", r.silver},
                      {"users", Users()}}.dump());
  m_lastResult = r;
  SetPhase(Phase::IDLE);
  m_status = 0;
  ++m_handsPlayed;
  // The banker keeps his chair after a drawn hand or his own win, and the role passes to the next
  // chair in turn order when somebody else wins.
  if (outcome.kind != WinKind::NONE && outcome.winner != m_banker) m_banker = NextInTurn(m_banker);
  // The record is written once, and the same body goes to every recipient.
  const BodyData body = r.Write();
  Notify(out, NTF_HAND_RESULT, [&](int) { return body; });
  for (int c = 0; c < 4; ++c) {
    m_chairs[c].ready = false;
    // Each bot readies itself after botReadyMs; humans must send ready themselves.
    if (m_chairs[c].bot) out.timers.push_back(Schedule(TimerKind::BOT_READY, c, m_config.botReadyMs));
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Time-outs, bots and the table acting for silent chairs

TableOutput MahjongTable::HandleTimer(uint64_t token) {
  TableOutput out;
  // Each token is acted on once: it is erased before acting, so a timer that already fired, or one
  // never issued, does nothing.
  auto it = m_timers.find(token);
  if (it == m_timers.end()) return out;
  const Timer t = it->second;
  m_timers.erase(it);
  // Bot readiness checks the phase instead of the epoch. It acts only while the table is idle and
  // the chair still holds a bot.
  if (t.kind == TimerKind::BOT_READY) {
    if (m_phase == Phase::IDLE && ValidChair(t.chair) && m_chairs[t.chair].bot) out.Append(OnReady(t.chair));
    return out;
  }
  // A leave request outlives the turns that pass while it is answered.
  if (t.kind == TimerKind::BOT_LEAVE_ANSWER) return BotAnswersLeave(t.chair, t.asker);
  // Every other timer belongs to the phase it was scheduled in. SetPhase and a granted claim bump
  // the epoch, and older timers are dropped here.
  if (t.epoch != m_epoch) return out;
  switch (t.kind) {
    case TimerKind::BOT:
      return BotAct(t.chair);
    case TimerKind::TURN_DEADLINE:
    case TimerKind::CLAIM_DEADLINE:
      return Deadline(t.chair);
    case TimerKind::LEFT_TURN:
      // A player who came back into his chair meanwhile plays his turn himself.
      if (ValidChair(t.chair) && m_chairs[t.chair].left) return ServerActsFor(t.chair);
      return out;
    case TimerKind::OPENING_END:
      m_opening = false;
      // A departed banker's first discard is scheduled now that the opening is over.
      if (m_chairs[m_current].left) ScheduleLeftTurn(out);
      return out;
    case TimerKind::BOT_READY:
    case TimerKind::BOT_LEAVE_ANSWER:
      break;
  }
  return out;
}

TableOutput MahjongTable::Deadline(int chair) {
  // In a turn, the table plays for the chair. The event is logged only for a present human whose
  // own client let the time run out.
  if (m_phase == Phase::AWAIT_DRAW || m_phase == Phase::AWAIT_DISCARD) {
    if (ValidChair(chair) && chair == m_current && !m_chairs[chair].bot && !m_chairs[chair].absent) {
      Event("chair %d's turn ran out: the table %s for it", chair, m_phase == Phase::AWAIT_DRAW ? "draws" : "plays");
    }
    return ServerActsFor(chair);
  }
  if (m_phase != Phase::CLAIMS && m_phase != Phase::ROB) return TableOutput{};
  // A granted claim that was never retried is settled here.
  if (m_claims.granted >= 0) {
    // The winning held claim was never retried: settle it, telling its owner too.
    if (m_phase == Phase::ROB && m_claims.granted == m_claims.giver) {
      Event("chair %d's held added gang of tile %d is laid at the deadline; the actor is told by notification",
            m_claims.giver, m_claims.tile);
      return FinishAddedGang(m_claims.giver, true, 0);
    }
    return PerformClaim(m_claims.granted, true, 0);
  }
  // Otherwise the silent chairs pass, and the window resolves as if the last one had answered.
  for (auto& a : m_claims.answers) {
    if (a.state == Answer::UNDECIDED) a.state = Answer::PASSED;
  }
  return ResolveClaims(-1);
}

TableOutput MahjongTable::ServerActsFor(int chair) {
  TableOutput out;
  // In a claim window, or for a chair not in turn, nothing happens.
  if (m_phase == Phase::AWAIT_DRAW && m_current == chair) return Draw(chair, 0);
  if (m_phase != Phase::AWAIT_DISCARD || m_current != chair) return out;
  Chair& c = m_chairs[chair];
  for (int id : c.hand) {
    // Lay the flower out and tell everybody, its owner included (its client did not ask).
    if (TileSet::IsFlower(id)) return ReplaceFlower(chair, id, 0, true);
  }
  // The bot heuristic chooses the tile the table discards.
  const int tile = SensibleBot::BestDiscard(c.hand, JokerCode(), SetsLeft(chair), nullptr);
  return Discard(chair, tile, 0);
}

// Builds what a bot brain sees: its hand, its meld count, the codes of its pengs, the joker code,
// whether a tail tile remains, and the kind of decision it faces.
BotSituation MahjongTable::SituationFor(int chair) const {
  const Chair& c = m_chairs[chair];
  BotSituation s;
  s.chair = chair;
  s.hand = c.hand;
  s.meldCount = static_cast<int>(c.melds.size());
  for (const TableMeld& m : c.melds) {
    if (m.family == FAMILY_PENG) s.pengCodes.push_back(TileSet::Code(m.claimed));
  }
  s.jokerCode = JokerCode();
  s.canReplace = m_wall.CanDrawTail();
  // The kind follows the phase: its own discard turn, its draw, or an open offer in a claim or rob
  // window. HELD covers every other case, such as being out of turn or having answered already.
  if (m_phase == Phase::AWAIT_DISCARD && m_current == chair) {
    s.kind = BotSituation::OWN_TURN;
  } else if (m_phase == Phase::AWAIT_DRAW && m_current == chair) {
    s.kind = BotSituation::DRAW;
  } else if ((m_phase == Phase::CLAIMS || m_phase == Phase::ROB) &&
             m_claims.answers[chair].state == Answer::UNDECIDED && m_claims.words[chair] != 0) {
    s.kind = m_phase == Phase::ROB ? BotSituation::ROB : BotSituation::CLAIM;
    s.tile = m_claims.tile;
    s.word = m_claims.words[chair];
    s.fromChair = m_claims.giver;
  } else {
    s.kind = BotSituation::HELD;
  }
  return s;
}

TableOutput MahjongTable::BotAct(int chair) {
  TableOutput out;
  if (!ValidChair(chair) || !m_chairs[chair].bot) return out;
  Chair& c = m_chairs[chair];
  const bool granted = (m_phase == Phase::CLAIMS || m_phase == Phase::ROB) && m_claims.granted == chair;
  if (granted) {
    // A held claim of this bot won: send it again, as a client does at its count-down's end.
    BotAction again;
    // In a rob window, the owner's grant is the added gang itself. Any other grant is the claim
    // stored in its answer, rebuilt with the same tiles.
    if (m_phase == Phase::ROB && chair == m_claims.giver) {
      again.kind = BotAction::ADDED_GANG;
      again.tile = m_claims.tile;
    } else {
      const ClaimAnswer& a = m_claims.answers[chair];
      again.kind = a.op == MJOP_HU ? BotAction::HU : a.op == MJOP_PENG ? BotAction::PENG
                 : a.op == MJOP_CHI ? BotAction::CHI : BotAction::EXPOSED_GANG;
      again.tile = m_claims.tile;
      for (size_t k = 0; k < a.tiles.size() && k < 3; ++k) again.tiles[k] = a.tiles[k];
    }
    return RunBotAction(chair, again);
  }
  const BotSituation s = SituationFor(chair);
  // A bot with nothing to decide waits.
  if (s.kind == BotSituation::HELD) return out;
  const uint64_t epoch = m_epoch;
  const ClaimAnswer before = (m_phase == Phase::CLAIMS || m_phase == Phase::ROB) ? m_claims.answers[chair] : ClaimAnswer{};
  out.Append(RunBotAction(chair, c.brain->Decide(s)));
  // The move counts as made when the epoch changed (a phase change or grant) or the bot's claim
  // answer changed (a pass or a held claim). A refused request changes neither.
  const bool moved = m_epoch != epoch ||
                     ((m_phase == Phase::CLAIMS || m_phase == Phase::ROB) && m_claims.answers[chair].state != before.state);
  if (!moved) {
    // The brain's move did not fit (a script out of step): play the sensible move instead.
    SensibleBot fallback;
    out.Append(RunBotAction(chair, fallback.Decide(SituationFor(chair))));
    const bool movedNow = m_epoch != epoch ||
                          ((m_phase == Phase::CLAIMS || m_phase == Phase::ROB) && m_claims.answers[chair].state != before.state);
    // As a last resort the table plays the turn itself. In a claim window this does nothing, and
    // the window's deadline settles the bot's offer.
    if (!movedNow) out.Append(ServerActsFor(chair));
  }
  return out;
}

TableOutput MahjongTable::RunBotAction(int chair, const BotAction& a) {
  TableOutput out;
  const Identity id = IdentityOf(chair);
  const int user = id.userId;
  // Bot moves go through HandleRequest as the bot's user, so they meet the same checks as a
  // client's; Reply drops the replies addressed to the bot.
  auto send = [&](int code, const BodyData& body) { out.Append(HandleRequest(user, code, body)); };
  // Every meld request is built from one record: the target tile first, then the bot's chosen
  // tiles.
  MeldRecord claim{id, m_claims.giver, {a.tile, a.tiles[0], a.tiles[1], a.tiles[2]}, 0, 0, 0};
  switch (a.kind) {
    case BotAction::NONE:
      break;
    case BotAction::DRAW:
      send(REQ_DRAW, DrawBody{id, 0, id.table, chair, user}.Write());
      break;
    case BotAction::DISCARD: {
      DiscardBody d;
      d.seat = id;
      d.senderTable = id.table, d.senderChair = chair, d.senderUserId = user;
      d.tiles = {a.tile};
      send(REQ_DISCARD, d.Write());
      break;
    }
    case BotAction::PASS:
      send(REQ_PASS, PassBody{id, m_claims.giver, m_claims.tile}.Write());
      break;
    case BotAction::PENG:
      claim.tiles[3] = TILE_NONE;
      // As a client does, the bot sends the intent first and then the meld.
      send(REQ_PENG_CLAIM, claim.Write());
      send(REQ_PENG_MELD, claim.Write());
      break;
    case BotAction::CHI:
      claim.tiles[3] = TILE_NONE;
      send(REQ_CHI_CLAIM, claim.Write());
      send(REQ_CHI_MELD, claim.Write());
      break;
    case BotAction::EXPOSED_GANG:
      claim.kind = GANG_CLAIM_EXPOSED;
      send(REQ_GANG_CLAIM, claim.Write());
      send(REQ_GANG_EXPOSED, claim.Write());
      break;
    case BotAction::CONCEALED_GANG:
      claim.otherChair = chair;
      claim.kind = GANG_CLAIM_CONCEALED;
      send(REQ_GANG_CLAIM, claim.Write());
      send(REQ_GANG_CONCEALED, claim.Write());
      break;
    case BotAction::ADDED_GANG:
      claim.otherChair = chair;
      claim.kind = GANG_CLAIM_ADDED;
      // Inside his own rob window, the bot's added gang is a retry, so it is sent without a new
      // intent.
      if (!(m_phase == Phase::ROB && m_claims.giver == chair)) send(REQ_GANG_CLAIM, claim.Write());
      send(REQ_GANG_ADDED, claim.Write());
      break;
    case BotAction::HU: {
      // The kind of hu follows the phase: self-drawn in the bot's own turn, on the discard in a
      // claim window, and robbing in a rob window.
      HuBody h{id, chair, m_drawnTile, HU_SELF_DRAWN, 0};
      if (m_phase == Phase::CLAIMS) h = HuBody{id, m_claims.giver, m_claims.tile, HU_ON_DISCARD, 0};
      if (m_phase == Phase::ROB) h = HuBody{id, m_claims.giver, m_claims.tile, HU_ROBBING, GANG_NOTE_ADDED};
      send(REQ_HU, h.Write());
      break;
    }
    case BotAction::FLOWER:
      send(REQ_FLOWER_REPLACE, FlowerBody{id, a.tile}.Write());
      break;
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Helpers

void MahjongTable::SetPhase(Phase phase) {
  // Each phase change ends the opening and bumps the epoch. HandleTimer then ignores timers
  // scheduled earlier, except bot readiness and leave answers.
  m_phase = phase;
  m_opening = false;
  ++m_epoch;
}

TimerRequest MahjongTable::Schedule(TimerKind kind, int chair, int delayMs) {
  // Tokens count up and are not reused. Each timer remembers the epoch it was set in, and a
  // negative delay is sent as 0.
  const uint64_t token = m_nextToken++;
  m_timers[token] = Timer{kind, chair, m_epoch};
  return TimerRequest{token, delayMs < 0 ? 0 : delayMs};
}

int MahjongTable::ChairOf(int userId) const {
  // User 0 never matches, and only seated chairs match; -1 means not seated.
  if (userId == 0) return -1;
  for (int c = 0; c < 4; ++c) {
    if (m_chairs[c].seated && m_chairs[c].userId == userId) return c;
  }
  return -1;
}

int MahjongTable::WatchedChair(int userId) const {
  auto it = m_onlookers.find(userId);
  return it == m_onlookers.end() ? -1 : it->second;
}

// A player sees his own chair. An onlooker sees only the chair he watches, and only after its
// player has allowed him.
bool MahjongTable::CanSee(int userId, int chair) const {
  if (!ValidChair(chair)) return false;
  if (ChairOf(userId) == chair) return true;
  return WatchedChair(userId) == chair && m_chairs[chair].watchersAllowed.count(userId) != 0;
}

std::array<int, 4> MahjongTable::Users() const {
  std::array<int, 4> users{};
  // Empty chairs show as 0.
  for (int c = 0; c < 4; ++c) users[c] = m_chairs[c].seated ? m_chairs[c].userId : 0;
  return users;
}

// Lists the humans at the table first, then the onlookers; bots get no messages.
std::vector<int> MahjongTable::Recipients() const {
  std::vector<int> users;
  for (const Chair& c : m_chairs) {
    if (c.seated && !c.bot) users.push_back(c.userId);
  }
  for (const auto& [user, chair] : m_onlookers) users.push_back(user);
  return users;
}

Identity MahjongTable::IdentityOf(int chair) const {
  return Identity{m_chairs[chair].userId, m_config.roomId, m_config.tableNo, chair};
}

int MahjongTable::ClaimWord(int chair, int discarder, int tile) const {
  const int code = TileSet::Code(tile);
  // An absent chair cannot answer: offering it a claim would only hold up every discard.
  if (code <= 0 || TileSet::IsFlower(tile) || m_chairs[chair].absent) return 0;
  const CodeCounts counts = TileSet::Count(m_chairs[chair].hand);
  int word = 0;
  if (counts[code] >= 2) word |= MJOP_PENG;
  // A gang offer needs three tiles of the code in hand and a tail tile for the replacement.
  if (counts[code] >= 3 && m_wall.CanDrawTail()) word |= MJOP_GANG;
  // Chi is offered only to the chair next after the discarder, and only on a suited code. With v
  // as the value 1 to 9, for example v = 3, the holder needs values 1 and 2, 2 and 4, or 4 and 5;
  // values outside 1 to 9 never count.
  if (chair == NextInTurn(discarder) && TileSet::IsSuitedCode(code)) {
    const int v = code % 10;
    auto has = [&](int dv) { return v + dv >= 1 && v + dv <= 9 && counts[code + dv] > 0; };
    if ((has(-2) && has(-1)) || (has(-1) && has(1)) || (has(1) && has(2))) word |= MJOP_CHI;
  }
  if (Wins(chair, tile)) word |= MJOP_HU;
  // The pass bit is added only beside a real option, so a chair with nothing to do keeps 0 and is
  // not waited for.
  if (word != 0) word |= MJOP_PASS;
  return word;
}

int MahjongTable::RobWord(int chair, int tile) const {
  // Only a win can rob an added gang, and an absent chair is never offered one.
  return !m_chairs[chair].absent && Wins(chair, tile) ? (MJOP_HU | MJOP_PASS) : 0;
}

namespace {

// Counts a hand plus an optional extra tile by code, leaving out flowers and codes of 0 or less.
// Tiles of the joker code go to jokers instead of counts, and total counts both.
void SplitJokers(const std::vector<int>& hand, int extra, int jokerCode, CodeCounts& counts, int& jokers, int& total) {
  counts = CodeCounts{};
  jokers = 0;
  total = 0;
  auto add = [&](int id) {
    const int code = TileSet::Code(id);
    if (code <= 0 || TileSet::IsFlower(id)) return;
    ++total;
    if (jokerCode != 0 && code == jokerCode) {
      ++jokers;
    } else {
      ++counts[code];
    }
  };
  for (int id : hand) add(id);
  if (extra != TILE_NONE) add(extra);
}

}  // namespace

bool MahjongTable::Wins(int chair, int extraTile) const {
  CodeCounts counts;
  int jokers = 0, total = 0;
  SplitJokers(m_chairs[chair].hand, extraTile, JokerCode(), counts, jokers, total);
  const int sets = SetsLeft(chair);
  // A win needs exactly two more tiles than three per set still to make: 14 tiles when SetsLeft
  // gives 4, 11 when it gives 3.
  if (total != 3 * sets + 2) return false;
  return HandShape::IsWinning(counts, jokers, sets);
}

// Splits the hand the same way as Wins, without the tile-count check.
bool MahjongTable::WinsAsSevenPairsOnly(int chair, int extraTile) const {
  CodeCounts counts;
  int jokers = 0, total = 0;
  SplitJokers(m_chairs[chair].hand, extraTile, JokerCode(), counts, jokers, total);
  return HandShape::WinsOnlyAsSevenPairs(counts, jokers, SetsLeft(chair));
}

// Removes the first copy of the id. Returns false when the hand lacks it, leaving the hand
// unchanged.
bool MahjongTable::RemoveFromHand(int chair, int tile) {
  auto& hand = m_chairs[chair].hand;
  auto it = std::find(hand.begin(), hand.end(), tile);
  if (it == hand.end()) return false;
  hand.erase(it);
  return true;
}

// Takes up to n tiles of the code: preferred ids first if held, then the hand from the front. The
// index stays put after an erase so the next tile is not skipped, and fewer than n come back when
// the hand runs short.
std::vector<int> MahjongTable::TakeOfCode(int chair, int code, size_t n, const std::vector<int>& preferred) {
  std::vector<int> taken;
  auto& hand = m_chairs[chair].hand;
  for (int id : preferred) {
    if (taken.size() < n && TileSet::Code(id) == code && RemoveFromHand(chair, id)) taken.push_back(id);
  }
  for (size_t i = 0; i < hand.size() && taken.size() < n;) {
    if (TileSet::Code(hand[i]) == code) {
      taken.push_back(hand[i]);
      hand.erase(hand.begin() + static_cast<long>(i));
    } else {
      ++i;
    }
  }
  return taken;
}

// Builds the table record for one viewer. Public state is the same for everyone; the viewer
// chair's tiles are filled in only when CanSee allows.
TableInfoRecord MahjongTable::BuildRecord(int viewerUserId, int viewerChair) const {
  TableInfoRecord t;
  for (int c = 0; c < 4; ++c) {
    t.absent[c] = m_chairs[c].absent ? 1 : 0;
    t.lastSilver[c] = m_chairs[c].lastSilver;
    t.totalSilver[c] = m_chairs[c].silver;
  }
  t.handNumber = m_handNumber;
  t.silverStake = m_config.silverStake;
  t.pointStake = m_config.pointStake;
  t.banker = m_banker;
  // While a discard waits for claims the turn is already the next chair's: a client that rebuilds
  // the table from the record then puts the discard back in the middle, as the chair before the
  // one in turn played it, rather than taking the last river tile of some other chair.
  t.currentChair = m_phase == Phase::CLAIMS && m_claims.giver >= 0 ? (m_claims.giver + 3) % 4 : m_current;
  t.status = m_status;
  t.discardTime = m_config.discardTimeS;
  t.silverTable = m_config.silverTable;
  t.dice = m_dice;
  t.quickPass = m_config.quickPass;
  t.fifthButton = 1;
  t.concealedGangFace = 0;
  t.jokerSortFlag = 0;
  t.substituteFlag = 0;
  t.wallStart = m_wall.BreakPosition();
  t.indicatorPosition = m_wall.IndicatorPosition();
  // Before the first hand there is no joker or indicator, so both are sent as TILE_NONE.
  t.joker1 = m_phase == Phase::IDLE && m_handNumber == 0 ? TILE_NONE : m_joker1;
  t.joker2 = TILE_NONE;
  t.indicatorTile = m_handNumber == 0 ? TILE_NONE : m_wall.IndicatorTile();
  t.tailTaken = m_wall.TailCounter();
  // The client marks the places from the break up to this place as taken: the head is a wall
  // place, not a count (they agree only for a break at place 0).
  t.wallHead = m_wall.HeadPosition();
  t.claimTime = m_config.claimTimeS;
  t.autoPlayDelay = 0;
  t.minHands = m_config.minHands;
  for (int c = 0; c < 4; ++c) {
    const Chair& ch = m_chairs[c];
    for (const TableMeld& m : ch.melds) {
      SnapshotMeld s;
      s.source = m.from;
      // A concealed gang's snapshot puts tiles 1 and 2 first and tile 0 third. Other melds put the
      // claimed tile, tiles[0], third and pad a short meld with TILE_NONE.
      if (m.family == FAMILY_CONCEALED_GANG) {
        s.tiles = {m.tiles[1], m.tiles[2], m.tiles[0], m.tiles[3]};
      } else {
        s.tiles = {m.tiles.size() > 1 ? m.tiles[1] : TILE_NONE, m.tiles.size() > 2 ? m.tiles[2] : TILE_NONE,
                   m.tiles[0], m.tiles.size() > 3 ? m.tiles[3] : TILE_NONE};
      }
      // Melds are filed by family, then by chair.
      t.melds[m.family][c].push_back(s);
    }
    t.rivers[c] = ch.river;
    t.flowers[c] = ch.flowers;
    t.handCounts[c] = static_cast<int>(ch.hand.size());
  }
  if (ValidChair(viewerChair)) {
    const Chair& v = m_chairs[viewerChair];
    if (CanSee(viewerUserId, viewerChair)) {
      t.ownHand = v.hand;
      // The tile just drawn goes first: the client puts the first id into the drawn place.
      const bool holds = m_phase != Phase::IDLE && m_current == viewerChair && (m_status & STATUS_HOLDS_DRAWN);
      auto it = std::find(t.ownHand.begin(), t.ownHand.end(), m_drawnTile);
      // Example: a hand of 5, 9, 12 with 12 drawn becomes 12, 5, 9; the rest keeps its order.
      if (holds && m_drawnTile != TILE_NONE && it != t.ownHand.end()) std::rotate(t.ownHand.begin(), it, it + 1);
      if (holds && Wins(viewerChair, TILE_NONE)) t.drawFlags = DrawRecord::MAY_WIN;
    } else {
      // A viewer who may not see the chair gets as many hidden tiles as the chair holds.
      t.ownHand.assign(v.hand.size(), TILE_HIDDEN);
    }
  }
  return t;
}

BodyData MahjongTable::TableInfoFor(int userId) const {
  // A seated player's view is his own chair; an onlooker's is the chair he watches, or -1 if none.
  const int chair = ChairOf(userId) >= 0 ? ChairOf(userId) : WatchedChair(userId);
  return BuildRecord(userId, chair).Write();
}

void MahjongTable::Reply(TableOutput& out, int userId, int code, BodyData body) const {
  const int chair = ChairOf(userId);
  // Replies to bot chairs are dropped, so the requests RunBotAction makes produce no messages of
  // their own.
  if (chair >= 0 && m_chairs[chair].bot) return;
  TableMessage m;
  m.toUser = userId;
  m.reply = true;
  m.code = code;
  m.body = std::move(body);
  out.messages.push_back(std::move(m));
}

// Builds one message per recipient with bodyFor, so each can be shown or hidden tiles according to
// CanSee. An exceptUser of 0 matches nobody, since user 0 is never seated or watching.
void MahjongTable::Notify(TableOutput& out, int code, const std::function<BodyData(int)>& bodyFor, int exceptUser) const {
  for (int u : Recipients()) {
    if (u == exceptUser) continue;
    TableMessage m;
    m.toUser = u;
    m.code = code;
    m.body = bodyFor(u);
    out.messages.push_back(std::move(m));
  }
}

void MahjongTable::Log(const std::string& line) const {
  if (m_log) m_log(line);
}

void MahjongTable::Event(const char* format, ...) const {
  if (!m_events) return;
  // Lines longer than the buffer are cut short by vsnprintf; the prefix names the room, table and
  // hand.
  char line[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  char prefix[64];
  std::snprintf(prefix, sizeof prefix, "table %d-%d hand %d: ", m_config.roomId, m_config.tableNo, m_handNumber);
  m_events(prefix + std::string(line));
}

// Logs the draw and whether it came from the head or the tail of the wall.
void MahjongTable::LogDraw(int chair, const WallDraw& d, bool tail) const {
  if (!m_log) return;
  if (m_log) Log(json{{"ev", "draw"}, {"chair", chair}, {"tile", d.tile}, {"wall", d.position}, {"end", tail ? "tail" : "head"}}.dump());
}

}  // namespace testbed
