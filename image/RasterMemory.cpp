#include "image/RasterMemory.h"

#include <atomic>

#include "image/RasterImage.h"

struct CRasterDecodeScope::State {
  uint64_t serial = 0;
  uint64_t caller = 0;
  uint64_t held = 0;
  uint64_t peak = 0;
  uint64_t refusals = 0;
  bool declarationOnly = false;
  bool declared = false;
  DWORD width = 0;
  DWORD height = 0;
  DWORD bpp = 0;
  bool alpha = false;
};

namespace {

// The decode running on this thread, or null.
thread_local CRasterDecodeScope::State* t_decode = nullptr;

// Every decode gets a number of its own, so that a charge knows whose bytes it holds.
std::atomic<uint64_t> g_nextSerial{1};

}  // namespace

CRasterDecodeScope::CRasterDecodeScope(uint64_t callerBytes, bool declarationOnly) {
  m_own = t_decode == nullptr;
  if (!m_own) {
    m_state = t_decode;
    return;
  }
  m_state = new State;
  m_state->serial = g_nextSerial.fetch_add(1);
  m_state->caller = callerBytes;
  m_state->peak = callerBytes;
  m_state->declarationOnly = declarationOnly;
  t_decode = m_state;
}

CRasterDecodeScope::~CRasterDecodeScope() {
  if (!m_own) return;
  t_decode = nullptr;
  delete m_state;
}

uint64_t CRasterDecodeScope::Peak() const { return m_state->peak; }

uint64_t CRasterDecodeScope::Refusals() const { return m_state->refusals; }

bool CRasterDecodeScope::Declared(DWORD* width, DWORD* height, DWORD* bpp, bool* alpha) const {
  if (!m_state->declared) return false;
  *width = m_state->width;
  *height = m_state->height;
  *bpp = m_state->bpp;
  *alpha = m_state->alpha;
  return true;
}

bool CRasterCharge::Take(uint64_t bytes) {
  CRasterDecodeScope::State* d = t_decode;
  if (!d) {
    // Nothing is counted together outside a decode; no one buffer may pass the limit.
    return bytes <= RASTER_MAX_MEMORY;
  }
  // A charge holds bytes of one decode only; what it held for an earlier one is not its to give.
  if (m_serial != d->serial) {
    m_serial = d->serial;
    m_bytes = 0;
  }
  const unsigned __int128 total = static_cast<unsigned __int128>(d->caller) + d->held + bytes;
  if (total > RASTER_MAX_MEMORY) {
    d->refusals++;
    return false;
  }
  d->held += bytes;
  m_bytes += bytes;
  if (d->caller + d->held > d->peak) d->peak = d->caller + d->held;
  return true;
}

void CRasterCharge::Give() {
  CRasterDecodeScope::State* d = t_decode;
  if (d && m_serial == d->serial) d->held -= m_bytes < d->held ? m_bytes : d->held;
  m_serial = 0;
  m_bytes = 0;
}

void CRasterCharge::Swap(CRasterCharge& other) {
  const uint64_t serial = m_serial;
  const uint64_t bytes = m_bytes;
  m_serial = other.m_serial;
  m_bytes = other.m_bytes;
  other.m_serial = serial;
  other.m_bytes = bytes;
}

uint64_t CRasterCharge::Bytes() const {
  const CRasterDecodeScope::State* d = t_decode;
  return d && m_serial == d->serial ? m_bytes : 0;
}

namespace raster {

uint64_t AvailableBytes() {
  const CRasterDecodeScope::State* d = t_decode;
  if (!d) return RASTER_MAX_MEMORY;
  const uint64_t used = d->caller + d->held;
  return used >= RASTER_MAX_MEMORY ? 0 : RASTER_MAX_MEMORY - used;
}

bool DeclarePicture(DWORD width, DWORD height, DWORD bpp, bool alpha) {
  CRasterDecodeScope::State* d = t_decode;
  if (!d || !d->declarationOnly) return false;
  if (!d->declared) {
    d->declared = true;
    d->width = width;
    d->height = height;
    d->bpp = bpp;
    d->alpha = alpha;
  }
  return true;
}

}  // namespace raster
