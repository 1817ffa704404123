#include "ui_library_path.h"

namespace qv {

const char* const kUiLibraryEntryNames[5] = {"IsDialogMsg", "ActivateDialog", "DeleteDialog",
                                             "HideDialog", "PostProcess"};

std::string UiLibraryPath(const std::string& windowsFolder, IniStore& ini) {
  // The key is read into 80 bytes, as the installed INI files expect.
  char folder[80];
  ini.GetString("QVTWAINds", "Qvtwain", "\\TWAIN_32\\QVDRVFB", folder, sizeof folder);
  return windowsFolder + folder + "\\QVUIDL.DLL";
}

}  // namespace qv
