// This game's server connection: the mahjong connection with the requests of the rule set's own
// features: the leave requests and their answers, the automatic ready after a settlement, and
// the ticket-exchange activity's prize page, query and exchange. None of them is measured: a
// failure is reported to its caller and never asks for the table again.
#pragma once

#include <string>

#include "mahjong/protocol/MJGameConnection.h"

class CVariantConnection : public CMJGameConnection {
 public:
  CVariantConnection(const BYTE* key, DWORD keyBits, DWORD cryptFlags, DWORD zipFlags)
      : CMJGameConnection(key, keyBits, cryptFlags, zipFlags) {}

  // The activity: the prize page (401003), whether the activity runs (400008), and an exchange
  // with the contact form that the prize pop-up filled, sent as it stands (401002).
  virtual int RequestPrizePage();
  virtual int QueryActivity();
  virtual int SubmitExchange(const RequestBody& form);

  // Asking the others for leave with a reason (400006), answering another's request (400007),
  // and the automatic ready that the end of a settlement sends (229610). Each is 1 when the
  // server answered.
  int SendLeaveRequest(const std::string& reason);
  int SendLeaveReply(int askerUserId, bool agree);
  int SendCode229610() { return SendAutoReady(); }

 private:
  int SendUnmeasured(int code, const RequestBody& body);
};
