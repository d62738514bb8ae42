#include "variant/board/WinMark.h"

#include "engine/world/Entity.h"
#include "engine/game/GameBase.h"
#include "engine/world/ParticleEntity.h"
#include "mahjong/scene/TilePictureSet.h"

void CWinMark::Build(uint32_t winPicture, uint32_t particleStrip) {
  if (m_markId != 0 || winPicture == 0) return;
  ResourceFrame frame{};
  GameBase::GetResourceFrame(&frame, winPicture, 0);
  if (frame.width <= 0 || frame.height <= 0) return;
  Entity* mark = m_scene.CreatePictureFromFrame(2, -100, -100, frame, "胡", CTilePictureSet::KEY);
  if (mark == nullptr) return;
  m_width = frame.width;
  m_height = frame.height;
  mark->SetLevel(LEVEL);
  m_scene.ShowEntity(mark, 0);
  m_markId = static_cast<uint32_t>(mark->GetId());
  if (particleStrip == 0) return;
  for (int i = 0; i < EMITTERS; ++i) {
    Entity* spark = m_scene.CreateParticleEmitter(2, -100, -100, particleStrip, i * 20, 0, 20, 20, 0, nullptr, nullptr,
                                                  "粒子");
    if (spark == nullptr) continue;
    spark->SetLevel(LEVEL + 1);
    m_scene.ShowEntity(spark, 0);
    m_sparkIds[i] = static_cast<uint32_t>(spark->GetId());
  }
}

Entity* CWinMark::Mark() const { return m_markId != 0 ? m_scene.FindEntity(m_markId) : nullptr; }

bool CWinMark::Shown() const {
  const Entity* mark = Mark();
  return mark != nullptr && mark->IsVisible() != 0;
}

void CWinMark::Play(POINT at) {
  Entity* mark = Mark();
  if (mark == nullptr) return;
  m_scene.MoveEntity(mark, at.x, at.y);
  m_scene.ShowEntity(mark, 1);
  m_scene.StartResize(mark, 1, 1, m_width, m_height, GROWTH, GROWTH * m_height / (m_width > 0 ? m_width : 1) + 1, 0, 0,
                      0, nullptr, 0);
  for (uint32_t id : m_sparkIds) {
    Entity* spark = id != 0 ? m_scene.FindEntity(id) : nullptr;
    if (spark == nullptr) continue;
    m_scene.MoveEntity(spark, at.x, at.y);
    m_scene.ShowEntity(spark, 1);
    ParticleEntity::SetEmission(spark, SPARKS, SPARK_INTERVAL, new ParticleParams{});
    m_scene.StartParticles(spark, 0, 0, nullptr, 0);
  }
}

void CWinMark::Hide() {
  // The growth and the sparks end with the mark: a stopped emitter's task would wait on, and
  // keep the engine's frames busy, for as long as the table lasts.
  if (Entity* mark = Mark()) {
    m_scene.QueueRawApply(m_markId, CANCEL_LEVEL, 1);
    m_scene.ShowEntity(mark, 0);
  }
  for (uint32_t id : m_sparkIds) {
    Entity* spark = id != 0 ? m_scene.FindEntity(id) : nullptr;
    if (spark == nullptr) continue;
    m_scene.QueueRawApply(id, CANCEL_LEVEL, 1);
    ParticleEntity::Start(spark, 0);
    m_scene.ShowEntity(spark, 0);
  }
}

void CWinMark::Forget() {
  m_markId = 0;
  for (uint32_t& id : m_sparkIds) id = 0;
}
