// This rule set's table model: the mahjong table with the rule set's constants (its rule-flag
// word, 136 tiles in play and up to 8 flowers a side), the rule set's voice for an announced
// gang, "gang2" for an exposed or added gang and "gang1" for a concealed one, and side 0's meld
// column starting 10 pixels lower, clear of the hand area's top.
#pragma once

#include "mahjong/scene/TableModel.h"
#include "variant/protocol/VariantNotices.h"

class CVariantTableModel : public CMJTableModel {
 public:
  using CMJTableModel::CMJTableModel;
  static constexpr int RULE_FLAGS = static_cast<int>(0xB004B20B);
  static constexpr int TILE_COUNT = 136;
  static constexpr int FLOWER_COUNT = 8;
  int GetRuleFlags() const override { return RULE_FLAGS; }
  int GetTileCount() const override { return TILE_COUNT; }
  int GetFlowerCount() const override { return FLOWER_COUNT; }
  const char* GangVoice(int kind) const override { return GangAnnouncedVoice(kind); }
  int MeldColumnStart() const override { return 10; }
};
