/*
 * Opens the scanner, keeps the ScanRecord shared with it, and closes both again. An open runs in a
 * fixed order: allocate the record, hand it to the device module, overwrite it with the starting
 * values, then build the capability set from the result. A failed open leaves no record behind,
 * and the destructor closes a device that is still open.
 */
#include "scan_context.h"

#include <cstring>
#include <new>

#include "color_coefficients.h"
#include "scan_error.h"

namespace qv {

const uint32_t kLevel7Resolutions[17] = {50,  72,  96,  150, 200, 240, 266,  300, 350,
                                         360, 400, 600, 720, 800, 1200, 7200, 9600};
const uint32_t kLevel8Resolutions[14] = {50,  72,  200, 240, 266, 300, 350,
                                         360, 400, 600, 720, 800, 1200, 3200};

namespace {

template <size_t N>
void ReplaceResolutions(ScanRecord& r, const uint32_t (&list)[N]) {
  static_assert(N <= 30, "the record holds at most 30 valid resolutions");
  std::memset(r.resolutionList, 0, sizeof r.resolutionList);
  // The array comes by reference, so sizeof covers the whole list, 17 x 4 = 68 bytes for level 7;
  // entries past it stay zero from the memset.
  std::memcpy(r.resolutionList, list, sizeof list);
  r.resolutionCount = static_cast<int32_t>(N);
}

}  // namespace

ScanContext::~ScanContext() { CloseDevice(); }

bool ScanContext::OpenDevice() {
  if (deviceOpen_) return true;
  scanRecord_ = new (std::nothrow) ScanRecord();
  if (!scanRecord_) {
    messageCode_ = kErrNoMemory;
    return false;
  }
  scanRecord_->previewImage = 0;
  if (!device_.OpenScanner(scanRecord_)) {
    int error = device_.GetScanError();
    // Any error but kErrPrinting, even 0, is reported as kErrNotReady.
    messageCode_ = error == kErrPrinting ? kErrPrinting : kErrNotReady;
    // The device module expects the close after a failed open as well.
    device_.CloseScanner();
    delete scanRecord_;
    scanRecord_ = nullptr;
    return false;
  }
  WriteInitialValues();
  // Comes after the initial values, so that the capability set gets the replaced resolution list
  // and the clamped count.
  caps_.InitFromDevice(*scanRecord_, ini_);
  deviceOpen_ = true;
  return true;
}

void ScanContext::CloseDevice() {
  if (!deviceOpen_) return;
  deviceOpen_ = false;
  // The module was given the record at open, so it is closed before the record is freed.
  device_.CloseScanner();
  delete scanRecord_;
  scanRecord_ = nullptr;
  caps_.OnDeviceClosed();
}

void ScanContext::WriteInitialValues() {
  ScanRecord& r = *scanRecord_;
  if (r.commandLevel == 8) {
    ReplaceResolutions(r, kLevel8Resolutions);
  } else if (r.commandLevel == 7) {
    ReplaceResolutions(r, kLevel7Resolutions);
  }
  // A device module may report more valid entries than the record holds.
  if (r.resolutionCount > 30) r.resolutionCount = 30;
  if (r.resolutionCount < 0) r.resolutionCount = 0;

  r.pixelType = 2;
  r.bitsPerSample = 8;
  r.xResolution = r.yResolution = 300;
  r.filterInputXResolution = r.filterInputYResolution = 300;
  r.xScale = r.yScale = 100;
  r.frameLeft = r.frameTop = 0;
  // documentSource is not set here: the value found after the open picks the full area of the
  // flatbed (0) or of the option unit.
  r.frameWidth = r.documentSource == 0 ? r.flatbedMaxWidth : r.optionMaxWidth;
  r.frameHeight = r.documentSource == 0 ? r.flatbedMaxHeight : r.optionMaxHeight;

  r.dropoutColor = 0;
  r.bwOption = 0;
  r.draftMode = 0;
  r.pageCounter = 0;
  r.units = 0;
  r.brightness = 0;
  r.contrast = 0;
  r.halftone = 0;
  r.sharpness = 0;
  r.mirror = 0;
  r.mono = 0;
  r.adfAllPages = 0;
  r.preview = 0;
  r.userToneTablesValid = 0;
  r.colorCoefficientsValid = 0;
  r.textEnhancement = 0;
  r.autoAreaSegmentation = 0;
  r.forcedOutputWidth = 0;
  r.forcedOutputLines = 0;
  r.descreening = 0;
  r.unsharpMask = 0;
  r.progressWindow = 0;
  r.devicePixelWidth = r.devicePixelLines = 0;
  r.devicePixelX = r.devicePixelY = 0;

  // Neutral tone tables: every channel the identity.
  for (auto& table : r.toneTables) {
    for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i);
  }
  r.unsharpRadius = ini_.GetInt("Other Settings", "Radius", 8);
  r.unsharpStrength = ini_.GetInt("Other Settings", "Strength", 200);
  r.unsharpClipping = ini_.GetInt("Other Settings", "Clipping", 3);
  // The model's colour-correction coefficients for the scanner and its
  // colour matrix for the user interface.
  LoadInitialColorValues(ini_, r);
}

}  // namespace qv
