/*
 * Moves the interface's settings between a profile store and one UiSettings record. LoadUiSettings
 * reads keys with defaults, then lets a negotiated pixel type override the image type and pulls
 * out-of-range values back; SaveUiSettings writes the record plus values from the caller's save
 * state. Both share the section names and the table of position keys. The two remaining functions
 * are plain decisions: a size label for a screen width, and what a changed document option
 * invalidates.
 */
#include "ui_settings.h"

#include <cstdio>

namespace qv {
namespace {

const char kDs[] = "QVTWAINds";
const char kSettings[] = "Settings";
const char kPositions[] = "Dialog Position";

// The place in this table is the index into dialogPositions for loading and saving alike, X at
// even and Y at odd entries: Preview X is entry 6. Reordering it changes which element each key
// fills.
const char* const kPositionKeys[14] = {
    "Main X",    "Main Y",    "Settings X", "Settings Y", "Configuration X",
    "Configuration Y", "Preview X", "Preview Y", "Tools X", "Tools Y",
    "Gamma X",   "Gamma Y",   "Color X",    "Color Y"};

std::string ReadString(ProfileStore* ini, const char* key, const char* def) {
  char buf[80];
  ini->GetString(kDs, key, def, buf, sizeof buf);
  return buf;
}

// Only a stored 1 counts as on; 0, 2 and -1 all read as 0, whatever the default.
int32_t Flag(ProfileStore* ini, const char* key, int def) {
  return ini->GetInt(kSettings, key, def) == 1 ? 1 : 0;
}

}  // namespace

UiSettings LoadUiSettings(ProfileStore* ini, char region, int32_t pixelTypeCurrent,
                          int32_t pixelTypeDefault) {
  UiSettings s;
  const int unitsDefault = region == 'A' ? 0 : 2;
  s.calibrationFolder = ReadString(ini, "Calibration", "\\TWAIN\\CALIBRAT");
  s.settingsFolder = ReadString(ini, "SettingDir", "\\TWAIN_32\\QVDRVFB\\SETTINGS");
  s.driverFolder = ReadString(ini, "Qvtwain", "\\TWAIN_32\\QVDRVFB");
  s.dataSourceName = ReadString(ini, "DataSource", "\\QVSRCE.DS");
  s.docOption = ini->GetInt(kSettings, "DOC Option", 3);
  s.docSource = ini->GetInt(kSettings, "DOC SOURCE", 0);
  s.units = ini->GetInt(kSettings, "DISP UNIT", unitsDefault);
  s.sourceWidth = ini->GetInt(kSettings, "SOURCE WIDTH", 0);
  s.sourceHeight = ini->GetInt(kSettings, "SOURCE HEIGHT", 0);
  s.imageTypeIndex = ini->GetInt(kSettings, "SCAN MODE", 0);
  s.destinationIndex = ini->GetInt(kSettings, "TARGET MODE", 0);
  s.presetSettings = ini->GetInt(kSettings, "Preset Settings", 3);
  s.toneCurveIndex = ini->GetInt(kSettings, "GAMMA MAP", 0);
  s.numberOfSamples = ini->GetInt(kSettings, "Number of Samples", 1);
  s.sampleIncrement = ini->GetInt(kSettings, "Sample increment", 1);
  s.saveValues = Flag(ini, "Save values", 1);
  s.fastPreview = Flag(ini, "Fast Preview", 1);
  s.autoExposure = Flag(ini, "Auto Exposure", 1);
  // The key holds an offset from 738, which SaveUiSettings subtracts again: the default 1 gives
  // 739.
  s.previewSizeId = 738 + ini->GetInt(kSettings, "Preview size", 1);
  s.icmEnabled = Flag(ini, "Windows 95 ICM", 0);
  s.automaticPreview = Flag(ini, "Automatic Preview", 1);
  s.unsharpMask = Flag(ini, "UnSharp Mask", 1);
  s.currentMarquee = ini->GetInt(kSettings, "Current Marquee", 0);
  for (int i = 0; i < 14; ++i) s.dialogPositions[i] = ini->GetInt(kPositions, kPositionKeys[i], 0);
  // Runs after the file was read, so a negotiated type wins over SCAN MODE: current 1 with default
  // 2 selects image type 2. A type outside 0..2 keeps the index from the file.
  if (pixelTypeCurrent != pixelTypeDefault) {
    switch (pixelTypeCurrent) {
      case 0: s.imageTypeIndex = 3; break;
      case 1: s.imageTypeIndex = 2; break;
      case 2: s.imageTypeIndex = 0; break;
      default: break;
    }
  }
  // Indices from the file index the lists: a negative one is taken as 0
  // (indices past a list's end are brought back by the dialog).
  if (s.imageTypeIndex < 0) s.imageTypeIndex = 0;
  if (s.destinationIndex < 0) s.destinationIndex = 0;
  if (s.docSource < 0) s.docSource = 0;
  if (s.toneCurveIndex < 0) s.toneCurveIndex = 0;
  // A bad unit returns to the region's default instead of 0: a stored 7 becomes 2 outside region
  // A.
  if (s.units < 0 || s.units > 2) s.units = unitsDefault;
  return s;
}

// 799 pixels give 640, 800 to 1000 give 800, and 1001 upward gives 1024.
const char* SrcSizeForScreen(int32_t screenWidth) {
  if (screenWidth < 800) return "640";
  if (screenWidth <= 1000) return "800";
  return "1024";
}

bool SaveUiSettings(ProfileStore* ini, UiSettings* s, const UiSaveState& st) {
  // The results are joined with &=, which does not short-circuit, so after a failed write the
  // later keys are still written.
  bool ok = ini->WriteString(kDs, "Version", st.version);
  ok &= ini->WriteString(kDs, "Dialog", st.simpleDialog ? "1" : "0");
  ok &= ini->WriteString(kSettings, "Src Size", SrcSizeForScreen(st.screenWidth));
  // Turns steps from the list head into steps from its tail, in the caller's record too: of 5
  // marquees, index 1 is stored as 3.
  s->currentMarquee = st.marqueeCount - st.currentMarqueeIndex - 1;
  const struct { const char* key; int32_t value; } keys[] = {
      {"DOC Option", s->docOption},
      {"DOC SOURCE", s->docSource},
      {"DISP UNIT", s->units},
      {"SOURCE WIDTH", s->sourceWidth},
      {"SOURCE HEIGHT", s->sourceHeight},
      {"SCAN MODE", s->imageTypeIndex},
      {"TARGET MODE", s->destinationIndex},
      {"Preset Settings", s->presetSettings},
      {"GAMMA MAP", s->toneCurveIndex},
      {"Number of Samples", s->numberOfSamples},
      {"Sample increment", s->sampleIncrement},
      {"Save values", s->saveValues ? 1 : 0},
      {"Fast Preview", s->fastPreview ? 1 : 0},
      {"Auto Exposure", s->autoExposure ? 1 : 0},
      {"Eyedrop", s->eyedropSize},
      {"Preview size", s->previewSizeId - 738},
      {"Windows 95 ICM", s->icmEnabled ? 1 : 0},
      {"Automatic Preview", s->automaticPreview ? 1 : 0},
      {"UnSharp Mask", s->unsharpMask ? 1 : 0},
      {"Current Marquee", s->currentMarquee},
  };
  for (const auto& k : keys) ok &= ini->WriteInt(kSettings, k.key, k.value);
  for (int i = 0; i < 14; ++i) ok &= ini->WriteInt(kPositions, kPositionKeys[i], s->dialogPositions[i]);
  return ok;
}

// A stored 3 is not compared at all. Stored 1 against reported 2 with docSource 1 sets both flags;
// stored 2 against reported 0 sets none, and neither does a change while docSource is 0.
OptionUnitDecision CheckOptionUnitChange(int32_t a, int32_t c, int32_t docSource) {
  OptionUnitDecision d;
  if (a == 3) return d;
  if (a != c && docSource != 0 && !(a == 2 && (c == 0 || c == 1))) {
    d.deletePreviewCache = true;
    d.resetDocSource = true;
  }
  return d;
}

}  // namespace qv
