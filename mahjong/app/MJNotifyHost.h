// What the mahjong notification sink asks of the application, its panes and its seat painter:
// chat lines, the seats' marks, the table pane's clock, the advert address, the see-hand pop-up,
// the departure box and the end of a broken connection. Every operation does nothing by default;
// the game's application answers them.
#pragma once

#include <cstddef>
#include <string>

#include "platform/base/WinTypes.h"

class CMJNotifyHost {
 public:
  virtual ~CMJNotifyHost() = default;
  virtual void AppendChat(const std::string& line);
  virtual void MarkSeatStarted(int chair);
  virtual void StartSeatsForNewHand();
  virtual void UpdateScoreCells(const BYTE* record, size_t length);
  // The table pane's one-second clock: started again from a full second, and stopped.
  virtual void RestartCountdown();
  virtual void StopCountdown();
  // The application's view mode (2: the engine-drawn table), and, for the GDI-drawn table, the
  // scene's controls laid out again.
  virtual int GetViewMode();
  virtual void RelayoutTableControls();
  virtual void SetAdvertUrl(const std::string& url);
  virtual const std::string& GetAdvertUrl() const;
  virtual void RefreshRanking();
  virtual int IsPlaying();
  // Whether the application has its main window.
  virtual int HasMainWindow();
  // The player was moved to another table: the frame's advert view, when it is the advert-bet
  // pane, lists the new table's players (a frame without one may refresh what stands in its
  // place).
  virtual void MovedToTableAdvertView(const BYTE* body, size_t length);
  virtual void ShowWaitingForTable();
  virtual int RejectsSeeHandRequests();
  virtual int IsUnwelcome(int userId);
  virtual void ShowSeeHandPopup(int userId);
  virtual void AddLookCardsLine(const BYTE* body, size_t length);
  // The chat pane's line that a player has started, from a body whose first word is his user id.
  virtual void AddGameStartedLine(const BYTE* body, size_t length);
  // The server closed the table: the box that says who left and ends the game.
  virtual void ShowDeparture(const std::string& text);
  // The server says the connection is broken: the game ends.
  virtual void OnConnectionBroken();
  // A table notification was refused (too short, or not fitting the table): the table has
  // missed what it said and asks the server for the table's data again.
  virtual void TableNotificationRefused(int code);
  virtual std::string GetSeatDisplayName(int chair);
  virtual int GetOwnUserId();
  virtual int IsLookOn();
  // Whether the player sits out the running hand, which another plays in his chair to its end:
  // its result is nobody's at the table as this client knows it, so no score, line or
  // settlement shows it.
  virtual int SitsOutHand();
  virtual void Log(const std::string& line);

 private:
  std::string m_noUrl;
};
