// This game's notification sink: the mahjong sink with the notifications of the table's dialogs
// (leave requests and answers, the exchange activity's tickets, prize page and results) and the
// settlement after each hand's result. The seat notices (a player seated or gone, everybody seated
// anew, the wait for a table) reach the table scene after the framework has taken them.
#pragma once

#include <functional>

#include "mahjong/app/MJGameNotify.h"
#include "variant/dialogs/TableDialogs.h"

class CVariantNotify : public CMJGameNotify {
 public:
  CVariantNotify(CGameInfo& info, CMJTableModel& model, CMJNotifyHost& host, CTableDialogs& dialogs)
      : CMJGameNotify(info, model, host), m_dialogs(dialogs) {}

  // What the table scene does with the notices that reach it; unset: the table model's own
  // steps, and nothing for the rest.
  struct SceneHooks {
    // A player took the chair; a player left the chair.
    std::function<void(int chair)> playerSeated;
    std::function<void(int chair)> playerLeft;
    // The system seated the players anew.
    std::function<void()> randomSeated;
    // The server makes the player wait for a table: the ready icons go, hand or no hand.
    std::function<void()> waitForTable;
    // A new hand is in the game description: the scene resets for it and deals it.
    std::function<void()> resetRound;
    // A hand's result, after the description, the panes and the chat have taken it.
    std::function<void(const BYTE* data, size_t length)> handResult;
    // A player came back, dropped out of the hand, or the banker was followed.
    std::function<void(const BYTE* data, size_t length)> systemChat;
  };
  void SetSceneHooks(SceneHooks hooks) { m_scene = std::move(hooks); }

  int OnNotify(int code, const BYTE* data, size_t length) override;
  void OnNewHand(const BYTE* data, size_t length) override;
  void OnHandResult(const BYTE* data, size_t length) override;
  // The scene clears the ready icons, the waiting text and the seat notes, hand or no hand.
  void OnWaitForTable(const BYTE* data, size_t length) override;
  void OnPlayerSeated(const BYTE* data, size_t length) override;
  void OnWatchedPlayerLeft(const BYTE* data, size_t length) override;
  void OnRandomSeated(const BYTE* data, size_t length) override;
  void OnPlayerBackOrLeft(const BYTE* data, size_t length) override;

 protected:
  void SceneResetRound() override;
  void SceneHandResult(const BYTE* data, size_t length) override;

 private:
  CTableDialogs& m_dialogs;
  SceneHooks m_scene;
};
