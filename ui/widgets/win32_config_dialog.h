// The modal Configuration dialog ("CONFIG", or "CONFIG98" when the
// colour-matching library is loaded): the preview and colour-matching
// options of the user interface.
#pragma once

#include <windows.h>

#include <cstdint>

namespace qv {

// The options member group of the UI object that the dialog edits.
struct ConfigOptions {
  int32_t saveValues = 1, fastPreview = 1, autoExposure = 1, automaticPreview = 1;
  int32_t icmEnabled = 0;
};

class ConfigDialogHost {
 public:
  virtual ~ConfigDialogHost() = default;
  virtual HINSTANCE Module() = 0;
  virtual HWND MainDialog() = 0;
  virtual ConfigOptions* Options() = 0;
  // "Configuration X" and "Configuration Y" of the dialog positions.
  virtual int32_t* Position() = 0;
  // The system's platform id: 1 Windows 95/98, 2 Windows NT.
  virtual DWORD PlatformId() = 0;
  // The current image type's pixel depth is 24 bits.
  virtual bool TrueColourImageType() = 0;
  // Asks the data source for the profile name and checks the profile file
  // (it shows its own message); false when the file is missing.
  virtual bool CheckIcmProfile(HWND dialog) = 0;
  // Document source 1 with the film adapter installed.
  virtual bool FilmSource() = 0;
  virtual void RecomputeColorMatching() = 0;
  virtual bool ColorMatchingLibraryLoaded() = 0;
};

class ConfigDialog {
 public:
  explicit ConfigDialog(ConfigDialogHost* host) : host_(host) {}
  // Runs the dialog modally over owner; proc: the caller's stub that
  // forwards to DialogProc.
  INT_PTR Run(HWND owner, DLGPROC proc);
  INT_PTR DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  void Init(HWND dialog);
  void Toggle(HWND dialog, int id, int32_t* flag);
  void ToggleIcm(HWND dialog);
  void Ok(HWND dialog);

  ConfigDialogHost* host_;
  ConfigOptions saved_;
};

}  // namespace qv
