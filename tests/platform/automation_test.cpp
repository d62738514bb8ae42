// The commands a test sends to a running program's automation socket, run in this process on
// windows of the headless display: what the windows show, and clicks that reach them.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/display/Automation.h"
#include "tests/platform/ComctlTestSupport.h"

namespace {

using namespace comctltest;

// Each byte becomes two lowercase hex digits, so a UTF-8 text of n bytes gives 2n characters;
// "Button" gives 427574746f6e. The cast to unsigned char keeps bytes at or above 0x80 to two
// digits instead of a sign-extended value, which matters for the non-ASCII texts the automation
// replies carry in this form.
std::string Hex(const std::string& bytes) {
  std::string out;
  char pair[3];
  for (unsigned char c : bytes) {
    std::snprintf(pair, sizeof pair, "%02x", c);
    out += pair;
  }
  return out;
}

// Commands name windows by their handle as lowercase hex without leading zeros; the value is cut
// to 32 bits by the unsigned cast, so the 16-byte buffer always holds the at most eight digits and
// the terminator.
std::string HandleText(HWND hwnd) {
  char text[16];
  std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(reinterpret_cast<uintptr_t>(hwnd)));
  return text;
}

// A parent holding a push button with id 7 and a report list view with id 8 of two columns and two
// rows, all with non-ASCII texts so multibyte text is carried through the hex form.
class AutomationTest : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    m_parent = Parent(100, 100, 420, 260);
    m_button = CreateWindowExA(0, "Button", "确定", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, 10, 80, 24, m_parent,
                               reinterpret_cast<HMENU>(7), nullptr, nullptr);
    m_list = CreateWindowExA(0, WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE | LVS_REPORT, 10, 50, 300, 150, m_parent,
                             reinterpret_cast<HMENU>(8), nullptr, nullptr);
    LVCOLUMNA column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.cx = 100;
    column.pszText = const_cast<char*>("用户名");
    SendMessageA(m_list, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));
    // The same column record is inserted at index 0 and then 1, so both columns get the same
    // heading and a width of 100.
    SendMessageA(m_list, LVM_INSERTCOLUMNA, 1, reinterpret_cast<LPARAM>(&column));
    const char* rows[][2] = {{"张三", "10"}, {"李四", "20"}};
    for (int i = 0; i < 2; ++i) {
      LVITEMA item{};
      item.mask = LVIF_TEXT;
      item.iItem = i;
      item.pszText = const_cast<char*>(rows[i][0]);
      SendMessageA(m_list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
      // LVM_INSERTITEMA sets only column 0; the second column's text goes through LVM_SETITEMTEXTA
      // with iSubItem 1 on the row just inserted, row i.
      item.iSubItem = 1;
      item.pszText = const_cast<char*>(rows[i][1]);
      SendMessageA(m_list, LVM_SETITEMTEXTA, i, reinterpret_cast<LPARAM>(&item));
    }
    // Pumped so creation and insertion have finished before any command reads the windows.
    Pump();
  }
  HWND m_parent = nullptr;
  HWND m_button = nullptr;
  HWND m_list = nullptr;
};

TEST_F(AutomationTest, ListsWindowsWithTheirPlacesAndTexts) {
  RECT rc{};
  GetWindowRect(m_button, &rc);
  // The button's line: its handle, its parent's handle, id 7, a 1, its screen rectangle as left
  // top right bottom, then class and text in hex.
  const std::string expected = HandleText(m_button) + " " + HandleText(m_parent) + " 7 1 " + std::to_string(rc.left) +
                               " " + std::to_string(rc.top) + " " + std::to_string(rc.right) + " " +
                               std::to_string(rc.bottom) + " " + Hex("Button") + " " + Hex("确定");
  bool found = false;
  // The order of the window lines is not fixed, so any line equal to the expected one passes.
  for (const std::string& line : platform::RunAutomationCommand("windows")) found = found || line == expected;
  EXPECT_TRUE(found) << expected;
  EXPECT_EQ(std::vector<std::string>{Hex("确定")}, platform::RunAutomationCommand("text " + HandleText(m_button)));
  // "rows <handle> <column>" answers the text of each row in that column, in row order.
  EXPECT_EQ((std::vector<std::string>{Hex("张三"), Hex("李四")}),
            platform::RunAutomationCommand("rows " + HandleText(m_list) + " 0"));
  EXPECT_EQ((std::vector<std::string>{Hex("10"), Hex("20")}),
            platform::RunAutomationCommand("rows " + HandleText(m_list) + " 1"));
}

TEST_F(AutomationTest, AClickAtAPointReachesTheWindowThere) {
  RECT rc{};
  GetWindowRect(m_button, &rc);
  // The button's centre in screen coordinates; a rectangle from 120,130 to 200,154 gives "160
  // 142".
  const std::string point = std::to_string((rc.left + rc.right) / 2) + " " + std::to_string((rc.top + rc.bottom) / 2);
  EXPECT_EQ(std::vector<std::string>{HandleText(m_button)}, platform::RunAutomationCommand("at " + point));
  // The click answers "ok" before its messages are handled, so the notice is waited for by
  // pumping.
  EXPECT_EQ(std::vector<std::string>{"ok"}, platform::RunAutomationCommand("click " + point));
  ASSERT_TRUE(PumpUntil([] {
    for (const Event& e : Rec().events) {
      // WM_COMMAND's wParam holds the control id in the low word and the notification in the high
      // word, which MAKEWPARAM builds the same way.
      if (e.message == WM_COMMAND && e.code == MAKEWPARAM(7, BN_CLICKED)) return true;
    }
    return false;
  }));
}

// The screen's rows are the composed screen's pixels, six digits a pixel: red, green, blue.
TEST_F(AutomationTest, TheScreenIsReadAsTheDisplayComposesIt) {
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  ASSERT_TRUE(platform::CaptureScreen(pixels, width, height));
  RECT rc{};
  GetWindowRect(m_button, &rc);
  std::vector<std::string> expected;
  // Two rows of three pixels from the button's top-left corner, each pixel found at y * width + x
  // in the row-major capture and cut to its low 24 bits.
  for (int y = rc.top; y < rc.top + 2; ++y) {
    std::string row;
    for (int x = rc.left; x < rc.left + 3; ++x) {
      char text[8];
      std::snprintf(text, sizeof text, "%06x", pixels[static_cast<size_t>(y) * width + x] & 0xFFFFFFu);
      row += text;
    }
    expected.push_back(row);
  }
  // Right and bottom are exclusive, so left+3 and top+2 ask for the same 3 by 2 block, one answer
  // line per row.
  EXPECT_EQ(expected, platform::RunAutomationCommand("screen " + std::to_string(rc.left) + " " + std::to_string(rc.top) +
                                                     " " + std::to_string(rc.left + 3) + " " +
                                                     std::to_string(rc.top + 2)));
}

TEST_F(AutomationTest, MalformedCommandsAnswerError) {
  // Covers no verb or an unknown one, too few arguments, zero or non-hex handles, a negative
  // column, and screen rectangles that are empty, start below zero or reach past the screen.
  const std::vector<std::string> bad = {
      "",         "bogus",        "text",          "text zz",        "text 0",    "rows",
      "rows 0 0", "click 1",      "at",            "type abc",       "type zz",   "key",
      "post",     "post 0 1 2 3", "post zz 1 2 3", "rows " + HandleText(m_list) + " -1",
      "screen",   "screen 1 2 3", "screen 5 5 5 9", "screen -1 0 4 4", "screen 0 0 99999 4",
  };
  for (const std::string& command : bad) {
    // The failing command is printed in quotes, so an empty one is still visible.
    EXPECT_EQ(std::vector<std::string>{"error"}, platform::RunAutomationCommand(command)) << "'" << command << "'";
  }
}

}  // namespace
