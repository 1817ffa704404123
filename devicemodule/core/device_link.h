// The two seams of the scanner session: the byte pipe to the scanner (the
// port driver's DD calls) and the few services of the host it runs in (the
// clock, the data source's warm-up notice, the progress window).
#pragma once

#include <cstdint>

namespace qv::dm {

class DeviceLink {
 public:
  virtual ~DeviceLink() = default;
  // The port driver was loaded and its entry points bound.
  virtual bool Loaded() const = 0;
  // The port driver reports the scanner ready.
  virtual bool IsReady() = 0;
  // 1 the port is open, 37 the port is busy printing, 0 any other failure.
  virtual int Open() = 0;
  virtual void Close() = 0;
  // Exactly n bytes, or false.
  virtual bool Read(uint8_t* buffer, uint32_t n) = 0;
  virtual bool Write(const uint8_t* buffer, uint32_t n) = 0;
};

class SessionHost {
 public:
  virtual ~SessionHost() = default;
  virtual void Sleep(uint32_t milliseconds) = 0;
  // The data source's warm-up notice; does nothing when it is not bound.
  virtual void ShowWarmUp(bool show) = 0;
  // Paints the progress window (a window handle's 32 bits) before the
  // device blocks the thread.
  virtual void RepaintProgress(uint32_t window) = 0;
};

}  // namespace qv::dm
