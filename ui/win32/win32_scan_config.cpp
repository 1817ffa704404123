// The Configuration dialog from the main dialog, and the colour-matching
// choice that follows from its settings.
#include <windows.h>

#include <cstring>

#include "scan_ui.h"
#include "ui_ids.h"
#include "win32_config_dialog.h"
#include "win32_widgets_link.h"

namespace qv {

using namespace uiid;

namespace {

// "Configuration X" and "Configuration Y" of the dialog positions.
constexpr int kPosConfiguration = 4;

struct ConfigHost : ConfigDialogHost {
  explicit ConfigHost(ScanUi* u) : ui(u), dialog(this) {
    const UiSettings& s = ui->settings;
    options.saveValues = s.saveValues;
    options.fastPreview = s.fastPreview;
    options.autoExposure = s.autoExposure;
    options.automaticPreview = s.automaticPreview;
    options.icmEnabled = s.icmEnabled;
  }
  // The dialog edits the options while it is open; they are the settings'
  // again when it ends (Cancel has put the old ones back by then).
  void Store() {
    UiSettings& s = ui->settings;
    s.saveValues = options.saveValues;
    s.fastPreview = options.fastPreview;
    s.autoExposure = options.autoExposure;
    s.automaticPreview = options.automaticPreview;
    s.icmEnabled = options.icmEnabled;
  }

  HINSTANCE Module() override { return qv::Module().instance; }
  HWND MainDialog() override { return ui->mainWindow; }
  ConfigOptions* Options() override { return &options; }
  int32_t* Position() override { return &ui->settings.dialogPositions[kPosConfiguration]; }
  DWORD PlatformId() override {
    OSVERSIONINFOA v = {};
    v.dwOSVersionInfoSize = sizeof v;
    return GetVersionExA(&v) ? v.dwPlatformId : VER_PLATFORM_WIN32_NT;
  }
  bool TrueColourImageType() override { return ui->TrueColourImageType(); }
  bool CheckIcmProfile(HWND d) override {
    const ScanRecord* rec = qv::Module().record;
    if (rec) {
      char model[sizeof rec->modelCodeName + 1] = {};
      std::memcpy(model, rec->modelCodeName, sizeof rec->modelCodeName);
      CallGetIcmProfileName(model);
    }
    return CallCheckIcmProfile(d) != 0;
  }
  bool FilmSource() override { return ui->FilmNegativeSource(); }
  // Colour matching is worked out from the settings whenever it is asked
  // for (ScanUi::ColorMatchingActive); there is nothing to keep up to date.
  void RecomputeColorMatching() override {}
  bool ColorMatchingLibraryLoaded() override { return ui->icmLoaded; }

  ScanUi* ui;
  ConfigOptions options;
  ConfigDialog dialog;
};

ConfigHost* g_config = nullptr;

INT_PTR CALLBACK ConfigDialogStub(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return g_config ? g_config->dialog.DialogProc(w, m, wp, lp) : FALSE;
}

}  // namespace

bool ScanUi::TrueColourImageType() const {
  const int32_t i = settings.imageTypeIndex;
  return i >= 0 && i < int32_t(imageTypes.size()) && imageTypes[i].values[0] == 0;
}

bool ScanUi::FilmNegativeSource() const {
  const ScanRecord* rec = Module().record;
  return settings.docSource == 1 && rec && rec->optionUnit == 1;
}

bool ScanUi::ColorMatchingActive() const {
  return settings.icmEnabled != 0 && TrueColourImageType() && !FilmNegativeSource();
}

void ScanUi::RunConfiguration(HWND dlg) {
  ConfigHost host(this);
  ConfigHost* outer = g_config;
  g_config = &host;
  host.dialog.Run(dlg, ConfigDialogStub);
  g_config = outer;
  host.Store();
  if (HWND p = PreviewWindowOf(widgets)) InvalidateRect(p, nullptr, FALSE);
  if (previewImage) SetActiveWindow(dlg);
}

}  // namespace qv
