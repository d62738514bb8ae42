// The entity set of host functions: moving, showing, turning, sizing, linking and reading
// entities, and the picture and plane commands. Ids come from the scripts as texts and are looked
// up in the World every time, so a stale id finds nothing and fails the call.
#include <cstdio>

#include "engine/game/GameBase.h"
#include "engine/world/PictureEntity.h"
#include "engine/world/PlaneEntity.h"
#include "engine/game/ScriptInterpreter.h"

namespace {

// Passed as the key colour to every DrawImage and SetPictureFromFrame call in this file; what the
// value means is up to PlaneEntity and PictureEntity.
constexpr uint32_t kNoKeyColor = 0xff00ff;
// Used when 绑定实体 gets only the two ids. It holds the same bits as the 标准 option in LinkCommand's
// table, so the bare call and an explicit 标准 give equal flags.
constexpr uint32_t kStandardLinkFlags = 0x1802e;

// A sub-command with the number of operands it takes.
struct SubCommand {
  const char* name;
  // The number of arguments that follow the sub-command's name. The parsing loops check that this
  // many remain before they read any of them.
  int operands;
};

// The index of `word` in a table of sub-commands; -1 when it is none of them.
template <size_t N>
int FindSub(const SubCommand (&table)[N], const std::string& word) {
  // Scans in table order with exact text equality, so 图层 never matches 图层升降. The names in each
  // table are distinct, so the first hit is the only one.
  for (size_t i = 0; i < N; ++i) {
    if (word == table[i].name) return static_cast<int>(i);
  }
  return -1;
}

int32_t IntArg(const ScriptRun* run, int index) { return run->GetArgument(index).ToInt(); }
double RealArg(const ScriptRun* run, int index) { return run->GetArgument(index).ToDouble(); }

// %f always prints six decimals, so an alpha of 0.5 reads back as 0.500000.
std::string RealText(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%f", value);
  return text;
}

}  // namespace

// Returns null when there is no game. Otherwise the argument's integer is reinterpreted as
// unsigned and looked up afresh, so the text -1 is looked up as 4294967295.
Entity* ScriptInterpreter::FindEntityArg(ScriptRun* run, int index) {
  if (m_game == nullptr) return nullptr;
  return m_game->FindEntity(static_cast<uint32_t>(IntArg(run, index)));
}

// Each call name maps to one handler, chosen by the name's position in kCommands, so the switch
// cases must stay in the same order as that array.
int ScriptInterpreter::CallEntityFunctions(ScriptRun* run) {
  static const char* const kCommands[] = {"操作实体", "读取实体", "绑定实体", "解除绑定",
                                          "贴图",     "操作图片", "操作平面"};
  const std::string call = run->GetCallName().Text();
  int which = -1;
  for (int i = 0; i < 7 && which < 0; ++i) {
    if (call == kCommands[i]) which = i;
  }
  // An unknown name returns SCRIPT_UNSUPPORTED before the argument count is checked. This lets
  // CallBuiltin try the resource set without other sets' functions being rejected for too few
  // arguments.
  if (which < 0) return SCRIPT_UNSUPPORTED;
  // Every command here needs an id and at least one more argument; 读取实体 with only an id reports
  // too few arguments instead of giving an empty reading.
  if (run->ArgumentCount() < 2) return ReportCallError(run, SCRIPT_CALL_TOO_FEW_ARGS);
  switch (which) {
    case 0: {
      Entity* e = FindEntityArg(run, 0);
      return e ? EntityCommand(run, e) : ReportCallError(run, SCRIPT_CALL_FAILED);
    }
    case 1: {
      Entity* e = FindEntityArg(run, 0);
      return e ? ReadEntity(run, e) : ReportCallError(run, SCRIPT_CALL_FAILED);
    }
    case 2:
      return LinkCommand(run);
    case 3:
      return UnlinkCommand(run);
    case 4:
      return DrawImageCommand(run);
    case 5:
      return PictureCommand(run);
    // Reached only for 操作平面, since `which` is 0 to 6 here.
    default:
      return PlaneCommand(run);
  }
}

// The arguments after the id form a stream of sub-command names, each followed by its operands,
// and each is applied at once. For example, id,坐标,10,20,显示 moves the entity to 10,20 and then
// shows it. An unknown name or a short operand list stops with an error, but changes already made
// stay and Refresh is skipped.
int ScriptInterpreter::EntityCommand(ScriptRun* run, Entity* e) {
  static const SubCommand kSubs[] = {
      {"坐标", 2},   {"位移", 2},     {"显示", 0}, {"隐藏", 0},     {"半透明", 1},
      {"图层", 1},   {"图层升降", 1}, {"角度", 1}, {"旋转", 1},     {"绕点旋转", 3},
      {"宽高", 2},   {"放缩", 2},     {"删除", 0},
  };
  const int count = run->ArgumentCount();
  for (int i = 1; i < count;) {
    const int sub = FindSub(kSubs, run->GetArgument(i).Text());
    if (sub < 0) return ReportCallError(run, SCRIPT_CALL_BAD_ARG);
    ++i;
    // count - i is how many arguments are left after the name. With count 4 and 绕点旋转 at index 1, i
    // is 2 and 2 < 3, so the call fails.
    if (count - i < kSubs[sub].operands) return ReportCallError(run, SCRIPT_CALL_TOO_FEW_ARGS);
    // `a` marks the first operand. `i` is advanced before the switch so the loop resumes at the
    // next name.
    const int a = i;
    i += kSubs[sub].operands;
    switch (sub) {
      case 0: e->MoveTo(IntArg(run, a), IntArg(run, a + 1)); break;
      case 1: e->MoveBy(IntArg(run, a), IntArg(run, a + 1)); break;
      case 2: e->Show(); break;
      case 3: e->Hide(); break;
      case 4: e->SetAlpha(RealArg(run, a)); break;
      case 5: e->SetLevel(IntArg(run, a)); break;
      case 6: e->AddLevel(IntArg(run, a)); break;
      case 7: e->SetAngle(RealArg(run, a)); break;
      case 8: e->RotateBy(RealArg(run, a)); break;
      case 9: e->RotateAbout(IntArg(run, a), IntArg(run, a + 1), RealArg(run, a + 2)); break;
      case 10: e->SetSize(IntArg(run, a), IntArg(run, a + 1)); break;
      case 11: e->ResizeBy(IntArg(run, a), IntArg(run, a + 1)); break;
      default:
        // The entity is gone: nothing after this sub-command can apply to it.
        m_game->GetWorldRef().DestroyEntityById(static_cast<uint32_t>(e->GetId()));
        // Returns before the Refresh below, which would otherwise reach the destroyed entity.
        return SCRIPT_NEXT;
    }
  }
  // One Refresh covers all the sub-commands of the call.
  e->Refresh();
  return SCRIPT_NEXT;
}

// Appends the requested properties, in argument order, into one comma-joined text, then splits it
// into the run's arguments so the script gets one result per value. For example, keys 宽度,坐标 on an
// entity 30 wide at 5,7 give 30,5,7 as three results.
int ScriptInterpreter::ReadEntity(ScriptRun* run, Entity* e) {
  static const char* const kKeys[] = {"坐标", "左边", "右边",   "上边", "下边",
                                      "宽度", "高度", "显示",   "半透明", "图层",
                                      "角度", "老爸", "类型",   "儿子"};
  const int count = run->ArgumentCount();
  std::string result;
  // Adds a separator only between values, never before the first.
  auto add = [&result](const std::string& value) {
    if (!result.empty()) result += ',';
    result += value;
  };
  for (int i = 1; i < count; ++i) {
    const std::string key = run->GetArgument(i).Text();
    int which = -1;
    // 14 is the number of entries in kKeys.
    for (int k = 0; k < 14 && which < 0; ++k) {
      if (key == kKeys[k]) which = k;
    }
    switch (which) {
      case 0:
        add(std::to_string(e->GetX()));
        // 坐标 yields two values; the second comma is written directly because add has just made
        // result non-empty.
        result += ',' + std::to_string(e->GetY());
        break;
      case 1: add(std::to_string(e->GetLeft())); break;
      case 2: add(std::to_string(e->GetRight())); break;
      case 3: add(std::to_string(e->GetTop())); break;
      case 4: add(std::to_string(e->GetBottom())); break;
      case 5: add(std::to_string(e->GetWidth())); break;
      case 6: add(std::to_string(e->GetHeight())); break;
      case 7: add(e->IsVisible() ? "TRUE" : "FALSE"); break;
      case 8: add(RealText(e->GetAlpha())); break;
      case 9: add(std::to_string(e->GetLevel())); break;
      case 10: add(RealText(e->GetAngle())); break;
      // 0 stands for no parent.
      case 11: add(std::to_string(e->GetParent() ? e->GetParent()->GetId() : 0)); break;
      case 12: add(std::to_string(e->GetKind())); break;
      case 13: {
        // 儿子 consumes the next argument as a child index; without one the call fails.
        if (i + 1 >= count) return ReportCallError(run, SCRIPT_CALL_TOO_FEW_ARGS);
        const int32_t index = IntArg(run, ++i);
        // An index outside 0 to GetLinkCount()-1 gives null without calling GetChild. For example,
        // with 2 links, both -1 and 2 fail.
        Entity* child = index >= 0 && static_cast<uint32_t>(index) < e->GetLinkCount()
                            ? e->GetChild(static_cast<uint32_t>(index))
                            : nullptr;
        if (child == nullptr) return ReportCallError(run, SCRIPT_CALL_FAILED);
        add(std::to_string(child->GetId()));
        break;
      }
      // An unknown key fails the call and leaves the run's arguments, and the partial result,
      // untouched.
      default:
        return ReportCallError(run, SCRIPT_CALL_BAD_ARG);
    }
  }
  // Reached only when every key was read; the id and the keys are replaced by the values.
  run->ClearArguments();
  run->SplitArguments(result);
  return SCRIPT_NEXT;
}

// Links the child to the parent with the OR of the flags of each option after the two ids. Once
// any option is given, only the named ones count, so 显示 alone gives 0x4 rather than the standard
// set.
int ScriptInterpreter::LinkCommand(ScriptRun* run) {
  static const struct {
    const char* name;
    uint32_t flags;
  } kOptions[] = {
      {"位置", 0x18002}, {"半透明", 0x8},   {"显示", 0x4},    {"放缩", 0x40},
      {"刷新", 0x20},    {"删除", 0x1},     {"全部", 0x1c06f}, {"标准", 0x1802e},
      {"记忆显示", 0x1000},
  };
  Entity* parent = FindEntityArg(run, 0);
  // The child is looked up only when the parent was found.
  Entity* child = parent ? FindEntityArg(run, 1) : nullptr;
  if (parent == nullptr || child == nullptr) return ReportCallError(run, SCRIPT_CALL_FAILED);
  const int count = run->ArgumentCount();
  uint32_t flags = count == 2 ? kStandardLinkFlags : 0;
  for (int i = 2; i < count; ++i) {
    const std::string option = run->GetArgument(i).Text();
    bool known = false;
    for (const auto& o : kOptions) {
      if (option == o.name) {
        flags |= o.flags;
        known = true;
        break;
      }
    }
    // An unknown option fails before LinkEntities, so nothing is linked.
    if (!known) return ReportCallError(run, SCRIPT_CALL_BAD_ARG);
  }
  m_game->LinkEntities(parent, child, flags);
  return SCRIPT_NEXT;
}

// Removes each listed child id from the parent without looking either up here. Only a parent id of
// 0, or no game, is refused up front.
int ScriptInterpreter::UnlinkCommand(ScriptRun* run) {
  const uint32_t parentId = static_cast<uint32_t>(IntArg(run, 0));
  if (parentId == 0 || m_game == nullptr) return ReportCallError(run, SCRIPT_CALL_FAILED);
  for (int i = 1; i < run->ArgumentCount(); ++i) {
    m_game->GetWorldRef().RemoveChildEntity(parentId, static_cast<uint32_t>(IntArg(run, i)));
  }
  return SCRIPT_NEXT;
}

int ScriptInterpreter::DrawImageCommand(ScriptRun* run) {
  Entity* plane = FindEntityArg(run, 0);
  if (plane == nullptr || plane->GetKind() != ENTITY_KIND_PLANE) {
    return ReportCallError(run, SCRIPT_CALL_FAILED);
  }
  const int count = run->ArgumentCount();
  // Optional arguments count only as complete groups: the index at 2, x,y at 3 and 4, and the size
  // at 5 and 6. With 4 arguments, the x at index 3 is ignored and 0,0 is used.
  const uint32_t index = count >= 3 ? static_cast<uint32_t>(IntArg(run, 2)) : 0;
  const int32_t x = count >= 5 ? IntArg(run, 3) : 0;
  const int32_t y = count >= 5 ? IntArg(run, 4) : 0;
  int32_t width = count >= 7 ? IntArg(run, 5) : 0;
  int32_t height = count >= 7 ? IntArg(run, 6) : 0;
  ResourceFrame frame{};
  GameBase::GetResourceFrameByName(&frame, run->GetArgument(1).Text().c_str(), index);
  // A size of 0 means the picture's own; the plane's drawing would take the plane's size instead
  // and stretch the picture over the whole plane.
  if (width == 0) width = frame.width;
  if (height == 0) height = frame.height;
  PlaneEntity::DrawImage(plane, x, y, frame, width, height, 0.0, 1.0, kNoKeyColor);
  return SCRIPT_NEXT;
}

// Takes one sub-command per call. An unknown one returns SCRIPT_UNSUPPORTED, so CallFunction goes
// on to game functions and then looks for a script named 操作图片.
int ScriptInterpreter::PictureCommand(ScriptRun* run) {
  Entity* picture = FindEntityArg(run, 0);
  if (picture == nullptr || picture->GetKind() != BIT_SINGLE) {
    return ReportCallError(run, SCRIPT_CALL_FAILED);
  }
  const int count = run->ArgumentCount();
  const std::string sub = run->GetArgument(1).Text();
  if (sub == "切帧") {
    // Unsigned addition wraps, so from frame 3 a step of -1 sums to 2.
    const uint32_t step = count >= 3 ? static_cast<uint32_t>(IntArg(run, 2)) : 1;
    PictureEntity::SetFrame(picture, PictureEntity::GetCurrentFrame(picture) + step);
  } else if (sub == "跳帧") {
    // 跳帧 with no frame number jumps to frame 1.
    PictureEntity::SetFrame(picture, count >= 3 ? static_cast<uint32_t>(IntArg(run, 2)) : 1);
  } else if (sub == "载入") {
    if (count < 3) return ReportCallError(run, SCRIPT_CALL_TOO_FEW_ARGS);
    const uint32_t index = count >= 4 ? static_cast<uint32_t>(IntArg(run, 3)) : 0;
    ResourceFrame frame{};
    GameBase::GetResourceFrameByName(&frame, run->GetArgument(2).Text().c_str(), index);
    PictureEntity::SetPictureFromFrame(picture, frame, kNoKeyColor);
    picture->Refresh();
  } else if (sub == "背景色") {
    if (count < 3) return ReportCallError(run, SCRIPT_CALL_TOO_FEW_ARGS);
    PictureEntity::SetBackColor(picture, static_cast<uint32_t>(IntArg(run, 2)));
    picture->Refresh();
  } else if (sub == "播放") {
    int32_t mode = 0;
    int32_t times = -1;
    if (count >= 4) {
      const std::string how = run->GetArgument(2).Text();
      // An unknown mode text leaves mode 0 and times -1, as if no mode had been given.
      const int32_t mapped = how == "轮数" ? 0 : how == "帧数" ? 1 : how == "时间" ? 2 : -1;
      if (mapped >= 0) {
        mode = mapped;
        times = IntArg(run, 3);
      }
    }
    // m_game is non-null here because FindEntityArg found the picture.
    m_game->PlayAnimation(picture, mode, times, 0, 0, 0, nullptr, 0);
  } else {
    return SCRIPT_UNSUPPORTED;
  }
  return SCRIPT_NEXT;
}

int ScriptInterpreter::PlaneCommand(ScriptRun* run) {
  static const SubCommand kSubs[] = {
      {"宽高", 2}, {"底色", 1}, {"背景色", 1}, {"边界色", 1}, {"文字", 3}, {"贴图", 4},
  };
  Entity* plane = FindEntityArg(run, 0);
  if (plane == nullptr || plane->GetKind() != ENTITY_KIND_PLANE) {
    return ReportCallError(run, SCRIPT_CALL_FAILED);
  }
  const int count = run->ArgumentCount();
  for (int i = 1; i < count;) {
    const int sub = FindSub(kSubs, run->GetArgument(i).Text());
    if (sub < 0) return ReportCallError(run, SCRIPT_CALL_BAD_ARG);
    ++i;
    if (count - i < kSubs[sub].operands) return ReportCallError(run, SCRIPT_CALL_TOO_FEW_ARGS);
    const int a = i;
    i += kSubs[sub].operands;
    switch (sub) {
      case 0: {
        const int32_t width = IntArg(run, a);
        const int32_t height = IntArg(run, a + 1);
        // A plane's pixels cannot take a negative size.
        if (width < 0 || height < 0) return ReportCallError(run, SCRIPT_CALL_BAD_ARG);
        PlaneEntity::Resize(plane, width, height);
        break;
      }
      case 1: PlaneEntity::SetFillColor(plane, static_cast<uint32_t>(IntArg(run, a))); break;
      case 2: PlaneEntity::SetBackColor(plane, static_cast<uint32_t>(IntArg(run, a))); break;
      case 3: PlaneEntity::DrawBorder(plane, static_cast<uint32_t>(IntArg(run, a))); break;
      case 4:
        PlaneEntity::DrawText(plane, IntArg(run, a), IntArg(run, a + 1),
                              run->GetArgument(a + 2).Text().c_str());
        break;
      // 贴图, whose operands are x, y, picture name and frame index; it draws at the frame's own
      // size.
      default: {
        ResourceFrame frame{};
        GameBase::GetResourceFrameByName(&frame, run->GetArgument(a + 2).Text().c_str(),
                                         static_cast<uint32_t>(IntArg(run, a + 3)));
        PlaneEntity::DrawImage(plane, IntArg(run, a), IntArg(run, a + 1), frame, frame.width,
                               frame.height, 0.0, 1.0, kNoKeyColor);
        break;
      }
    }
  }
  return SCRIPT_NEXT;
}
