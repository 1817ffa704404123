// The data source's view of the user-interface library QVUIDL: activate its
// main dialog, route the application's messages to it, hide and unload it.
#pragma once

#include <cstdint>

namespace qv {

struct ScanRecord;
class CapabilitySet;

class UiLibrary {
 public:
  virtual ~UiLibrary() = default;
  // Loads the library when needed and creates or shows the main dialog.
  // Answers the dialog window, or 0 when the library or the dialog failed.
  virtual uintptr_t Activate(void* parentWindow, ScanRecord* record, CapabilitySet* caps) = 0;
  // False while the library is not loaded.
  virtual bool IsDialogMessage(void* msg) = 0;
  virtual void Hide() = 0;    // nothing while not loaded
  virtual void Unload() = 0;  // deletes the dialogs and frees the library
};

}  // namespace qv
