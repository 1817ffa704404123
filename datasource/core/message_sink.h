// Where the data source's messages to the user go: one entry of the source's
// string table, shown captioned with the product name. The Win32 shell shows
// a message box; tests record the string ids.
#pragma once

namespace qv {

// String-table ids the core shows directly.
enum : int {
  kStringDeviceModuleMissing = 110,  // "Device driver QVDEVM.DLL missing"
};

class MessageSink {
 public:
  virtual ~MessageSink() = default;
  virtual void Show(int stringId) = 0;
};

}  // namespace qv
