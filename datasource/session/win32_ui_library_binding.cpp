#include "win32_ui_library_binding.h"

#include "ui_library_path.h"

namespace qv {

namespace {

template <typename Fn>
bool Bind(HMODULE module, const char* name, Fn* out) {
  *out = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  return *out != nullptr;
}

}  // namespace

bool Win32UiLibraryBinding::Load() {
  std::string folder = windowsFolder_;
  if (folder.empty()) {
    char buf[MAX_PATH];
    const UINT n = GetWindowsDirectoryA(buf, sizeof buf);
    if (n == 0 || n >= sizeof buf) return false;
    folder.assign(buf, n);
  }
  const std::string path = UiLibraryPath(folder, ini_);
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    boxes_.ShowError(kStrUiLibraryMissing);
    return false;
  }
  // By its full path: a library of that name elsewhere on the search path
  // is not ours.
  module_ = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!module_) return false;
  // A library without all five entry points is not the one the source
  // needs: it is released and the activation fails.
  if (!Bind(module_, kUiLibraryEntryNames[0], &isDialogMsg_) ||
      !Bind(module_, kUiLibraryEntryNames[1], &activateDialog_) ||
      !Bind(module_, kUiLibraryEntryNames[2], &deleteDialog_) ||
      !Bind(module_, kUiLibraryEntryNames[3], &hideDialog_) ||
      !Bind(module_, kUiLibraryEntryNames[4], &postProcess_)) {
    FreeLibrary(module_);
    module_ = nullptr;
    boxes_.ShowError(kStrUiLibraryMissing);
    return false;
  }
  return true;
}

uintptr_t Win32UiLibraryBinding::Activate(void* parentWindow, ScanRecord* record,
                                          CapabilitySet* caps) {
  if (!module_ && !Load()) return 0;
  HWND dialog = activateDialog_(static_cast<HWND>(parentWindow), record, caps);
  return reinterpret_cast<uintptr_t>(dialog);
}

bool Win32UiLibraryBinding::IsDialogMessage(void* msg) {
  return module_ && msg && isDialogMsg_(static_cast<MSG*>(msg)) != FALSE;
}

void Win32UiLibraryBinding::Hide() {
  if (module_) hideDialog_();
}

void Win32UiLibraryBinding::Unload() {
  if (!module_) return;
  deleteDialog_();
  FreeLibrary(module_);
  module_ = nullptr;
}

}  // namespace qv
