// This rule set's table model: the mahjong table with the rule set's voice for an announced gang,
// "gang2" for an exposed or added gang and "gang1" for a concealed one, and side 0's meld column
// starting 10 pixels lower, clear of the hand area's top.
#pragma once

#include "mahjong/scene/TableModel.h"
#include "variant/protocol/VariantNotices.h"

class CVariantTableModel : public CMJTableModel {
 public:
  using CMJTableModel::CMJTableModel;
  const char* GangVoice(int kind) const override { return GangAnnouncedVoice(kind); }
  int MeldColumnStart() const override { return 10; }
};
