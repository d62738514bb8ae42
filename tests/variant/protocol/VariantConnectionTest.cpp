// The rule set's own requests: each goes out under its code with its body's size, none of them
// is measured, and one that got no answer is reported as failed without asking for the table
// again (the leave answer used to go out measured, so that a lost answer rebuilt the table).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "variant/protocol/VariantConnection.h"

namespace {

class ScriptedConnection : public CVariantConnection {
 public:
  ScriptedConnection() : CVariantConnection(nullptr, 0, 0, 0) {
    Hooks hooks;
    hooks.onRequestFailed = [this] { ++resyncs; };
    hooks.context = [] {
      RequestContext c;
      c.userId = 77;
      c.roomId = 12;
      c.tableNo = 3;
      c.chair = 1;
      return c;
    };
    SetHooks(hooks);
  }
  int IsConnected() override { return 1; }

  bool answer = true;
  std::vector<int> codes, waits;
  std::vector<size_t> sizes;
  int resyncs = 0;

 protected:
  int Exchange(CString&, int code, int* length, const BYTE*, int* result, BYTE** replyData, int wait) override {
    codes.push_back(code);
    waits.push_back(wait);
    sizes.push_back(length != nullptr ? static_cast<size_t>(*length) : 0);
    if (replyData != nullptr) *replyData = nullptr;
    if (!answer) {
      *result = 1030;
      return 0;
    }
    *result = 10;
    *length = 0;
    return 1;
  }
};

TEST(VariantConnection, TheRuleSetsRequestsAreUnmeasuredAndReportTheirOutcome) {
  struct Case {
    const char* what;
    int code;
    size_t bytes;
    std::function<int(CVariantConnection&)> send;
  };
  const std::vector<Case> cases = {
      {"leave request", 400006, 80, [](CVariantConnection& c) { return c.SendLeaveRequest("家里有事"); }},
      {"leave answer", 400007, 40, [](CVariantConnection& c) { return c.SendLeaveReply(55, true); }},
      {"automatic ready", 229610, 16, [](CVariantConnection& c) { return c.SendCode229610(); }},
      {"prize page", 401003, 304, [](CVariantConnection& c) { return c.RequestPrizePage(); }},
      {"activity query", 400008, 20, [](CVariantConnection& c) { return c.QueryActivity(); }},
      {"exchange", 401002, 144, [](CVariantConnection& c) { return c.SubmitExchange(RequestBody(144, 0)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (bool answered : {true, false}) {
      ScriptedConnection conn;
      conn.answer = answered;
      EXPECT_EQ(answered ? 1 : 0, c.send(conn));
      ASSERT_EQ(std::vector<int>{c.code}, conn.codes);
      EXPECT_EQ(std::vector<size_t>{c.bytes}, conn.sizes);
      EXPECT_EQ(std::vector<int>{0}, conn.waits) << "measured";
      EXPECT_EQ(0, conn.resyncs) << "a lost answer asked for the table again";
    }
  }
}

}  // namespace
