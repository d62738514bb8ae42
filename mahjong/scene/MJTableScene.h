// The mahjong table as this program plays it: the level of the table scene between the mahjong
// defaults (CMJTableSceneBase) and the rule set's scene. It holds what the table is made of: the
// table model it shows, the local player's turn it drives, the table's metrics that place every
// tile and the tile pictures. And it does what every table of the program does with them: it
// routes the engine's commands, places the hand records, is the model's outlet (the zones
// redrawn, the sounds, the players' voices, the claim buttons and the countdown as the model
// reports them) and turns the clock's hand. The table is painted onto one board plane that the
// rule set builds; every redraw request marks the board stale, and the next frame paints it.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "engine/game/GameBase.h"
#include "mahjong/scene/MJTableSceneBase.h"
#include "mahjong/scene/SceneTurn.h"
#include "mahjong/scene/TableMetrics.h"
#include "mahjong/scene/TableModel.h"
#include "mahjong/scene/TilePictureSet.h"
#include "platform/base/WinTypes.h"

class CMJTableScene : public CMJTableSceneBase, public CTableEffects {
 public:
  struct Hooks {
    // The model's sounds, played by the application (which knows the silence setting).
    std::function<void(int resource, int flags)> playSound;
    std::function<void(const std::string&)> log;
    // Whether the user only looks on at the table.
    std::function<bool()> isLookOn;
    // The voices: a side's voice folder (ending in a backslash), whether the player silenced
    // the game, and where a voice file goes (unset: the engine's effect player).
    std::function<std::string(int side)> voiceFolder;
    std::function<bool()> isSilent;
    std::function<void(const std::string& path)> playVoiceFile;
  };

  // Redraws a zone of the table (MJ_ZONE_ numbers), or all of it with ZONE_ALL.
  static constexpr int ZONE_ALL = 100;
  // The ranges of the table's engine commands, by the router that takes them.
  static constexpr uint32_t CMD_SEQUENCE_FIRST = 210001, CMD_SEQUENCE_LAST = 210009;
  static constexpr uint32_t CMD_TILE_FIRST = 210010, CMD_TILE_LAST = 210022;
  static constexpr uint32_t CMD_BUTTON_FIRST = 210023, CMD_BUTTON_LAST = 210040;
  static constexpr uint32_t CMD_CLOCK_FIRST = 210041, CMD_CLOCK_LAST = 210063;
  // One step of the clock hand's turn.
  static constexpr uint32_t CMD_CLOCK_STEP = 210042;
  static constexpr uint32_t CLOCK_STEP_MS = 100;

  explicit CMJTableScene(CMJTableModel& model) : m_model(model) {}
  void SetHooks(const Hooks& hooks) { m_tableHooks = hooks; }

  // The engine draws this table.
  int GetViewMode() const override { return VIEW_MODE_ENGINE; }
  // A screen 600 pixels high or less: smaller own tiles and the layout that fits a narrower
  // table; set before the game starts, as its tile pictures are chosen then.
  void SetSmallScreen(bool small) { m_metrics.SetSmallScreen(small); }
  const CTableMetrics& Metrics() const { return m_metrics; }
  // The player's play: claim buttons, the countdown, the own tile actions and managed play.
  // The turn gives up a drag in progress (the countdown played for the player) by dropping the
  // tile where the mouse is.
  void AttachTurn(CSceneTurn* turn);
  CSceneTurn* Turn() const { return m_turn; }
  // A drag of an own tile in progress ends where the mouse is now, as if the button had been let
  // go there; nothing without a drag.
  virtual void CancelHandDrag() {}
  // Managed play went on or off (the turn switched it, whatever asked it to).
  virtual void OnManagedPlaySwitched(bool on) {}

  // Every engine command of the table goes to the router of its range: the hand start's steps
  // and the replacement tiles, the tile controls, the buttons, the clock with the system bar and
  // the tiles' effects; any other code is the rule set's own. Returns what the router returns.
  int OnCommand(Event event) override;
  virtual int OnSequenceCommand(const Event& event) { return 1; }
  virtual int OnTileCommand(const Event& event) { return 1; }
  virtual int OnButtonCommand(const Event& event) { return 1; }
  // The clock hand's step; every other code of the range does nothing here.
  virtual int OnClockCommand(const Event& event);
  virtual int OnGameCommand(const Event& event) { return 1; }

  void RefreshZone(int zone);
  void MarkStale() { m_stale = true; }
  // The plane the table is painted on (null before the table is built).
  Entity* Board() const { return m_board; }
  // The tile pictures: loaded when the scene starts; the board draws plain plates without them.
  const CTilePictureSet& Pictures() const { return m_pictures; }

  // A hand's result: the model lays the hands open and ends the hand. False when the model
  // refused the body.
  virtual bool OnHandResult(const BYTE* body, size_t length);
  // The data init's mahjong step: the engine's effects go through the sound library from now
  // on, when the program folder has one (without it they stay the platform's sounds).
  void InitGameData() override;
  // The scene closes: the model, which outlives it, lets go of the scene's metrics.
  void OnShutdown() override;
  // The position (0-7) the clock hand shows now.
  int ClockHandShown() const;

  // CTableEffects: the model's redraw requests, sounds and voices.
  void PlaySoundResource(int resource, int flags) override;
  void ShowHand(int) override { m_stale = true; }
  void ShowPlayedTile(int) override { m_stale = true; }
  void ShowWall() override { m_stale = true; }
  void LayOutRiver(int) override { m_stale = true; }
  void LayOutFlowers(int) override { m_stale = true; }
  void PlayTileVoice(int side, int tile) override;
  void PlayActionVoice(int side, const char* name) override;
  // The clock hand turns to the new position one position every 100 ms (backwards across the
  // opposite side, the short way between the own side and side 0); an odd target is logged.
  void KV_MoveClockHand(int from, int to) override;
  void Log(const std::string& line) override;
  void ShowClaimButton(int button, int enabled) override;
  void ShowClaimButtons(int show) override;
  void OnCountdownExpired() override;
  void ClaimOfferClosed() override;
  void StopTurnTimers() override;

 protected:
  bool IsLookOnNow() const { return m_tableHooks.isLookOn && m_tableHooks.isLookOn(); }
  // One step of the clock hand's turn: the first position left in the list is shown and crossed
  // off. A null list is logged.
  void KV_Moveing(int* steps);
  // The hand's turns start anew with a hand.
  void ResetClockHand();
  // A voice went to the player (the table's steps are recorded for tests and tools).
  virtual void OnVoicePlayed(const std::string& path) {}
  // The hand places stand where the table's metrics put them, relative to their hand areas, so
  // that the pictures stand there and a drop in the own hand finds its place among them.
  void PlaceHandRecords();
  bool UsePictures() const { return m_pictures.Loaded(); }

  CMJTableModel& m_model;
  CTableMetrics m_metrics;
  CTilePictureSet m_pictures;
  CSceneTurn* m_turn = nullptr;
  Entity* m_board = nullptr;
  bool m_stale = true;

 private:
  // Plays the voice file that `file` names in the side's voice folder.
  void PlayVoiceFile(int side, const std::function<std::string(const std::string&)>& file);

  Hooks m_tableHooks;
  // The voice files found missing, each told once.
  std::set<std::string> m_missingVoices;
  // The clock hand has turned in this hand (until then it shows the turn's position), and the
  // ticket of its latest turn.
  bool m_handMoving = false;
  int m_clockTicket = 0;
};
