// What one decode holds at once. The image library's memory limit (RASTER_MAX_MEMORY) holds for
// all of it together: the bytes the caller holds while the decode runs
// (CRasterImage::SetCallerBytes), every picture, alpha layer and selection mask made while the
// decode runs (the picture it gives, and the canvases and copies a decoder composes with), and
// the buffers a decoder charges for itself and for the codec libraries it drives (a TIFF's rows
// and tiles, libtiff's buffers, a codec's dictionary, libjpeg's coefficients, OpenJPEG's
// samples). What is freed is given back at once, so that what one stage of a decode lets go of
// is not counted beside what a later stage makes.
//
// A decode's accounting belongs to its thread from the start of CRasterImage::Decode to its end.
// A decode that runs inside another (an icon's PNG entry) joins the outer one's. Outside a decode
// nothing is counted together, and each charge is held to the limit on its own.
#pragma once

#include <cstdint>

#include "image/RasterFile.h"
#include "platform/base/WinTypes.h"

// Bytes charged to the decode that runs on this thread. They are given back to that decode only:
// a picture made by one decode and destroyed after it, or while another one runs, gives nothing
// back to a decode that never took it.
class RASTER_EXPORT CRasterCharge {
 public:
  CRasterCharge() = default;
  ~CRasterCharge() { Give(); }
  CRasterCharge(const CRasterCharge&) = delete;
  CRasterCharge& operator=(const CRasterCharge&) = delete;

  // Charges `bytes` more to the running decode. False, with nothing charged, when the decode
  // cannot hold them within the limit beside what it holds already; the decode then remembers
  // that something was refused (see CRasterDecodeScope::Refusals).
  bool Take(uint64_t bytes);
  // Gives back everything this charge holds.
  void Give();
  // Exchanges what two charges hold (a picture that moves from one image to another).
  void Swap(CRasterCharge& other);
  // The bytes this charge holds for the running decode (0 for another decode's).
  uint64_t Bytes() const;

 private:
  uint64_t m_serial = 0;
  uint64_t m_bytes = 0;
};

// The accounting of one decode, from construction to destruction, on the constructing thread.
class RASTER_EXPORT CRasterDecodeScope {
 public:
  // `callerBytes`: what the caller holds while the decode runs. `declarationOnly`: the
  // decode stops at the first picture a decoder is about to make, and only its size is kept (see
  // CRasterImage::ReadDeclaredSize).
  CRasterDecodeScope(uint64_t callerBytes, bool declarationOnly);
  ~CRasterDecodeScope();
  CRasterDecodeScope(const CRasterDecodeScope&) = delete;
  CRasterDecodeScope& operator=(const CRasterDecodeScope&) = delete;

  // Whether this scope started the accounting (false when it joined an outer decode's).
  bool Outermost() const { return m_own; }
  // The most the decode held at once so far, the caller's bytes included.
  uint64_t Peak() const;
  // How many charges the decode has refused so far.
  uint64_t Refusals() const;
  // The picture the decode stopped at in a declaration-only decode, and whether the decoder
  // would make an alpha layer beside it: false when none was reached.
  bool Declared(DWORD* width, DWORD* height, DWORD* bpp, bool* alpha) const;

  // The accounting itself, shared by the scopes of one decode and by the charges made in it.
  struct State;

 private:
  State* m_state;
  bool m_own;
};

namespace raster {

// What the running decode may still take within the limit (the whole limit outside a decode).
RASTER_EXPORT uint64_t AvailableBytes();
// In a declaration-only decode, keeps the first picture asked for, with whether its decoder makes
// an alpha layer beside it, and returns true: the decoder then stops without making it. False
// otherwise.
RASTER_EXPORT bool DeclarePicture(DWORD width, DWORD height, DWORD bpp, bool alpha);

}  // namespace raster
