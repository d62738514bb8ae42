#include "platform/display/LayeredComposer.h"

#include <algorithm>

#include "platform/base/RectUtil.h"

namespace platform {
namespace {

bool Shown(const TopLevelView& v) {
  return v.visible && v.surface && RectWidth(v.screenRect) > 0 && RectHeight(v.screenRect) > 0;
}

bool IsLayered(const TopLevelView& v) { return Shown(v) && v.look.layered; }

void Grow(RECT& box, const RECT& rc) {
  if (!IsRectEmpty(&rc)) UnionRect(&box, &box, &rc);
}

}  // namespace

LayeredComposer::Seen LayeredComposer::Look(const std::vector<TopLevelView>& views, size_t index) const {
  Seen seen;
  seen.rect = views[index].screenRect;
  for (size_t j = index + 1; j < views.size(); ++j) {
    RECT meet{};
    if (Shown(views[j]) && IntersectRect(&meet, &views[j].screenRect, &seen.rect)) {
      seen.beneath.push_back(Beneath{views[j].hwnd, views[j].screenRect});
    }
  }
  return seen;
}

void LayeredComposer::AddPart(const std::vector<TopLevelView>& views, size_t index, const RECT& screenArea,
                              std::vector<Part>& out) {
  const RECT rc = views[index].screenRect;
  RECT meet{};
  if (!IntersectRect(&meet, &screenArea, &rc)) return;
  OffsetRect(&meet, -rc.left, -rc.top);
  Part part;
  part.hwnd = views[index].hwnd;
  part.width = RectWidth(rc);
  part.height = RectHeight(rc);
  part.area = meet;
  if (ComposeLayeredArea(views, index, meet, part.pixels)) out.push_back(std::move(part));
}

RECT LayeredComposer::ChangedBeneath(const std::vector<Beneath>& before, const std::vector<Beneath>& now) {
  auto find = [](const std::vector<Beneath>& list, HWND hwnd) {
    return std::find_if(list.begin(), list.end(), [hwnd](const Beneath& b) { return b.hwnd == hwnd; });
  };
  RECT box{};
  // Windows that came or went show or uncover their whole place.
  std::vector<const Beneath*> keptBefore, keptNow;
  for (const Beneath& b : before) {
    if (find(now, b.hwnd) == now.end()) {
      Grow(box, b.rect);
    } else {
      keptBefore.push_back(&b);
    }
  }
  for (const Beneath& b : now) {
    if (find(before, b.hwnd) == before.end()) {
      Grow(box, b.rect);
    } else {
      keptNow.push_back(&b);
    }
  }
  // A window that stayed changes what shows where it was and where it is when it moved, or when
  // another window now lies above or below it that did not before.
  for (size_t i = 0; i < keptNow.size(); ++i) {
    const Beneath* then = *std::find_if(keptBefore.begin(), keptBefore.end(),
                                        [&](const Beneath* b) { return b->hwnd == keptNow[i]->hwnd; });
    if (keptBefore[i]->hwnd != keptNow[i]->hwnd || !EqualRect(&then->rect, &keptNow[i]->rect)) {
      Grow(box, then->rect);
      Grow(box, keptNow[i]->rect);
    }
  }
  return box;
}

std::vector<LayeredComposer::Part> LayeredComposer::SurfaceChanged(HWND window, const RECT* rects, size_t count,
                                                                    bool* layered) {
  std::vector<Part> parts;
  const std::vector<TopLevelView> views = TopLevelViews();
  size_t changed = 0;
  while (changed < views.size() && views[changed].hwnd != window) ++changed;
  *layered = changed < views.size() && IsLayered(views[changed]);
  if (changed == views.size() || !Shown(views[changed])) return parts;
  // What changed, on the screen.
  const RECT place = views[changed].screenRect;
  RECT box{};
  for (size_t i = 0; i < count; ++i) {
    RECT r = rects[i];
    OffsetRect(&r, place.left, place.top);
    RECT meet{};
    if (IntersectRect(&meet, &r, &place)) Grow(box, meet);
  }
  if (IsRectEmpty(&box)) return parts;
  // The window itself when it is layered, and every layered window above it there.
  for (size_t i = 0; i <= changed; ++i) {
    if (!IsLayered(views[i])) continue;
    auto seen = m_seen.find(views[i].hwnd);
    if (seen == m_seen.end() || !EqualRect(&seen->second.rect, &views[i].screenRect)) {
      // Not composed at this place yet: all of it.
      m_seen[views[i].hwnd] = Look(views, i);
      AddPart(views, i, views[i].screenRect, parts);
    } else {
      AddPart(views, i, box, parts);
    }
  }
  return parts;
}

std::vector<LayeredComposer::Part> LayeredComposer::TopLevelChanged() {
  std::vector<Part> parts;
  const std::vector<TopLevelView> views = TopLevelViews();
  std::unordered_map<HWND, Seen> seen;
  for (size_t i = 0; i < views.size(); ++i) {
    if (!IsLayered(views[i])) continue;
    Seen now = Look(views, i);
    auto before = m_seen.find(views[i].hwnd);
    if (before == m_seen.end() || !EqualRect(&before->second.rect, &now.rect)) {
      // Shown, moved or resized: what lies beneath it is all new to it.
      AddPart(views, i, now.rect, parts);
    } else {
      AddPart(views, i, ChangedBeneath(before->second.beneath, now.beneath), parts);
    }
    seen.emplace(views[i].hwnd, std::move(now));
  }
  // Windows that are hidden, gone or no longer layered are forgotten: shown again, they are
  // composed whole.
  m_seen = std::move(seen);
  return parts;
}

bool LayeredComposer::Whole(HWND window, Part& part) {
  const std::vector<TopLevelView> views = TopLevelViews();
  for (size_t i = 0; i < views.size(); ++i) {
    if (views[i].hwnd != window) continue;
    if (!IsLayered(views[i])) return false;
    std::vector<Part> parts;
    m_seen[window] = Look(views, i);
    AddPart(views, i, views[i].screenRect, parts);
    if (parts.empty()) return false;
    part = std::move(parts.front());
    return true;
  }
  return false;
}

}  // namespace platform
