// The mark of a win over the winner's side of the table: the win picture grows from a point at
// the side's ready-icon place to its own size while five emitters, one per picture of the
// particle strip, burst sparks around it. It stays until the table is cleared for the next hand
// (the hand's settlement closes, or the next hand starts).
#pragma once

#include <cstdint>

#include "platform/base/WinTypes.h"

class GameBase;
class Entity;

class CWinMark {
 public:
  static constexpr int LEVEL = 5000;
  static constexpr int EMITTERS = 5;
  static constexpr int GROWTH = 3;  // pixels a step
  static constexpr int SPARKS = 10;
  static constexpr int SPARK_INTERVAL = 100;
  // The engine's cancel command for every task of an entity.
  static constexpr uint32_t CANCEL_LEVEL = 3;

  explicit CWinMark(GameBase& scene) : m_scene(scene) {}

  // Makes the hidden mark from the win picture and its emitters from the particle strip, once;
  // without the win picture there is no mark.
  void Build(uint32_t winPicture, uint32_t particleStrip);
  // The mark grows at the point and the sparks burst.
  void Play(POINT at);
  // The mark and its sparks go, and their tasks with them.
  void Hide();
  // The engine's world went away with every entity.
  void Forget();

  Entity* Mark() const;
  bool Shown() const;

 private:
  GameBase& m_scene;
  uint32_t m_markId = 0;
  uint32_t m_sparkIds[EMITTERS] = {};
  int m_width = 0;
  int m_height = 0;
};
