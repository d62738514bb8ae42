// Zeroed storage for pixels, shared by the drawing layer's surfaces and the engine's planes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gdi {

// A large buffer is mapped from the kernel rather than taken from the heap: its pages read as
// zero without being written, the part of it that is never drawn into (a buffer that is only kept
// in case, the rows of a bitmap a picture does not cover, a plane that stays transparent) stays
// out of resident memory, and a freed buffer goes back to the system at once instead of lingering
// in the heap for the next allocation of another size.
class PixelStore {
 public:
  PixelStore() = default;
  PixelStore(const PixelStore& other);
  PixelStore& operator=(const PixelStore& other);
  PixelStore(PixelStore&& other) noexcept;
  PixelStore& operator=(PixelStore&& other) noexcept;
  ~PixelStore() { Clear(); }
  // Replaces the storage by `bytes` zero bytes; false when memory is short.
  bool Reset(size_t bytes);
  void Clear();
  uint8_t* Data() const { return m_data; }
  size_t Size() const { return m_size; }

 private:
  uint8_t* m_data = nullptr;
  size_t m_size = 0;
  bool m_mapped = false;
};

}  // namespace gdi
