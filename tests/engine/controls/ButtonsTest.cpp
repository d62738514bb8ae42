// Planes with text, the three buttons, message boxes and toasts, and the console's toasts.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "engine/controls/AdvancedButton.h"
#include "engine/world/ApplyCallbacks.h"
#include "engine/controls/MessageBoxButton.h"
#include "engine/controls/PictureButton.h"
#include "engine/world/PlaneEntity.h"
#include "engine/screen/Screen.h"
#include "platform/user/User.h"
#include "tests/engine/EngineCoreFixture.h"
#include "tools/PpsWriter.h"

namespace enginetest {
namespace {

// How many pages of the plane's pixels are mapped in.
size_t ResidentPages(Entity* plane) {
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  // Rounds the pixel start down to its page boundary, because mincore takes a page-aligned
  // address; the end stays unrounded and the vector size below rounds the span up to whole pages.
  const uintptr_t begin = reinterpret_cast<uintptr_t>(PlaneEntity::GetPixels(plane)) & ~(page - 1);
  const uintptr_t end =
      reinterpret_cast<uintptr_t>(PlaneEntity::GetPixels(plane)) + PlaneEntity::GetData(plane)->bufferSize;
  // One status byte per page: a buffer starting 100 bytes into a 4096-byte page and 8000 bytes
  // long spans 8100 bytes, and (8100 + 4095) / 4096 gives 2 pages.
  std::vector<unsigned char> in((end - begin + page - 1) / page);
  // A failed mincore returns SIZE_MAX, which matches none of the small counts the tests expect.
  if (mincore(reinterpret_cast<void*>(begin), end - begin, in.data()) != 0) return SIZE_MAX;
  // Only the lowest bit of each status byte means resident; the other bits are masked off.
  return static_cast<size_t>(std::count_if(in.begin(), in.end(), [](unsigned char c) { return c & 1; }));
}

// Adds button and toast helpers over the scene that EngineCoreTest sets up.
class ButtonsTest : public EngineCoreTest {
 protected:
  // The button is registered with the world and then given a 30 x 16 plane at (x, y); code is the
  // command a click is expected to post, 210010 unless another is given.
  AdvancedButton* Button(int x, int y, uint32_t code = 210010) {
    auto* b = new AdvancedButton();
    scene->GetWorldRef().RegisterControlObject(b);
    b->CreateOnPlane(0, code, nullptr, x, y, 30, 16, 1);
    return b;
  }
  double Alpha(AdvancedButton* b) { return b->GetPlane()->GetAlpha(); }
  // The box plane of the newest toast: the highest-levelled plane on layer 4 without a parent.
  Entity* NewestBox() {
    Entity* best = nullptr;
    // Scans ids 1 to 999 in ascending order and keeps the last match, so entities with ids of 1000
    // or more are never seen, and the result is null when nothing matches.
    for (uint32_t id = 1; id < 1000; ++id) {
      Entity* e = scene->FindEntity(id);
      if (e && e->GetKind() == ENTITY_KIND_PLANE && e->GetParent() == nullptr &&
          e->GetLevel() >= 10000) {
        best = e;
      }
    }
    return best;
  }
};

TEST_F(ButtonsTest, PlanePixelsPackAgainstTheKey) {
  // Bytes are swapped and alpha set: 0x336699 becomes 0xff996633, while the key colour packs with
  // alpha 0.
  EXPECT_EQ(PlaneEntity::PackColor(0x336699, DEFAULT_KEY_COLOR), 0xff996633u);
  EXPECT_EQ(PlaneEntity::PackColor(DEFAULT_KEY_COLOR, DEFAULT_KEY_COLOR), 0x00ff00ffu);
  // A plane created in the key colour starts with all 24 (6 x 4) pixels zero, that is fully
  // transparent.
  Entity* clear = scene->CreatePlane(1, 10, 10, 6, 4, DEFAULT_KEY_COLOR, "");
  for (int i = 0; i < 24; ++i) EXPECT_EQ(PlaneEntity::GetPixels(clear)[i], 0u);
  // x = -1 and x = 6 (the width) are outside the plane, so both writes are dropped and the buffer
  // stays zero.
  PlaneEntity::SetPixel(clear, -1, 0, 0xffffff);
  PlaneEntity::SetPixel(clear, 6, 0, 0xffffff);
  for (int i = 0; i < 24; ++i) EXPECT_EQ(PlaneEntity::GetPixels(clear)[i], 0u);
  PlaneEntity::SetBackColor(clear, 0x123456);
  EXPECT_EQ(PlaneEntity::GetData(clear)->backColor, 0x123456u);
  // Resizing to the same size keeps the buffer; to twice the size doubles every pixel.
  PlaneEntity::SetPixel(clear, 0, 0, 0x0000ff);
  uint32_t* before = PlaneEntity::GetPixels(clear);
  PlaneEntity::Resize(clear, 6, 4);
  EXPECT_EQ(PlaneEntity::GetPixels(clear), before);
  // Doubling to 12 x 8 turns each old pixel into a 2 x 2 block: old (0,0), packed as 0xffff0000,
  // covers new indices 0, 1, 12 and 13, while index 2 comes from old (1,0), still zero.
  PlaneEntity::Resize(clear, 12, 8);
  EXPECT_EQ(PlaneEntity::GetPixels(clear)[0], 0xffff0000u);
  EXPECT_EQ(PlaneEntity::GetPixels(clear)[1], 0xffff0000u);
  EXPECT_EQ(PlaneEntity::GetPixels(clear)[12], 0xffff0000u);
  EXPECT_EQ(PlaneEntity::GetPixels(clear)[2], 0u);
  // The entity keeps width 6 while the pixel data is 12 wide, so Resize changes only the surface.
  EXPECT_EQ(clear->GetWidth(), 6);
  // Sizes that are not positive leave the surface as it is.
  PlaneEntity::CreatePixels(clear, -5, 4, 0, 0);
  EXPECT_EQ(PlaneEntity::GetData(clear)->width, 12);
}

TEST_F(ButtonsTest, ATransparentPlaneTakesMemoryOnlyWhereItIsDrawn) {
  // A large plane that starts transparent reads zero without its pages being written; one that
  // starts in a colour, and a transparent one given a colour later, hold that colour everywhere.
  Entity* clear = scene->CreatePlane(1, 0, 0, 400, 300, DEFAULT_KEY_COLOR, "");
  ASSERT_NE(PlaneEntity::GetPixels(clear), nullptr);
  // No resident pages right after creation: the transparent buffer is not written when it is made.
  EXPECT_EQ(ResidentPages(clear), 0u);
  // A single write at the last pixel brings in only the page that holds it.
  PlaneEntity::SetPixel(clear, 399, 299, 0x0000ff);
  EXPECT_EQ(ResidentPages(clear), 1u);
  // (Reading the rest maps the system's zero page, which mincore counts but resident memory
  // does not, so the pages are counted before.)
  const uint32_t* pixels = PlaneEntity::GetPixels(clear);
  EXPECT_EQ(std::count(pixels, pixels + 400 * 300, 0u), 400 * 300 - 1);
  EXPECT_EQ(pixels[400 * 300 - 1], 0xffff0000u);

  // A plane created in a colour has each pixel packed, 0xff0000 as 0xff0000ff.
  Entity* blue = scene->CreatePlane(1, 0, 0, 400, 300, 0xff0000, "");
  pixels = PlaneEntity::GetPixels(blue);
  EXPECT_EQ(std::count(pixels, pixels + 400 * 300, 0xff0000ffu), 400 * 300);
  // Filling the once transparent plane writes every one of its 120000 pixels.
  PlaneEntity::SetFillColor(clear, 0x00ff00);
  pixels = PlaneEntity::GetPixels(clear);
  EXPECT_EQ(std::count(pixels, pixels + 400 * 300, 0xff00ff00u), 400 * 300);
}

TEST_F(ButtonsTest, TextDrawnIntoAPlaneAndKeyColouredTextIsTransparent) {
  Entity* p = scene->CreatePlane(1, 40, 30, 80, 40, 0x000000, "");
  PlaneEntity::SetTextColor(p, 0xffffff);
  PlaneEntity::DrawText(p, 2, 2, "<size=16>确定 OK");
  int lit = 0;
  // Counts pixels whose colour bits are not zero, with alpha ignored, so only drawn text counts
  // against the black back colour.
  for (int i = 0; i < 80 * 40; ++i) lit += (PlaneEntity::GetPixels(p)[i] & 0xffffff) != 0 ? 1 : 0;
  EXPECT_GT(lit, 10);
  // Nothing lands below the line of 16-pixel text.
  for (int y = 20; y < 40; ++y) {
    for (int x = 0; x < 80; ++x) EXPECT_EQ(PlaneEntity::GetPixels(p)[y * 80 + x], 0xff000000u);
  }
  // A pixel left exactly in the key colour by a drawing loses its alpha.
  Entity* q = scene->CreatePlane(1, 40, 30, 8, 4, 0x000000, "");
  // The key colour is written directly with full alpha, as a drawing would leave it.
  PlaneEntity::GetPixels(q)[5] = 0xffff00ffu;
  PlaneEntity::MakeKeyTransparent(q);
  EXPECT_EQ(PlaneEntity::GetPixels(q)[5], 0x00ff00ffu);
  // The black neighbour keeps alpha 0xff; only an exact key match loses its alpha.
  EXPECT_EQ(PlaneEntity::GetPixels(q)[4], 0xff000000u);
  // Fitting measures the text and sizes the surface to it.
  Entity* fit = scene->CreatePlane(1, 40, 30, 4, 4, 0x000000, "");
  PlaneEntity::SetTextFont(fit, scene->GetTextFont(), 1);
  PlaneEntity::FitToText(fit, "确定确定");
  // Four double-byte characters measure 80 wide, 20 pixels each at the scene font.
  EXPECT_EQ(PlaneEntity::GetData(fit)->width, 80);
  EXPECT_EQ(PlaneEntity::GetData(fit)->height, 20);
}

TEST_F(ButtonsTest, AdvancedButtonOpacityFollowsItsState) {
  AdvancedButton* b = Button(20, 20);
  // Alpha tracks the state: 0.8 normal, 1.0 under the mouse, 0.3 pressed or disabled.
  EXPECT_DOUBLE_EQ(Alpha(b), 0.8);
  scene->OnMouseMove(0, 20, 20);
  EXPECT_DOUBLE_EQ(Alpha(b), 1.0);
  scene->OnLButtonDown(0, 20, 20);
  EXPECT_DOUBLE_EQ(Alpha(b), 0.3);
  scene->OnLButtonUp(0, 20, 20);
  EXPECT_DOUBLE_EQ(Alpha(b), 1.0);
  // The click is posted on release but reaches scene->commands only when the queue is pumped.
  scene->PumpEvents();
  EXPECT_EQ(scene->commands, (std::vector<uint32_t>{210010}));
  // After the release the state is exactly normal: a redraw under the resting mouse gives 0.8.
  b->Redraw();
  EXPECT_DOUBLE_EQ(Alpha(b), 0.8);
  scene->OnMouseMove(0, 90, 60);
  EXPECT_DOUBLE_EQ(Alpha(b), 0.8);
  b->Enable(0);
  EXPECT_DOUBLE_EQ(Alpha(b), 0.3);
  b->Enable(1);
  EXPECT_DOUBLE_EQ(Alpha(b), 0.8);
  // A hidden button is put back to normal, at 0.8 when it can be clicked, else 0.3.
  b->GetPlane()->Hide();
  b->Redraw();
  EXPECT_DOUBLE_EQ(Alpha(b), 0.8);
  // Rebinding the click to code 0 with no object is what turns the next redraw to 0.3.
  b->GetControlRecord()->BindEvent(CTRL_EVENT_CLICK, 0, 0, nullptr);
  b->Redraw();
  EXPECT_DOUBLE_EQ(Alpha(b), 0.3);
}

TEST_F(ButtonsTest, HotkeyClicksOnlyAVisibleEnabledButton) {
  AdvancedButton* b = Button(20, 20);
  // 0x0d is the Enter virtual-key code.
  b->SetHotkey(0x0d);
  scene->GetWorldRef().SetFocusControl(b->GetControlKey());
  // Focus and a keydown binding let each OnKeyDown below reach the button; only its state or the
  // key differs between the presses.
  b->BindOwnEvent(CTRL_EVENT_KEYDOWN, 0, nullptr);
  b->Enable(0);
  scene->OnKeyDown(0x0d, 1, 0);
  b->Enable(1);
  b->GetPlane()->Hide();
  scene->OnKeyDown(0x0d, 1, 0);
  b->GetPlane()->Show();
  scene->OnKeyDown(0x41, 1, 0);
  scene->PumpEvents();
  // None of the first three presses posted anything: the button was disabled, then hidden, then
  // the key was wrong.
  EXPECT_TRUE(scene->commands.empty());
  scene->OnKeyDown(0x0d, 1, 0);
  scene->PumpEvents();
  EXPECT_EQ(scene->commands, (std::vector<uint32_t>{210010}));
}

TEST_F(ButtonsTest, FaceBorderAndLookMessages) {
  AdvancedButton* b = Button(20, 20);
  b->SetFillColor(0x00ff00, 1);
  EXPECT_EQ(PlaneEntity::GetPixels(b->GetPlane())[0], 0xff00ff00u);
  b->SetBorderColor(0x0000ff, 1);
  // The blue border covers corner pixel 0 above the green fill.
  EXPECT_EQ(PlaneEntity::GetPixels(b->GetPlane())[0], 0xffff0000u);
  // A border in the key colour is not drawn, so the corner shows the fill again.
  b->SetBorderColor(DEFAULT_KEY_COLOR, 1);
  EXPECT_EQ(PlaneEntity::GetPixels(b->GetPlane())[0], 0xff00ff00u);
  // The state image is the fill value, drawn at the next redraw.
  b->SetStateImage(0x0000ff);
  EXPECT_EQ(PlaneEntity::GetPixels(b->GetPlane())[0], 0xff00ff00u);
  b->Redraw();
  EXPECT_EQ(PlaneEntity::GetPixels(b->GetPlane())[0], 0xffff0000u);
  b->SetFillColor(0x00ff00, 1);
  // The look travels by value: the other button keeps its own plane and data block.
  const uint8_t block[] = {1, 2, 3};
  b->SetDataBlock(block, 3);
  AdvancedButton* other = Button(60, 20, 210011);
  auto* look = new ButtonLookObject();
  // Both messages return 0; GET fills look from b and SET copies it into other, so deleting look
  // afterwards leaves other's look in place.
  EXPECT_EQ(b->GetControlRecord()->SendMessage(BUTTON_MSG_GET_LOOK, look), 0);
  EXPECT_EQ(other->GetControlRecord()->SendMessage(BUTTON_MSG_SET_LOOK, look), 0);
  delete look;
  EXPECT_EQ(other->Look().fillColor, 0x00ff00u);
  EXPECT_NE(other->GetPlane(), b->GetPlane());
  EXPECT_TRUE(other->GetDataBlock().empty());
  auto* data = new DataObject();
  data->bytes = {9, 9, 9, 9, 9};
  // Five bytes are sent but three come back, as long as the block set before.
  b->GetControlRecord()->SendMessage(BUTTON_MSG_SET_DATA, data);
  EXPECT_EQ(b->GetDataBlock(), (std::vector<uint8_t>{9, 9, 9}));
  delete data;
}

TEST_F(ButtonsTest, MessageBoxButtonTakesItsBoxOrItsOwnPlane) {
  Entity* box = Plane(4, 48, 30, 60, 40, 0x00ff00);
  auto* linked = new MessageBoxButton();
  scene->GetWorldRef().RegisterControlObject(linked);
  linked->CreateOnPlane(0, 210020, nullptr, 48, 40, 20, 10, 1);
  linked->SetAutoRelease(1);
  // The button plane becomes a child of the box, which lets its release remove the box as well.
  scene->AddChildEntity(box, linked->GetPlane(), 0x1802f);
  const uint32_t boxId = static_cast<uint32_t>(box->GetId());
  const uint32_t entities = scene->GetWorldRef().GetEntityCount();
  // Move, press and release at the button's position make a full click.
  scene->OnMouseMove(0, 48, 40);
  scene->OnLButtonDown(0, 48, 40);
  scene->OnLButtonUp(0, 48, 40);
  EXPECT_EQ(scene->FindEntity(boxId), nullptr);
  // Two entities go: the box and the button's plane.
  EXPECT_EQ(scene->GetWorldRef().GetEntityCount(), entities - 2);
  scene->PumpEvents();
  EXPECT_EQ(scene->commands, (std::vector<uint32_t>{210020}));
  auto* alone = new MessageBoxButton();
  scene->GetWorldRef().RegisterControlObject(alone);
  alone->CreateOnPlane(0, 210021, nullptr, 20, 20, 20, 10, 1);
  alone->SetAutoRelease(1);
  // Without a box the auto-release button removes only itself, one control fewer.
  const uint32_t controls = scene->GetWorldRef().GetControlCount();
  scene->OnMouseMove(0, 20, 20);
  scene->OnLButtonDown(0, 20, 20);
  scene->OnLButtonUp(0, 20, 20);
  EXPECT_EQ(scene->GetWorldRef().GetControlCount(), controls - 1);
}

TEST_F(ButtonsTest, PictureButtonShowsAFramePerState) {
  // Four opaque white 8 x 8 frames, one per button state.
  PpsWriter writer(6, 8, 8, IMGFLAG_ALPHA);
  std::vector<BYTE> pixels(8 * 8 * 4, 255);
  for (int f = 0; f < 4; ++f) writer.AddFrame(pixels.data(), 0);
  Manager()->RegisterFile(Put("btn.pps", writer.Write()).c_str(), "btn", ".imge", 1, 0);
  auto* b = new PictureButton();
  scene->GetWorldRef().RegisterControlObject(b);
  b->Create("btn", 210030, nullptr, 0);
  ASSERT_NE(b->GetPicture(), nullptr);
  ASSERT_NE(b->GetOverlay(), nullptr);
  EXPECT_EQ(b->GetWidth(), 8);
  // The overlay follows the picture, so moving and showing the picture puts the overlay at x 30
  // too.
  b->GetPicture()->MoveTo(30, 30);
  scene->ShowEntity(b->GetPicture(), 1);
  EXPECT_EQ(b->GetOverlay()->GetX(), 30);
  scene->OnMouseMove(0, 30, 30);
  // Frame 1 is hover, 2 pressed, 3 disabled; releasing under the mouse returns to 1.
  EXPECT_EQ(PictureEntity::GetCurrentFrame(b->GetPicture()), 1u);
  scene->OnLButtonDown(0, 30, 30);
  EXPECT_EQ(PictureEntity::GetCurrentFrame(b->GetPicture()), 2u);
  scene->OnLButtonUp(0, 30, 30);
  EXPECT_EQ(PictureEntity::GetCurrentFrame(b->GetPicture()), 1u);
  b->Enable(0);
  EXPECT_EQ(PictureEntity::GetCurrentFrame(b->GetPicture()), 3u);
  // The command posted at release is read only when pumped, after the disable.
  scene->PumpEvents();
  EXPECT_EQ(scene->commands, (std::vector<uint32_t>{210030}));
  b->SetTag("tag");
  EXPECT_EQ(b->GetTag(), "tag");
}

TEST_F(ButtonsTest, ToastCommandShowsACentredBoxThatItsButtonRemoves) {
  // Event 88 with a text object is the toast command, carried out by the pump.
  scene->GetWorldRef().PostEvent(88, new TextObject("hello"));
  scene->PumpEvents();
  Entity* box = NewestBox();
  ASSERT_NE(box, nullptr);
  // X and Y are the box's centre, so a centred box sits at half the screen.
  EXPECT_EQ(box->GetX(), W / 2);
  EXPECT_EQ(box->GetY(), H / 2);
  EXPECT_GE(box->GetLevel(), 10000);
  EXPECT_LT(box->GetLevel(), 20000);
  // The one link is the OK button.
  ASSERT_EQ(box->GetLinkCount(), 1u);
  Entity* ok = box->GetChild(0);
  EXPECT_EQ(ok->GetX(), box->GetX());
  EXPECT_EQ(ok->GetBottom(), box->GetBottom());
  // 300 ms lets the fade-in reach full alpha on both box and button.
  Run(300);
  EXPECT_DOUBLE_EQ(box->GetAlpha(), 1.0);
  EXPECT_DOUBLE_EQ(ok->GetAlpha(), 1.0);
  // The box is drawn: its face colour shows in the back buffer.
  const uint32_t face = BackAt(std::max(box->GetLeft() + 2, 1), std::max(box->GetTop() + 2, 1));
  EXPECT_NE(face & 0xffffff, 0u);
  // Dragging the box carries its button.
  const int okx = ok->GetX();
  // The press lands 3 pixels below the box's top, on the box and not on its button.
  scene->OnMouseMove(0, box->GetX(), box->GetTop() + 3);
  scene->OnLButtonDown(0, box->GetX(), box->GetTop() + 3);
  // A 4-pixel drag to the right, which the button should follow.
  scene->OnMouseMove(0, box->GetX() + 4, box->GetTop() + 3);
  scene->PumpEvents();
  scene->OnLButtonUp(0, box->GetX(), box->GetTop());
  scene->PumpEvents();
  EXPECT_EQ(ok->GetX(), okx + 4);
  // Clicking OK posts code 0 (nothing) and removes the box with the button.
  scene->OnMouseMove(0, ok->GetX(), ok->GetY());
  scene->OnLButtonDown(0, ok->GetX(), ok->GetY());
  scene->OnLButtonUp(0, ok->GetX(), ok->GetY());
  scene->PumpEvents();
  EXPECT_EQ(NewestBox(), nullptr);
  EXPECT_TRUE(scene->commands.empty());
}

TEST_F(ButtonsTest, ToastFadeStepsByDuration) {
  const struct {
    uint32_t duration;
    int32_t step;
  } cases[] = {{500, -10}, {20000, -1}, {4000, -2}};
  for (const auto& c : cases) {
    scene->ShowToast("x", 0, c.duration, 30, 30, 40, 20, 0, 0, 0);
    // Starts the toast's applies; the last active one is its fade-out.
    scene->GetWorldRef().RunApplies();
    const Apply& fadeOut = scene->GetWorldRef().GetActiveApplies().back();
    EXPECT_EQ(fadeOut.params.p1, c.step) << c.duration;
    // The fade-out destroys its target when it ends, so the box goes with it.
    EXPECT_EQ(fadeOut.flags & APPLY_FLAG_DESTROY_TARGET, APPLY_FLAG_DESTROY_TARGET);
    EXPECT_EQ(fadeOut.held, 1);
  }
  // A mode-0 toast ends itself: faded in, faded out (100 steps for the longest), gone.
  Run(4000);
  EXPECT_EQ(NewestBox(), nullptr);
}

TEST_F(ButtonsTest, ConsoleToastsAndEndGame) {
  EXPECT_EQ(scene->OnConsoleCommand("/showsystem"), 1);
  Entity* first = NewestBox();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(scene->OnConsoleCommand("/showgameset"), 1);
  EXPECT_EQ(scene->OnConsoleCommand("/showsystem"), 1);
  int boxes = 0;
  for (uint32_t id = 1; id < 1000; ++id) {
    Entity* e = scene->FindEntity(id);
    // Counts every top-level entity at level 10000 or above, of any kind, unlike NewestBox.
    boxes += e && e->GetLevel() >= 10000 && e->GetParent() == nullptr ? 1 : 0;
  }
  // Three boxes: a repeated /showsystem adds a new one.
  EXPECT_EQ(boxes, 3);
  EXPECT_EQ(scene->OnConsoleCommand("/glintmoth"), 1);
  EXPECT_EQ(scene->OnConsoleCommand("/endgame"), 1);
  MSG msg;
  // /endgame posts WM_QUIT to the thread queue; PM_REMOVE takes it off again.
  EXPECT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST_F(ButtonsTest, WritePlaneAndDrawPlaneReportMissingPlanes) {
  // 4242 names no plane, so both calls return 0 and write their error lines to the log.
  EXPECT_EQ(scene->WritePlane(4242, 0, 0, "x", nullptr), 0);
  EXPECT_EQ(scene->DrawPlane(4242, 0, 0, 0, 0, ResourceFrame{}, 0, 1, 0), 0);
  const std::string log = ReadLog();
  EXPECT_NE(log.find("写平面错误,目标不存在!"), std::string::npos);
  EXPECT_NE(log.find("画平面错误,目标不存在!"), std::string::npos);
  Entity* p = scene->CreatePlane(1, 10, 10, 20, 10, 0, "");
  // For an existing plane WritePlane returns ENGINE_OK.
  EXPECT_EQ(scene->WritePlane(static_cast<uint32_t>(p->GetId()), 0, 0, "ab", nullptr), ENGINE_OK);
  // A facade error is logged only while logging is on.
  scene->ShowEntity(nullptr, 1);
  // With logging off, the failed ShowEntity leaves no line in the log.
  EXPECT_EQ(ReadLog().find("物体隐藏错误，一个不存在的物体"), std::string::npos);
  scene->OnConsoleCommand("/logon");
  scene->ShowEntity(nullptr, 1);
  EXPECT_NE(ReadLog().find("物体隐藏错误，一个不存在的物体"), std::string::npos);
  // Turns logging back off after the check.
  scene->OnConsoleCommand("/logoff");
}

}  // namespace
}  // namespace enginetest
