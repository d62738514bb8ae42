// The mahjong table model with this game's rule-set constants (its rule-flag word, 136 tiles in
// play, up to 8 flowers a side) and the mahjong layer's other defaults: the mahjong layer's tests
// play their tables with this game's tiles, whose rules the layer's defaults leave open.
#pragma once

#include "mahjong/scene/TableModel.h"

namespace testsupport {

class RuleSetTableModel : public CMJTableModel {
 public:
  using CMJTableModel::CMJTableModel;
  int GetRuleFlags() const override { return static_cast<int>(0xB004B20B); }
  int GetTileCount() const override { return 136; }
  int GetFlowerCount() const override { return 8; }
};

}  // namespace testsupport
