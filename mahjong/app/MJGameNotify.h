// The notification sink of a mahjong table: it takes the mahjong codes and passes the rest to
// the framework's sink. Every body is measured against what its handlers read before anything
// is routed; a short body, or one naming a chair that is no seat here, is refused and logged
// and the table keeps its state.
#pragma once

#include <functional>
#include <string>

#include "framework/app/GameNotifySink.h"
#include "mahjong/rules/GameInfo.h"
#include "mahjong/app/MJNotifyHost.h"
#include "mahjong/scene/TableModel.h"

class CMJGameNotify : public CGameNotifySink {
 public:
  CMJGameNotify(CGameInfo& info, CMJTableModel& model, CMJNotifyHost& host);

  int OnNotify(int code, const BYTE* data, size_t length) override;
  // A notification read before the table data of a resynchronisation: the play on the table
  // (a new hand, draws, discards, claims, melds, flowers, the time-up) is in that data already and
  // is skipped with a log line; so is the result of a hand when the data shows a later hand
  // running. Everything else (the table closed, round results, chat and system lines, kicks,
  // leave requests and answers) is acted on as it comes.
  int OnNotifyBeforeStateReply(int code, const BYTE* data, size_t length) override;
  void OnTableClosed(const BYTE* data, size_t length) override;
  // The server moved the player to another table (211700): the framework's steps, the table
  // scene's, then the advert view's.
  void OnMovedToTable(const BYTE* data, size_t length) override;
  // This game's table does nothing with 211920, and the framework's handler does not run.
  void OnTableNotice211920(const BYTE* data, size_t length) override {}
  // The random seating carries the table record of the new table: it starts the hand there.
  void OnRandomSeatedExtra(const BYTE* tail, size_t length) override;

  virtual void OnPlayerStarted(const BYTE* data, size_t length);
  virtual void OnNewHand(const BYTE* data, size_t length);
  virtual void OnHandResult(const BYTE* data, size_t length);
  // The server makes the player wait for a table (211300): the waiting text, unless a game runs.
  virtual void OnWaitForTable(const BYTE* data, size_t length);
  virtual void OnAdvertUrl(const BYTE* data, size_t length);
  virtual void OnSeeHandRequest(const BYTE* data, size_t length);
  virtual void OnHandShown(const BYTE* data, size_t length);
  virtual void OnPlayerBackOrLeft(const BYTE* data, size_t length);

  // The box text when a player has left the table (211000), or empty for a short body.
  std::string MakeDepartureText(const BYTE* data, size_t length);

  // Called with every accepted hand result before the table shows it, while the table still
  // holds the hand as it was played (a long run records the table then).
  void SetHandEndWatch(std::function<void()> watch) { m_handEndWatch = std::move(watch); }

 protected:
  // A refused notification that moves the table's play on: the host asks for the table again.
  void RefusedTableNotification(int code);
  // The table scene's steps of a new hand and of a hand's result; a rule set's scene replaces
  // them (the table model's own by default).
  virtual void SceneResetRound() { m_model.ResetRound(); }
  virtual void SceneHandResult(const BYTE* data, size_t length) { m_model.OnHandResult(data, length); }
  // The table scene's step when the player was moved to another table. The table itself has
  // nothing to change: the framework has loaded the new table's seats and told the panes.
  virtual void SceneMovedToTable(const BYTE* data, size_t length) {}

  CGameInfo& m_info;
  CMJTableModel& m_model;
  CMJNotifyHost& m_host;
  std::function<void()> m_handEndWatch;
};
