// ScanUi on Win32: creation and destruction of the main dialogs, their
// dialog procedures, the splash screen and the measuring pass, the command
// handler, and the scan and preview requests with the "ADF" choice.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "capability_set.h"
#include "scan_request.h"
#include "scan_ui.h"
#include "ui_ids.h"
#ifdef QV_HAVE_UI_PREVIEW
#include "preview_cache.h"
#endif
#include "win32_controls_link.h"
#include "win32_preview_session.h"
#include "win32_widgets_link.h"
#include "win32_profile_store.h"

namespace qv {

using namespace uiid;

namespace {

// Runs the main scan dialog from creation to close and turns its settings into scan requests.
// CreateMainDialog sets the INI path, then creates the advanced dialog, or the simple one if that
// fails; settings and lists are loaded inside WM_INITDIALOG, before creation returns. From then on
// OnCommand updates ScanUi and the shared device record, and StartFinalScan passes a request on
// only when WriteFinalRequest has completed it. The record and the module's flags outlive a single
// dialog, while the INI file and the preview cache carry state from one session to the next.
std::string LoadUiString(int id) {
  char buf[256] = {};
  int n = LoadStringA(Module().instance, id, buf, sizeof buf);
  return std::string(buf, n > 0 ? n : 0);
}

// A control the template does not have is skipped, which lets the advanced and the simple dialog
// share the same code.
void Enable(HWND dlg, int id, bool on) {
  if (HWND c = GetDlgItem(dlg, id)) EnableWindow(c, on ? TRUE : FALSE);
}

// 96 dots per inch is the normal font size of Windows; a larger value means large fonts. If no
// screen DC is to be had, 96 is assumed.
bool LargeFonts() {
  HDC dc = GetDC(nullptr);
  const int aspect = dc ? GetDeviceCaps(dc, LOGPIXELSX) : 96;
  if (dc) ReleaseDC(nullptr, dc);
  return aspect > 96;
}

const char* AdvancedTemplate() {
  return AdvancedTemplateFor(GetSystemMetrics(SM_CXSCREEN), LargeFonts());
}

// Windows 98 is the 9x platform with minor version 10, which keeps out Windows 95 (0) and Windows
// Me (90). A failed query counts as no.
bool IsWindows98() {
  OSVERSIONINFOA v = {};
  v.dwOSVersionInfoSize = sizeof v;
  if (!GetVersionExA(&v)) return false;
  return v.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS && v.dwMinorVersion == 10;
}

// The pixel depths of the image types' value 0: TWAIN pixel type and bits.
struct PixelDepth {
  int32_t pixelType, bits;
};
// Indexed by that value: 0 is 24-bit colour, 1 is 8-bit grey and 2 is one-bit black and white.
const PixelDepth kPixelDepths[3] = {{2, 24}, {1, 8}, {0, 1}};

// A missing type or a value outside 0 to 2 is treated as 24-bit colour, so the table is not read
// beyond its three entries.
PixelDepth DepthOf(const NamedListRecord* type) {
  int32_t i = type ? type->values[0] : 0;
  if (i < 0 || i > 2) i = 0;
  return kPixelDepths[i];
}

// The dialog-position slots of [Dialog Position]: X and Y of Main, Settings,
// Configuration, Preview, Tools, Gamma, Color.
constexpr int kPosMain = 0, kPosPreview = 6;

// The minimum widens a small window and leaves a larger one as it is. On a screen 1024 wide, a
// window 300 wide with minimum 486 ends up at x = (1024 - 486) / 2 = 269.
void CentreOnDesktop(HWND w, int minWidth, int minHeight) {
  RECT r;
  GetWindowRect(w, &r);
  int width = r.right - r.left, height = r.bottom - r.top;
  if (width < minWidth) width = minWidth;
  if (height < minHeight) height = minHeight;
  const int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
  const int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  MoveWindow(w, x, y, width, height, FALSE);
}

// The splash screen and the About box: centred, at least 486 x 206 pixels,
// the picture button filling the window.
void FitSplash(HWND dlg) {
  CentreOnDesktop(dlg, 486, 206);
  RECT r;
  GetClientRect(dlg, &r);
  if (HWND b = GetDlgItem(dlg, kSplashButton)) MoveWindow(b, 0, 0, r.right, r.bottom, FALSE);
}

// The measuring pass: the advanced template once more as a modal dialog
// without owner, ended in its WM_INITDIALOG. Its copy is made invisible, so
// that the window is never mapped.
void RunMeasuringPass(const char* tmpl) {
  HINSTANCE inst = Module().instance;
  HRSRC res = FindResourceA(inst, tmpl, reinterpret_cast<LPCSTR>(RT_DIALOG));
  HGLOBAL data = res ? LoadResource(inst, res) : nullptr;
  const void* bytes = data ? LockResource(data) : nullptr;
  const DWORD size = res ? SizeofResource(inst, res) : 0;
  // An extended template: version 1, signature 0xFFFF, then help id,
  // extended style and style.
  if (!bytes || size < 16) return;
  // Resource memory is not meant to be written, so the style is changed in a copy. The dialog is
  // modal, so the copy lasts until it has ended.
  std::vector<unsigned char> copy(static_cast<const unsigned char*>(bytes),
                                  static_cast<const unsigned char*>(bytes) + size);
  // In an extended template the style follows version, signature, help id and extended style, 2 +
  // 2 + 4 + 4 = 12 bytes in; an older template begins with it. The size test above covers bytes 12
  // to 15.
  const size_t styleAt = (copy[2] == 0xFF && copy[3] == 0xFF) ? 12 : 0;
  DWORD style;
  std::memcpy(&style, &copy[styleAt], 4);
  style &= ~static_cast<DWORD>(WS_VISIBLE);
  std::memcpy(&copy[styleAt], &style, 4);
  DialogBoxIndirectParamA(inst, reinterpret_cast<LPCDLGTEMPLATEA>(copy.data()), nullptr,
                          MeasurePreviewArea, 0);
}

}  // namespace

// --- object -------------------------------------------------------------------

ScanUi::ScanUi() {
  mainWindow = secondWindow = nullptr;
  activeModeless_ = nullptr;
  mainProc = nullptr;
  Module().previewClassRegistered = false;
  toneDialogOpen = toneDialogDragging = false;
  // While this is true, CreateMainDialog lays out the preview geometry for an advanced dialog; the
  // switch from the simple dialog clears it.
  Module().firstDialog = true;
  // Each part is given a pointer to this object, which must therefore stay at its address until
  // the destructor detaches them.
  controls = AttachControls(this);
  widgets = AttachWidgets(this);
  previewSession = AttachPreviewSession(this);
  fields = AttachFields(this);
}

ScanUi::~ScanUi() {
  DetachPreviewSession(previewSession);
  DetachControls(controls);
  // The window class goes before the widgets, which unregistering still needs. Windows refuses to
  // unregister a class that has windows left, so the preview window has to be gone by now.
  if (Module().previewClassRegistered) {
    UnregisterPreviewWindowClass(widgets);
    Module().previewClassRegistered = false;
  }
  DetachWidgets(widgets);
  DetachFields(fields);
}

bool ScanUi::IsBlackAndWhite() const {
  // An index outside the list counts as not black and white.
  const NamedListRecord* t =
      settings.imageTypeIndex >= 0 && settings.imageTypeIndex < int32_t(imageTypes.size())
          ? &imageTypes[settings.imageTypeIndex]
          : nullptr;
  return t && DepthOf(t).bits == 1;
}

// --- INI ----------------------------------------------------------------------

void ScanUi::LoadIniSettings() {
  UiModule& m = Module();
  Win32ProfileStore ini(m.iniPath);
  const std::string region = LoadUiString(kStrRegion);
  int32_t current = 0, def = 0;
  if (m.caps) {
    current = m.caps->pixelType.CurrentItem16();
    def = m.caps->pixelType.DefaultItem16();
  }
  settings = LoadUiSettings(&ini, region.empty() ? 'A' : region[0], current, def);
  ReadDecimalSeparator();
  // The record's unsharp mask is the setting; the INI file keeps it.
  if (m.record) m.record->unsharpMask = static_cast<uint8_t>(settings.unsharpMask ? 1 : 0);
  m.dataSourcePath = WindowsFolder() + settings.driverFolder + settings.dataSourceName;
}

void ScanUi::SaveIniSettings() {
  UiModule& m = Module();
  Win32ProfileStore ini(m.iniPath);
  UiSaveState state;
  state.simpleDialog = dialogKind == 1;
  state.screenWidth = GetSystemMetrics(SM_CXSCREEN);
  state.marqueeCount = marquees.count();
  state.currentMarqueeIndex = marquees.IndexOfCurrent();
  // The unsharp check box writes to the record alone, so the record's value is brought into
  // settings before they are written.
  if (m.record) settings.unsharpMask = m.record->unsharpMask ? 1 : 0;
  SaveUiSettings(&ini, &settings, state);
  SaveNamedLists();
  SaveSavedValues();
}

// The preview as PREVIUB7.BMP in the driver folder, so that it survives the
// closing of the dialog.
void ScanUi::WritePreviewCache() {
#ifdef QV_HAVE_UI_PREVIEW
  if (!previewImage) return;
  const size_t size = GlobalSize(previewImage);
  const void* dib = GlobalLock(previewImage);
  if (!dib) return;
  const bool written =
      WritePreviewCacheFile(WindowsFolder() + settings.driverFolder + kPreviewCacheName,
                            static_cast<const uint8_t*>(dib), size);
  GlobalUnlock(previewImage);
  // The cache is trusted only on a screen of the class it was made on; the
  // class goes with the file, not only with a later save of the settings
  // (a session closed by the application saves none).
  if (written) {
    Win32ProfileStore ini(Module().iniPath);
    ini.WriteString("Settings", "Src Size", SrcSizeForScreen(GetSystemMetrics(SM_CXSCREEN)));
  }
#endif
}

void ScanUi::DeletePreviewCache() {
  // Having no cached file is no error: DeleteFileA then fails and its result is not used.
  const std::string path = WindowsFolder() + settings.driverFolder + "\\PREVIUB7.BMP";
  DeleteFileA(path.c_str());
}

// --- creation -------------------------------------------------------------------

HWND ScanUi::CreateDialogOfKind(HWND owner, const char* advancedTemplate) {
  HINSTANCE inst = Module().instance;
  // Kind and procedure are set before creation, because WM_INITDIALOG is handled inside
  // CreateDialogParamA. If both dialogs fail, mainProc is null again, so a later CreateMainDialog
  // tries afresh instead of taking a dialog for granted.
  dialogKind = 0;
  mainProc = AdvancedDialogStub;
  HWND dlg = CreateDialogParamA(inst, advancedTemplate, owner, AdvancedDialogStub, 0);
  if (dlg) return dlg;
  dialogKind = 1;
  mainProc = SimpleDialogStub;
  dlg = CreateDialogParamA(inst, "SCANMAIN0", owner, SimpleDialogStub, 0);
  if (!dlg) mainProc = nullptr;
  return dlg;
}

BOOL ScanUi::CreateMainDialog(HWND owner) {
  UiModule& m = Module();
  m.zoomMode = false;
  icmLibrary = nullptr;
  icmLoaded = false;
  // The library loaded here is released in DestroyMainDialog.
  if (IsWindows98()) {
    icmLibrary = LoadLibraryA("ICMRT20A.DLL");
    icmLoaded = icmLibrary != nullptr;
  }
  // Needed before the dialog exists: its WM_INITDIALOG already loads the settings and lists from
  // this file.
  m.iniPath = WindowsFolder() + "\\TWAIN_32\\QVDRVFB\\QVSRCE.INI";

  const char* tmpl = AdvancedTemplate();
  // Initialising a dialog works out the resolution from the destination, so the value in use is
  // kept here and put back near the end when one dialog has replaced another.
  int32_t rememberedResolution = resolution;
  if (!mainProc) {
    HWND dlg = CreateDialogOfKind(owner, tmpl);
    if (!dlg) return FALSE;
    mainWindow = dlg;
  } else {
    // A procedure already set means that the dialog exists; its kind is read back from the
    // procedure.
    dialogKind = mainProc == SimpleDialogStub ? 1 : 0;
  }
  HWND dlg = mainWindow;
  m.mainDialog = dlg;
  const bool advanced = dialogKind == 0;
  // A batch that a closed dialog left half-way is over.
  if (m.record) m.record->batchScanRunning = 0;
  batchIndex = batchTotal = 0;
  if (advanced) Enable(dlg, kUnsharpMask, !IsBlackAndWhite());

  // The dialog was initialised before this pass, so for a first advanced dialog the geometry is
  // worked out again below from the area measured here.
  RunMeasuringPass(tmpl);

  ScanRecord* rec = m.record;
  if (advanced) {
    if (m.firstDialog && rec) {
      geometry.SetFullArea(*rec, settings.docSource);
      geometry.InitPreviewGeometry(m.measuredWidth, m.measuredHeight, false, rec);
      geometry.SetViewArea(rec, &marquees);
    }
    if (m.firstDialog) {
      DestroyPreviewWindowOf(widgets);
      if (!settings.saveValues) CreatePreviewWindowOn(widgets, dlg);
    }
    if (settings.saveValues) {
      // With saved values the preview window is made anew once the zoom state is known, and the
      // cached picture is restored before the image settings.
      Win32ProfileStore ini(m.iniPath);
      zoomedPreviewShown = ini.GetInt("Settings", "Zoom PreView", 0) != 0;
      m.zoomMode = zoomedPreviewShown;
      marquees.Clear();
      DestroyPreviewWindowOf(widgets);
      CreatePreviewWindowOn(widgets, dlg);
      fullPreviewShown = !zoomedPreviewShown;
      RestoreCachedPreview();
      RestoreImageSettings(dlg, ini.GetInt("Settings", "bMarquee", 0) != 0);
    }
    if (HWND anchor = GetDlgItem(dlg, kPreviewAnchor)) SetFocus(anchor);
  }
  Enable(dlg, kZoom, marquees.count() > 0);
  ShowWindow(dlg, SW_SHOW);

  if (rec) {
    // The code name may fill its field without a terminating zero; the extra byte supplies one.
    char model[sizeof rec->modelCodeName + 1] = {};
    std::memcpy(model, rec->modelCodeName, sizeof rec->modelCodeName);
    CallGetIcmProfileName(model);
  }
  const bool colorMatchingActive = ColorMatchingActive();
  if (!settings.automaticPreview) {
    if (colorMatchingActive && advanced) CallCheckIcmProfile(dlg);
  } else if (m.firstDialog && advanced) {
    // SendMessageA returns after the preview command has been handled, so clearing the zoom flag
    // here overrides whatever the command set.
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(kPreview, 0), 0);
    m.zoomMode = false;
  }
  if (!m.firstDialog) resolution = rememberedResolution;

  // Marquees are placed on a preview picture. Without one the list is emptied, and this has to
  // happen before the Zoom button is set by its count.
  if (!previewImage) marquees.Clear();
  Enable(dlg, kSettings, previewImage != nullptr);
  Enable(dlg, kZoom, marquees.count() > 0);
  return TRUE;
}

void ScanUi::DestroyMainDialog() {
  if (icmLoaded && icmLibrary) FreeLibrary(icmLibrary);
  icmLibrary = nullptr;
  icmLoaded = false;
  // Tool dialogs and the preview window are closed while the main window still exists, then the
  // main window itself. Clearing mainProc afterwards makes the next CreateMainDialog build a new
  // dialog.
  CloseModelessDialogs();
  DestroyPreviewWindowOf(widgets);
  if (mainWindow && IsWindow(mainWindow)) DestroyWindow(mainWindow);
  mainProc = nullptr;
  mainWindow = nullptr;
  Module().mainDialog = nullptr;
}

// --- dialog initialisation ---------------------------------------------------------

void ScanUi::SetUpSystemMenu(HWND dlg) {
  if (HMENU menu = GetSystemMenu(dlg, FALSE)) {
    DeleteMenu(menu, SC_SIZE, MF_BYCOMMAND);
    DeleteMenu(menu, SC_MAXIMIZE, MF_BYCOMMAND);
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, kAboutItem, LoadUiString(kStrAbout).c_str());
    // Restore stays greyed until the window is minimised; the WM_SYSCOMMAND handler of the
    // advanced dialog then swaps it with Minimize.
    EnableMenuItem(menu, SC_RESTORE, MF_BYCOMMAND | MF_GRAYED);
  }
  HICON icon = LoadIconA(Module().instance, "QVSCAN");
  // The icon belongs to the window class, not to this window alone, so the old one is kept for
  // RestoreClassIcon. The flag stops a second call from saving the scanner's icon as the old one.
  if (icon && !classIconReplaced_) {
    previousClassIcon_ = reinterpret_cast<HICON>(
        SetClassLongPtrA(dlg, GCLP_HICON, reinterpret_cast<LONG_PTR>(icon)));
    classIconReplaced_ = true;
  }
}

void ScanUi::RestoreClassIcon(HWND dlg) {
  if (!classIconReplaced_) return;
  SetClassLongPtrA(dlg, GCLP_HICON, reinterpret_cast<LONG_PTR>(previousClassIcon_));
  classIconReplaced_ = false;
}

void ScanUi::FillDocumentSources(HWND dlg) {
  ScanRecord* rec = Module().record;
  HWND list = GetDlgItem(dlg, kDocSource);
  if (!list || !rec) return;
  SendMessageA(list, CB_RESETCONTENT, 0, 0);
  int ids[3];
  const int n = DocumentSourceStrings(rec->optionUnit, rec->commandLevel, ids);
  for (int i = 0; i < n; ++i)
    SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LoadUiString(ids[i]).c_str()));
  // Option units other than 0 and 1 offer no choice of source, so the box and its label are
  // greyed.
  const bool none = rec->optionUnit != 0 && rec->optionUnit != 1;
  Enable(dlg, kDocSource, !none);
  Enable(dlg, kDocSourceLabel, !none);
  // A source stored while more entries were on offer falls back to the first.
  if (settings.docSource < 0 || settings.docSource >= n) settings.docSource = 0;
  SendMessageA(list, CB_SETCURSEL, settings.docSource, 0);
}

void ScanUi::FillNamedCombo(HWND dlg, int id, const std::vector<NamedListRecord>& list,
                            int32_t current) {
  HWND combo = GetDlgItem(dlg, id);
  if (!combo) return;
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  for (const NamedListRecord& r : list) {
    char name[kNamedListNameSize + 1] = {};
    std::memcpy(name, r.name, kNamedListNameSize);
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  }
  // The list index serves as the box index, here and when a choice is read back, so the box must
  // keep the order of insertion.
  SendMessageA(combo, CB_SETCURSEL, current, 0);
}

void ScanUi::FillResolutions(HWND dlg) {
  ScanRecord* rec = Module().record;
  if (!rec) return;
  // The device's count sizes nothing beyond its own list.
  int32_t count = rec->resolutionCount;
  if (count < 0) count = 0;
  if (count > 30) count = 30;
  // The upper limit is half the last entry: a list ending in 1200 gives 600. With an empty list
  // the former limits stay.
  if (count > 0) {
    geometry.minResolution = static_cast<int32_t>(rec->resolutionList[0]);
    geometry.maxResolution = static_cast<int32_t>(rec->resolutionList[count - 1] / 2);
  }
  if (HWND combo = GetDlgItem(dlg, kResolution)) {
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    for (int32_t i = 0; i < count; ++i) {
      char text[16];
      std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(rec->resolutionList[i]));
      SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
  }
  ApplyDestinationResolution(dlg);
}

void ScanUi::ShowScale(HWND dlg) {
  SetDlgItemInt(dlg, kScaleEdit, static_cast<UINT>(scale), FALSE);
  SCROLLINFO si = {};
  si.cbSize = sizeof si;
  // Range and position are set in one call, because Windows confines a position to the range in
  // force at that moment.
  si.fMask = SIF_RANGE | SIF_POS;
  si.nMin = geometry.minScale;
  si.nMax = geometry.maxScale;
  si.nPos = scale;
  SetScrollInfo(GetDlgItem(dlg, kScaleBar), SB_CTL, &si, TRUE);
}

void ScanUi::InitDialogCommon(HWND dlg) {
  UiModule& m = Module();
  // Comes first, since the folder, the list indices and the document option used below all come
  // from these settings.
  LoadIniSettings();
  // The settings folder must exist for the settings files.
  char here[MAX_PATH] = {};
  // Changing into the folder serves as the test for its existence, so the current directory is
  // saved and put back. CreateDirectoryA makes the last level only; the parent folder has to be
  // there.
  GetCurrentDirectoryA(MAX_PATH, here);
  const std::string folder = WindowsFolder() + settings.settingsFolder;
  if (!SetCurrentDirectoryA(folder.c_str()) && !CreateDirectoryA(folder.c_str(), nullptr))
    MessageBoxA(dlg, "Error creating directory", LoadUiString(kStrProduct).c_str(), MB_OK);
  SetCurrentDirectoryA(here);

  const std::string region = LoadUiString(kStrRegion);
  // The flag is used up by the first dialog of an activation, so a dialog made later, such as
  // after the switch to the advanced one, keeps the choices it loads.
  if (m.activationDefaults) {
    m.activationDefaults = false;
    if (!settings.saveValues) {
      settings.imageTypeIndex = 0;
      settings.docSource = 0;
      settings.destinationIndex = 4;
      settings.docOption = 2;
      settings.units = (!region.empty() && region[0] == 'A') ? 0 : 2;
    }
  }
  FillDocumentSources(dlg);
  // If the option unit differs from the one last seen, the cached preview and the chosen source
  // may no longer fit; the decision says which to drop. The present unit is then stored for the
  // next comparison.
  if (m.record) {
    const OptionUnitDecision d =
        CheckOptionUnitChange(settings.docOption, m.record->optionUnit, settings.docSource);
    if (d.deletePreviewCache) DeletePreviewCache();
    if (d.resetDocSource) {
      settings.docSource = 0;
      SendDlgItemMessageA(dlg, kDocSource, CB_SETCURSEL, 0, 0);
    }
    settings.docOption = m.record->optionUnit;
  }
  Win32ProfileStore ini(m.iniPath);
  const char letter = region.empty() ? 'A' : region[0];
  int32_t destIndex = settings.destinationIndex;
  imageTypes = LoadNamedList(&ini, NamedListKind::kImageTypes, letter, &destIndex);
  destinations = LoadNamedList(&ini, NamedListKind::kDestinations, letter, &destIndex);
  settings.destinationIndex = destIndex;
  int32_t unused = 0;
  toneCurves = LoadNamedList(&ini, NamedListKind::kToneCurves, letter, &unused);
  // "GAMMA MAP" past the list (or at the user-defined count) selects entry
  // 0: a curve beyond the list would be all zero and scan black.
  settings.toneCurveIndex =
      ToneCurveIndexFrom(settings.toneCurveIndex, static_cast<int32_t>(toneCurves.size()));
  ControlsTakeToneCurve(controls);
  currentRect = UiRect{};
  scale = 100;
  // The lists may have become shorter since the indices were stored, so these are checked against
  // the lists just loaded and before the boxes show them.
  if (settings.imageTypeIndex < 0 || settings.imageTypeIndex >= int32_t(imageTypes.size()))
    settings.imageTypeIndex = 0;
  if (settings.destinationIndex < 0 ||
      settings.destinationIndex >= int32_t(destinations.size()))
    settings.destinationIndex = 0;
  FillNamedCombo(dlg, kImageType, imageTypes, settings.imageTypeIndex);
  FillNamedCombo(dlg, kDestination, destinations, settings.destinationIndex);
  SetBwFlagsFromImageType();
  FillResolutions(dlg);
  ControlsBuildCalibration(controls);
  // The fit chooses among the resolutions the list was just filled with.
  if (m.record) {
    geometry.SetFullArea(*m.record, settings.docSource);
    geometry.InitPreviewGeometry(m.measuredWidth, m.measuredHeight, false, m.record);
  }
  // These controls work on a preview, and at this point there is none.
  for (int id : {kTools, kGamma, kColor, kAutoExposure, kReset, kAutoLocate}) Enable(dlg, id, false);
  Enable(dlg, kPreview, true);
  Enable(dlg, kZoom, false);
  if (HWND p = GetDlgItem(dlg, kPreview)) SetFocus(p);
}

void ScanUi::InitAdvancedDialog(HWND dlg) {
  std::snprintf(version, sizeof version, "%s", LoadUiString(kStrVersion).c_str());
  scale = 100;
  InitDialogCommon(dlg);
  ScanRecord* rec = Module().record;
  if (!settings.saveValues && rec) rec->unsharpMask = static_cast<uint8_t>(settings.unsharpMask);
  MarkSizesDirty();
  previewImage = nullptr;
  previewFrame = UiRect{};
  // Gain 1 and offset 0 leave the colours unchanged.
  for (int c = 0; c < 3; ++c) {
    colourGains[c] = 1.0f;
    colourOffsets[c] = 0.0f;
  }
  // Where an earlier dialog registered the class, the window can be made at once. With saved
  // values it is left to CreateMainDialog, which creates it before restoring the cached preview.
  if (!Module().previewClassRegistered) {
    Module().previewClassRegistered = RegisterPreviewWindowClass(widgets);
  } else {
    geometry.InitPreviewGeometry(Module().measuredWidth, Module().measuredHeight, false, rec);
    if (!settings.saveValues) CreatePreviewWindowOn(widgets, dlg);
  }
  // The source the preview belongs to. If the document source differs from it on closing, the
  // cached preview is deleted.
  previewDocSource = settings.docSource;
  if (rec) CheckDlgButton(dlg, kUnsharpMask, rec->unsharpMask ? BST_CHECKED : BST_UNCHECKED);
  ShowScale(dlg);
  ApplyDestinationResolution(dlg);
  FillUnitsCombo(dlg);
}

void ScanUi::InitSimpleDialog(HWND dlg) {
  std::snprintf(version, sizeof version, "%s", LoadUiString(kStrVersion).c_str());
  InitDialogCommon(dlg);
  scale = 100;
  for (int c = 0; c < 3; ++c) {
    colourGains[c] = 1.0f;
    colourOffsets[c] = 0.0f;
  }
}

// The splash screen stays up while the dialog initialises and until more
// than 2000 ms have passed or it was clicked.
void ScanUi::RunWithSplash(HWND dlg, bool advanced) {
  UiModule& m = Module();
  if (m.splashShown) {
    advanced ? InitAdvancedDialog(dlg) : InitSimpleDialog(dlg);
    return;
  }
  // The clock starts before the initialisation, whose time counts towards the 2000 ms; a start
  // that takes longer adds no further wait.
  const DWORD start = GetTickCount();
  HWND splash = CreateDialogParamA(m.instance, "SPLASH", dlg, SplashDialogStub, 0);
  if (splash) {
    ShowWindow(splash, SW_SHOW);
    // No message loop runs during the initialisation, so the splash screen is painted at once;
    // otherwise it would stay blank.
    RedrawWindow(splash, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  }
  advanced ? InitAdvancedDialog(dlg) : InitSimpleDialog(dlg);
  if (splash) {
    MSG msg;
    // The unsigned difference stays right when the tick count wraps round to zero.
    while (GetTickCount() - start <= 2000) {
      // The filter takes mouse clicks on the splash screen alone from the queue; other posted
      // messages wait for the normal loop.
      if (PeekMessageA(&msg, splash, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_REMOVE)) break;
      Sleep(10);
    }
    DestroyWindow(splash);
  }
  m.splashShown = true;
}

INT_PTR ScanUi::SplashDialogProc(HWND dlg, UINT msg, WPARAM, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG: {
      FitSplash(dlg);
      return FALSE;
    }
    case WM_DRAWITEM:
      DrawMainDialogItem(widgets, dlg, reinterpret_cast<const DRAWITEMSTRUCT*>(lp));
      return TRUE;
  }
  return FALSE;
}

INT_PTR CALLBACK AboutDialogProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG: {
      // Clicks on the disabled picture reach the box itself.
      FitSplash(dlg);
      return TRUE;
    }
    case WM_DRAWITEM: {
      // The picture with the version, drawn as the splash screen draws it.
      ScanUi* ui = Module().ui;
      DrawMainDialogItem(ui ? ui->widgets : nullptr, dlg,
                         reinterpret_cast<const DRAWITEMSTRUCT*>(lp));
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL) EndDialog(dlg, 0);
      return TRUE;
    case WM_LBUTTONDOWN:
      EndDialog(dlg, 0);
      return TRUE;
  }
  return FALSE;
}

INT_PTR CALLBACK MeasurePreviewArea(HWND dlg, UINT msg, WPARAM, LPARAM) {
  if (msg == WM_INITDIALOG) {
    // The area runs from the anchor's top left corner to the window's right edge less 1, and down
    // to the status line less 4: a right edge of 800 and an anchor at 300 give a width of 499. If
    // a control or a rectangle is missing, the earlier measurement stays.
    RECT window, anchor, status;
    HWND a = GetDlgItem(dlg, kPreviewAnchor), s = GetDlgItem(dlg, kStatusLine);
    if (a && s && GetWindowRect(dlg, &window) && GetWindowRect(a, &anchor) &&
        GetWindowRect(s, &status)) {
      Module().measuredWidth = window.right - anchor.left - 1;
      Module().measuredHeight = status.top - anchor.top - 4;
    }
    // Ending the dialog here makes the modal call return without waiting for the user.
    EndDialog(dlg, 0);
    return TRUE;
  }
  if (msg == WM_DESTROY) EndDialog(dlg, 0);
  return FALSE;
}

// --- main dialog procedures ------------------------------------------------------

void ScanUi::StoreMainPosition(HWND dlg) {
  RECT r;
  if (!GetWindowRect(dlg, &r)) return;
  settings.dialogPositions[kPosMain] = r.left;
  settings.dialogPositions[kPosMain + 1] = r.top;
}

void ScanUi::OnScanNotify(HWND dlg, WPARAM wp, LPARAM lp, bool advanced) {
  ScanRecord* rec = Module().record;
  // A wp of zero reports that scanning has stopped, and other values that it is under way; the
  // buttons follow it.
  const bool idle = wp == 0;
  if (advanced) {
    Enable(dlg, kScan, idle);
    Enable(dlg, kSettings, idle);
    Enable(dlg, kPreview, idle);
    // A box with a single entry offers no choice, so the end of a scan does not enable it.
    if (SendDlgItemMessageA(dlg, kDocSource, CB_GETCOUNT, 0, 0) > 1) {
      Enable(dlg, kDocSource, idle);
      Enable(dlg, kDocSourceLabel, idle);
    }
    if (lp == 2 && rec && rec->batchScanRunning) {
      // Code 2 ends a batch early: moving to the last entry makes NextBatchEntry take its closing
      // branch. With batchTotal 5 the index becomes 4, whichever entry was running.
      batchIndex = batchTotal > 0 ? batchTotal - 1 : 0;
      SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(kBatchScanNext, 0), 0);
    }
    SetActiveWindow(dlg);
    Enable(dlg, kUnsharpMask, !IsBlackAndWhite());
  } else {
    Enable(dlg, kSettings, idle);
    Enable(dlg, kScan, idle);
    if (idle && rec) {
      rec->pixelType = 3;
      ReadBackPreviewAfterScan();
    }
    SetActiveWindow(dlg);
    if (lp == 2 && rec && rec->batchScanRunning) busy = false;
  }
}

INT_PTR ScanUi::AdvancedDialogProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG: {
      // CreateDialogParamA has not returned yet, so the handle is stored here for the code that
      // runs during initialisation.
      mainWindow = dlg;
      SetUpSystemMenu(dlg);
      MarkSizesDirty();
      RunWithSplash(dlg, true);
      const int32_t px = settings.dialogPositions[kPosPreview];
      const int32_t py = settings.dialogPositions[kPosPreview + 1];
      // Zero stands for a position not stored, so the dialog is moved only if both coordinates are
      // set.
      if (px != 0 && py != 0) SetWindowPos(dlg, nullptr, px, py, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
      RefreshSizeFields(dlg);
      if (HWND p = GetDlgItem(dlg, kPreview)) SetFocus(p);
      // FALSE keeps Windows from moving the focus to its own choice after it was set to the
      // Preview button.
      return FALSE;
    }
    case WM_COMMAND:
      OnCommand(dlg, wp, lp);
      return TRUE;
    case WM_DRAWITEM:
      DrawMainDialogItem(widgets, dlg, reinterpret_cast<const DRAWITEMSTRUCT*>(lp));
      return TRUE;
    case WM_SETCURSOR:
      // The return value of a dialog procedure says only that the message was handled; its actual
      // result has to go through DWLP_MSGRESULT.
      SetWindowLongPtrA(dlg, DWLP_MSGRESULT, TrackMainStatusLine(widgets, dlg, msg, wp, lp));
      return TRUE;
    case WM_PAINT:
      DrawMainStatusLine(widgets, dlg);
      return FALSE;
    case WM_HSCROLL:
      // ScaleScroll gets the first look; a scroll bar it does not claim goes on to the image
      // controls.
      if (!ScaleScroll(dlg, LOWORD(wp), static_cast<short>(HIWORD(wp)), reinterpret_cast<HWND>(lp)))
        ControlsScroll(controls, dlg, LOWORD(wp), static_cast<short>(HIWORD(wp)),
                       reinterpret_cast<HWND>(lp));
      return TRUE;
    case WM_ACTIVATE:
      if (LOWORD(wp) == WA_INACTIVE) ReleaseCapture();
      return FALSE;
    case WM_SYSCOMMAND: {
      // Windows uses the low four bits of a system command for itself, so they are masked off
      // before the comparison.
      const UINT cmd = static_cast<UINT>(wp & 0xFFF0);
      HMENU menu = GetSystemMenu(dlg, FALSE);
      if (wp == static_cast<WPARAM>(kAboutItem)) {
        DialogBoxParamA(Module().instance, "SPLASH", dlg, AboutDialogProc, 0);
        SetWindowLongPtrA(dlg, DWLP_MSGRESULT, 0);
        return TRUE;
      }
      if (cmd == SC_MINIMIZE) {
        EnableMenuItem(menu, SC_RESTORE, MF_BYCOMMAND | MF_ENABLED);
        EnableMenuItem(menu, SC_MINIMIZE, MF_BYCOMMAND | MF_GRAYED);
        return FALSE;
      }
      if (cmd == SC_RESTORE) {
        EnableMenuItem(menu, SC_RESTORE, MF_BYCOMMAND | MF_GRAYED);
        EnableMenuItem(menu, SC_MINIMIZE, MF_BYCOMMAND | MF_ENABLED);
        return FALSE;
      }
      if (cmd == SC_CLOSE) {
        // Taking the focus from an edit field sends its kill-focus notification at once, so a
        // value still being typed is handled before the settings are saved.
        if (HWND s = GetDlgItem(dlg, kScan)) SetFocus(s);
        scanIssued = false;
        StoreMainPosition(dlg);
        SaveIniSettings();
        // The cached preview is kept only for a session that can use it: saved values are on and
        // the source is still the one previewed.
        if (settings.docSource != previewDocSource || !settings.saveValues) DeletePreviewCache();
        CallCloseScan();
        return TRUE;
      }
      return FALSE;
    }
    case kWmAreaChanged:
      settings.sourceWidth = settings.sourceHeight = 0;
      RefreshSizeFields(dlg);
      return TRUE;
    case kWmScanNotify:
      OnScanNotify(dlg, wp, lp, true);
      return TRUE;
    case kWmSizeFields:
      // A nonzero wp asks for the fields to be refreshed; zero brings an edit in lp that is to be
      // applied.
      if (wp != 0)
        RefreshSizeFields(dlg);
      else
        ApplyEditedSize(lp);
      return TRUE;
    case WM_CLOSE:
    case WM_DESTROY: {
      UiModule& m = Module();
      Win32ProfileStore ini(m.iniPath);
      ini.WriteInt("Settings", "Zoom Mode", m.zoomMode ? 1 : 0);
      ini.WriteInt("Settings", "bMarquee", marquees.count() > 0 ? 1 : 0);
      ini.WriteInt("Settings", "DOC SOURCE", settings.docSource);
      if (marquees.count() > 0 && !settings.saveValues) {
        marquees.DeleteCurrent();
        rubberBandDrawn = false;
      }
      scanIssued = false;
      StoreMainPosition(dlg);
      RECT r;
      if (GetWindowRect(dlg, &r)) {
        // The preview slot holds the place of this dialog; it is the slot WM_INITDIALOG moves the
        // window to.
        settings.dialogPositions[kPosPreview] = r.left;
        settings.dialogPositions[kPosPreview + 1] = r.top;
      }
      if (settings.docSource != previewDocSource || !settings.saveValues) DeletePreviewCache();
      // The class icon goes back at destruction and not at WM_CLOSE, since the window still exists
      // then and shows it.
      if (msg == WM_DESTROY) RestoreClassIcon(dlg);
      return TRUE;
    }
  }
  return FALSE;
}

INT_PTR ScanUi::SimpleDialogProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG: {
      mainWindow = dlg;
      SetUpSystemMenu(dlg);
      RunWithSplash(dlg, false);
      if (HWND s = GetDlgItem(dlg, kScan)) SetFocus(s);
      // Kept for the switch to the advanced dialog: if the source has changed by then, the cached
      // preview belongs to another source and is deleted.
      docSourceAtInit = settings.docSource;
      scanIssued = false;
      busy = false;
      const int32_t mx = settings.dialogPositions[kPosMain];
      const int32_t my = settings.dialogPositions[kPosMain + 1];
      if (mx != 0 && my != 0) SetWindowPos(dlg, nullptr, mx, my, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
      // Set to zero first, so that no resolution of an earlier dialog remains when the destination
      // sets its own.
      resolution = 0;
      ApplyDestinationResolution(dlg);
      return FALSE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wp);
      if (id == kClose) {
        StoreMainPosition(dlg);
        SaveIniSettings();
        CallCloseScan();
      } else if (id == kAdvanced) {
        if (settings.docSource != docSourceAtInit) DeletePreviewCache();
        // Set before the save, so that the state written to the INI file is that of the advanced
        // dialog.
        dialogKind = 0;
        SaveIniSettings();
        // With this flag false, CreateMainDialog keeps the current resolution and skips the
        // first-time layout.
        Module().firstDialog = false;
        // This destroys the window whose message is being handled, so dlg must not be used after
        // it.
        DestroyMainDialog();
        CreateMainDialog(Module().previousParent);
      } else {
        OnCommand(dlg, wp, lp);
      }
      return TRUE;
    }
    case WM_DRAWITEM:
      DrawMainDialogItem(widgets, dlg, reinterpret_cast<const DRAWITEMSTRUCT*>(lp));
      return TRUE;
    case WM_HSCROLL:
      if (!ScaleScroll(dlg, LOWORD(wp), static_cast<short>(HIWORD(wp)), reinterpret_cast<HWND>(lp)))
        ControlsScroll(controls, dlg, LOWORD(wp), static_cast<short>(HIWORD(wp)),
                       reinterpret_cast<HWND>(lp));
      return TRUE;
    case WM_CLOSE:
      SaveIniSettings();
      CallCloseScan();
      return TRUE;
    case WM_SYSCOMMAND: {
      const UINT cmd = static_cast<UINT>(wp & 0xFFF0);
      if (cmd == SC_CLOSE) {
        if (HWND s = GetDlgItem(dlg, kScan)) SetFocus(s);
        scanIssued = false;
        StoreMainPosition(dlg);
        SaveIniSettings();
        CallCloseScan();
        return TRUE;
      }
      if (wp == static_cast<WPARAM>(kAboutItem)) {
        DialogBoxParamA(Module().instance, "SPLASH", dlg, AboutDialogProc, 0);
        return TRUE;
      }
      return FALSE;
    }
    case kWmScanNotify:
      OnScanNotify(dlg, wp, lp, false);
      return TRUE;
    case WM_DESTROY:
      RestoreClassIcon(dlg);
      return TRUE;
  }
  return FALSE;
}

// --- command handler ----------------------------------------------------------------

void ScanUi::CloseModelessDialogs() {
  for (HWND* w : {&toolsDialog, &gammaDialog, &colorDialog, &settingDialog}) {
    if (*w) {
      // A tool dialog may have been closed already and left its handle here, hence the test.
      // Clearing activeModeless_ as well keeps it from naming a window that is gone.
      if (IsWindow(*w)) DestroyWindow(*w);
      if (activeModeless_ == *w) activeModeless_ = nullptr;
      *w = nullptr;
    }
  }
}

// A resolution typed into 372: an item of the list is taken as it is; a
// number outside the scanner's range becomes the nearest limit; an empty
// box gets the current resolution back.
void ScanUi::TypedResolution(HWND dlg) {
  HWND combo = GetDlgItem(dlg, kResolution);
  char text[10] = {};
  GetWindowTextA(combo, text, sizeof text);
  if (!text[0]) {
    char current[16];
    std::snprintf(current, sizeof current, "%d", resolution);
    SetWindowTextA(combo, current);
    return;
  }
  const int32_t typed = std::atoi(text);
  const LRESULT at = SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                  reinterpret_cast<LPARAM>(text));
  if (at != CB_ERR) {
    resolution = typed;
    return;
  }
  // A number between the limits is kept although the list lacks it. With limits 50 and 600, 350
  // stays, 20 becomes 50 and 900 becomes 600.
  resolution = typed;
  if (typed < geometry.minResolution) {
    resolution = geometry.minResolution;
    // minResolution was taken from the first entry, so index 0 shows the right number.
    SendMessageA(combo, CB_SETCURSEL, 0, 0);
  } else if (geometry.maxResolution > 0 && typed > geometry.maxResolution) {
    resolution = geometry.maxResolution;
    char limit[16];
    std::snprintf(limit, sizeof limit, "%d", resolution);
    // The upper limit is half the last entry and need not be in the list; in that case it is
    // written as text.
    const LRESULT item = SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                      reinterpret_cast<LPARAM>(limit));
    if (item != CB_ERR)
      SendMessageA(combo, CB_SETCURSEL, item, 0);
    else
      SetWindowTextA(combo, limit);
  }
}

// A tool dialog that exists is made active; otherwise it is opened, owned
// by the main dialog, and becomes the modeless dialog IsDialogMsg serves.
void ScanUi::OpenTool(HWND dlg, int id) {
  HWND* slot = id == kTools ? &toolsDialog : id == kGamma ? &gammaDialog : &colorDialog;
  if (*slot && IsWindow(*slot)) {
    SetActiveWindow(*slot);
    activeModeless_ = *slot;
    return;
  }
  *slot = OpenToolDialog(controls, id, dlg);
  // If the dialog could not be opened, the modeless dialog active so far stays the active one.
  if (*slot) activeModeless_ = *slot;
}

void ScanUi::OnCommand(HWND dlg, WPARAM wp, LPARAM) {
  const int id = LOWORD(wp);
  const int code = HIWORD(wp);
  UiModule& m = Module();
  ScanRecord* rec = m.record;
  // A first pass closes the tool dialogs for commands that may change what they work on; the
  // second carries the command out. Mere focus changes and a cancelled drop-down list do not close
  // them.
  switch (id) {
    case kClose: case kDocSource: case kImageTypeButton: case kImageType:
    case kDestinationButton: case kDestination: case kConfiguration: case kZoom:
    case kReset: case kResolution: case kAutoLocate:
      if (code != CBN_SETFOCUS && code != CBN_KILLFOCUS && code != CBN_SELENDCANCEL)
        CloseModelessDialogs();
      break;
  }
  switch (id) {
    case kScan: {
      busy = true;
      HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
      // In the simple dialog a pre-scan comes first, and its failure ends the command before
      // anything is saved or requested.
      if (dialogKind == 1 && !SimpleDialogPreScan(dlg)) {
        busy = false;
        SetCursor(old ? old : LoadCursor(nullptr, IDC_ARROW));
        break;
      }
      if (previewImage) {
        const bool issued = scanIssued;
        scanIssued = false;
        // The simple dialog's own preview keeps its image settings (the
        // located marquee) as the advanced dialog's would, and the file
        // still names the simple dialog as the one in use.
        const int kind = dialogKind;
        dialogKind = 0;
        SaveIniSettings();
        dialogKind = kind;
        if (kind == 1) Win32ProfileStore(m.iniPath).WriteString("QVTWAINds", "Dialog", "1");
        scanIssued = issued;
      }
      // Noted before the scan starts; WriteFinalRequest uses it to decide whether the selection
      // counts.
      marqueeAtScan = marquees.count() > 0;
      scanIssued = true;
      if (dialogKind == 0 && CommitPendingEdit(dlg)) {
        SetCursor(old ? old : LoadCursor(nullptr, IDC_ARROW));
        break;
      }
      // A scan started by the button is not part of a batch. A flag left set would send
      // WriteFinalRequest and OnScanNotify down the batch path.
      if (rec) rec->batchScanRunning = 0;
      StartFinalScan();
      SetCursor(old ? old : LoadCursor(nullptr, IDC_ARROW));
      busy = false;
      break;
    }
    case kClose:
      CallCloseScan();
      SaveIniSettings();
      break;
    case kDocSource: {
      LRESULT sel = SendDlgItemMessageA(dlg, kDocSource, CB_GETCURSEL, 0, 0);
      const int32_t chosen = sel == CB_ERR ? 0 : static_cast<int32_t>(sel);
      // The box sends this command for focus and drop-down notifications too; the comparison with
      // the stored source lets only a real change discard the preview.
      if (chosen != settings.docSource) {
        if (settings.docSource == 0 && chosen != 0 && rec && rec->optionUnit == 0)
          MessageBoxA(dlg, LoadUiString(kStrFlatbedWarning).c_str(),
                      LoadUiString(kStrProduct).c_str(), MB_OK);
        settings.docSource = chosen;
        Enable(dlg, kPreview, true);
        for (int c : {kZoom, kTools, kGamma, kColor, kAutoExposure, kAutoLocate, kReset})
          Enable(dlg, c, false);
        MarkSizesDirty();
        // Preview, marquees and sizes describe the area of the former source, so they are dropped
        // together before the geometry is laid out for the new one.
        previewImage = nullptr;
        previewFrame = UiRect{};
        if (HWND w = PreviewWindowOf(widgets)) InvalidateRect(w, nullptr, TRUE);
        settings.sourceWidth = settings.sourceHeight = 0;
        marquees.Clear();
        currentRect = UiRect{};
        if (rec) {
          geometry.SetFullArea(*rec, chosen);
          geometry.InitPreviewGeometry(m.measuredWidth, m.measuredHeight, false, rec);
        }
      }
      break;
    }
    case kImageTypeButton:
    case kDestinationButton:
      EditList(dlg, id);
      break;
    case kImageType:
      if (code == CBN_SELCHANGE) ImageTypeChosen(dlg);
      break;
    case kDestination:
      if (code == CBN_SELCHANGE) DestinationChosen(dlg);
      break;
    case kTargetWidth:
    case kTargetHeight:
    case kSourceWidth:
    case kSourceHeight:
      OnSizeFieldCommand(dlg, id, code);
      break;
    case kScaleEdit:
      OnScaleEditCommand(dlg, code);
      break;
    case kUnits:
      if (code == CBN_SELCHANGE) OnUnitsCommand(dlg);
      break;
    case kUnsharpMask:
      if (rec) rec->unsharpMask = IsDlgButtonChecked(dlg, kUnsharpMask) == BST_CHECKED ? 1 : 0;
      SessionRefreshPreview(previewSession);
      break;
    case kResolution:
      if (code == CBN_KILLFOCUS) {
        TypedResolution(dlg);
      } else if (code == CBN_SELCHANGE) {
        LRESULT sel = SendDlgItemMessageA(dlg, kResolution, CB_GETCURSEL, 0, 0);
        char text[16] = {};
        // CB_GETLBTEXT takes no buffer size, so the length is asked first; fifteen characters and
        // the terminating zero just fit.
        if (sel != CB_ERR &&
            SendDlgItemMessageA(dlg, kResolution, CB_GETLBTEXTLEN, sel, 0) < LRESULT(sizeof text)) {
          SendDlgItemMessageA(dlg, kResolution, CB_GETLBTEXT, sel, reinterpret_cast<LPARAM>(text));
          resolution = std::atoi(text);
        }
      } else {
        // Other notifications of the box end here, so ResolutionChanged runs after a typed or a
        // chosen value and not for each focus change.
        break;
      }
      ResolutionChanged(dlg);
      break;
    case kPreview:
    case kZoom:
      PreviewCommand(dlg, id);
      break;
    case kAutoLocate:
      AutoLocateCommand(dlg);
      break;
    case kDeleteMarquee:
      DeleteMarqueeCommand(dlg);
      break;
    case kTools:
    case kGamma:
    case kColor:
      OpenTool(dlg, id);
      break;
    case kConfiguration:
      if (dialogKind == 0) RunConfiguration(dlg);
      break;
    case kSettings:
      OpenSettingsDialog(dlg);
      break;
    case kBatchScanStart:
      StartBatch(dlg);
      break;
    case kBatchScanNext:
      NextBatchEntry(dlg);
      break;
    case kAutoExposure:
      ControlsAutoExposure(controls, dlg);
      break;
    case kReset:
      // A negative's colour set comes back with the sliders' defaults.
      if (settings.docSource == 1 && Module().record && Module().record->optionUnit == 1)
        ControlsRestoreColourSet(controls);
      ControlsReset(controls);
      Enable(dlg, kReset, false);
      // A disabled button that still has the focus would swallow the keyboard, so the focus moves
      // on.
      if (HWND c = GetDlgItem(dlg, kConfiguration)) SetFocus(c);
      SessionRefreshPreview(previewSession);
      break;
    case kHelp: {
      const std::string help = WindowsFolder() + "\\TWAIN_32\\QVDRVFB\\QVSRCE.HLP";
      WinHelpA(dlg, help.c_str(), HELP_FORCEFILE, 0);
      break;
    }
    default:
      break;
  }
}

// --- requests --------------------------------------------------------------------------

void ScanUi::StartFinalScan() {
  // 1: cancelled in "ADF"; 2: nothing to scan (an empty area or no
  // resolution), which is not sent to the data source either.
  if (WriteFinalRequest() != 0) {
    // No scan follows, so nothing else would end the busy state.
    busy = false;
    return;
  }
  CallFinalScan();
}

int ScanUi::WriteFinalRequest() {
  UiModule& m = Module();
  ScanRecord* rec = m.record;
  // Without a record there is nowhere to write the request.
  if (!rec) return 2;
  FinalRequestInput in;
  const NamedListRecord* type =
      settings.imageTypeIndex >= 0 && settings.imageTypeIndex < int32_t(imageTypes.size())
          ? &imageTypes[settings.imageTypeIndex]
          : nullptr;
  // A null type gives 24-bit colour and leaves the fields filled from its values at the defaults
  // of FinalRequestInput.
  const PixelDepth depth = DepthOf(type);
  in.pixelType = depth.pixelType;
  in.bitsPerPixel = depth.bits;
  if (type) {
    in.halftoneIndex = type->values[1];
    in.halftoneCode = type->values[1];
    in.dropout = type->values[2];
    in.scanningMode = type->values[3];
    in.bwOption = type->values[4];
    in.descreening = type->values[5];
  }
  in.docSource = settings.docSource;
  in.resolution = resolution;
  in.scale = scale;
  in.colorMatching = ColorMatchingActive();
  in.saturation = saturation;
  in.invert = invertFlag;
  // Identity tables, 0 to 0 up to 255 to 255, stand ready in case the image controls supply none
  // of their own.
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 256; ++i) in.tables[c][i] = static_cast<uint8_t>(i);
  ControlsValues values;
  if (ControlsFinalTables(controls, in.tables, &values)) {
    in.exposureSlider = values.exposure;
    in.thresholdSlider = values.threshold;
    in.saturation = values.saturation;
  }
  if (settings.destinationIndex >= 0 && settings.destinationIndex < int32_t(destinations.size()))
    in.outputDeviceIndex = destinations[settings.destinationIndex].values[0];

  // The scan area: the selection of the preview, or the whole preview.
  UiRect area;
  bool fromPreview = false;
  // Batch entries and zoomed scans ask for the selection's area without further conditions. A
  // plain scan does so if a marquee was there when it started or if "Zoom PreView" is not 0; a
  // missing entry reads as 1.
  if (rec->batchScanRunning == 1 || m.zoomMode) {
    fromPreview = geometry.ComputeScanArea(rec, &area);
  } else {
    rec->marqueePresent = marquees.count() > 0 ? 1 : 0;
    Win32ProfileStore ini(m.iniPath);
    if (marqueeAtScan || ini.GetInt("Settings", "Zoom PreView", 1) != 0)
      fromPreview = geometry.ComputeScanArea(rec, &area);
  }
  if (fromPreview) {
    in.frameLeft = area.left;
    in.frameTop = area.top;
    in.frameWidth = area.right - area.left;
    in.frameHeight = area.bottom - area.top;
  } else if (!previewFrame.IsEmpty()) {
    // No marquee: the whole area the preview shows.
    in.frameLeft = previewFrame.left;
    in.frameTop = previewFrame.top;
    in.frameWidth = previewFrame.right - previewFrame.left;
    in.frameHeight = previewFrame.bottom - previewFrame.top;
  } else {
    in.frameWidth = geometry.frameWidth100;
    in.frameHeight = geometry.frameHeight100;
    // No preview has sized a frame (the simple dialog): the source's whole
    // area.
    if (in.frameWidth <= 0 || in.frameHeight <= 0) {
      in.frameWidth = geometry.fullWidth;
      in.frameHeight = geometry.fullHeight;
    }
  }
  // Checked before the feeder question, so that the user is not asked about pages for a scan that
  // cannot take place.
  if (!WriteFinalRequestFields(in, rec)) return 2;

  if (IsFeederSource(*rec, settings.docSource)) {
    // AdfDialogProc ends with 1 on Cancel or when closed, and with 0 on OK.
    if (DialogBoxParamA(m.instance, "ADF", mainWindow, AdfDialogStub, 0) == 1) return 1;
    rec->pageCounter = 0;
  } else {
    rec->adfAllPages = 0;
  }
  // Comes after the page choice, which is by then in the record.
  FinishFinalRequest(in, rec);
  if (scale == 0) scale = 100;
  // With no resolution in the record, the text of the resolution box is taken for both directions
  // and for ScanUi itself.
  if (rec->xResolution == 0 && mainWindow) {
    char text[60] = {};
    GetDlgItemTextA(mainWindow, kResolution, text, sizeof text);
    if (text[0]) resolution = rec->xResolution = rec->yResolution = std::atoi(text);
  }
  return 0;
}

INT_PTR ScanUi::AdfDialogProc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  ScanRecord* rec = Module().record;
  switch (msg) {
    case WM_INITDIALOG:
      // CheckRadioButton clears the whole id range from its second to its third argument and then
      // checks the fourth, so the two ids must be neighbours in this order.
      CheckRadioButton(dlg, kAdfAllPages, kAdfSinglePage, kAdfAllPages);
      // The preselected choice goes into the record at once, because OK stores nothing itself.
      if (rec) rec->adfAllPages = 1;
      return FALSE;
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case kAdfAllPages:
          CheckRadioButton(dlg, kAdfAllPages, kAdfSinglePage, kAdfAllPages);
          if (rec) rec->adfAllPages = 1;
          return TRUE;
        case kAdfSinglePage:
          CheckRadioButton(dlg, kAdfAllPages, kAdfSinglePage, kAdfSinglePage);
          if (rec) rec->adfAllPages = 0;
          return TRUE;
        case IDOK:
          EndDialog(dlg, 0);
          return TRUE;
        case IDCANCEL:
          // A cancelled scan must not leave this dialog's "all pages" in the record.
          if (rec) rec->adfAllPages = 0;
          EndDialog(dlg, 1);
          return TRUE;
      }
      return FALSE;
    case WM_SYSCOMMAND:
      // The range covers the sixteen values that the low four bits, used by Windows itself, can
      // make of SC_CLOSE.
      if (wp >= SC_CLOSE && wp <= SC_CLOSE + 15) {
        if (rec) rec->adfAllPages = 0;
        EndDialog(dlg, 1);
        return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

}  // namespace qv
