// What the table scene asks of the local player's turn: the hand's start and end, the
// countdown's ticks and the fallback timers, the claim buttons, the clicks on the own tiles and
// managed play. The scene drives the turn through this and never decides a claim itself; the
// rule set's turn (which also carries out the actions over the table, CTurnActions) answers it.
#pragma once

#include <functional>

#include "mahjong/scene/TurnControl.h"

class CSceneTurn {
 public:
  virtual ~CSceneTurn() = default;

  // A hand starts (or is joined while it runs): the clock points at the chair in turn with its
  // time, and the own turn's offers are made.
  virtual void StartHand() = 0;
  // The hand ended: buttons off, the clock stops counting.
  virtual void EndHand() = 0;
  // One tick of the one-second countdown timer.
  virtual void OnClockTick() = 0;
  // The server said that the time is up, and its claim buttons.
  virtual void OnCountdownExpiredNotice() = 0;
  // A draw, a flower or a meld closed the claim offer.
  virtual void OnClaimOfferClosed() = 0;
  virtual void ShowClaimButton(int type, int shown) = 0;
  // The fallback timers that play for an absent player in turn: stopped, or one went off.
  virtual void StopTurnTimers() = 0;
  virtual void OnTurnTimer(int timer) = 0;

  virtual bool IsLookOn() const = 0;
  virtual bool IsManagedPlay() const = 0;
  virtual void SetManagedPlay(bool on) = 0;
  virtual void ToggleManagedPlay() = 0;
  // What the claim buttons show: whether a button is active, and its picture frame.
  virtual bool IsButtonActive(int type) const = 0;
  virtual int ButtonFrame(int type) const = 0;

  // The player's input; each returns true when it did something.
  virtual bool ClickOwnTile(int index) = 0;
  virtual bool PressClaimButton(int type) = 0;
  // A replacement tile came into the own drawn place (its draw flags): the own turn's offers.
  virtual void OffersAfterReplacement(int drawFlags) = 0;

  // The decisions of the turn: which action runs, the time-outs and managed play's pace.
  virtual CTurnControl& Control() = 0;
  // A drag of an own tile in progress is given up when the turn is played for the player.
  virtual void SetDragCancel(std::function<void()> cancel) = 0;
  // Managed play went on or off, whichever way it was switched: the table's mouse bindings
  // follow it.
  virtual void SetManagedSwitch(std::function<void(bool on)> switched) = 0;
};
