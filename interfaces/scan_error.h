// The one error numbering shared by the port driver, the device module and
// the data source. The data source shows the message of code N as its
// string-table entry N + 80; the texts are kept here, byte for byte, so that
// the string table and the tests use the same words.
#pragma once

namespace qv {

enum ScanErrorCode : int {
  kScanOk = 0,                  // also: a scanner failure with no cause found
  kErrOpenDevice = 1,
  kErrPortLibrary = 2,
  kErrStiWrite = 3,
  kErrRead = 4,
  kErrNoAck = 5,
  kErrNoResetReply = 6,
  kErrNoReply = 7,
  kErrNoMemory = 8,
  kErrImageData = 9,
  kErrModelUnsupported = 10,
  kErrImageMemory = 11,
  kErrBitmapScan = 12,
  kErrFeederEmpty = 13,
  kErrPaperJam = 14,
  kErrOptionCover = 15,
  kErrTooWide = 16,
  kErrNoScanner = 17,
  kErrAspiMissing = 18,
  kErrNoScsiId = 19,
  kErrNoScsiDevice = 20,
  kErrAspiBad = 21,
  kErrNotReady = 22,
  kErrNameExists = 23,
  kErrDiskIo = 24,
  kErrAreaTooLarge = 25,
  kErrPortLockTimeout = 30,     // shares its text with "QVDEVM missing"
  kErrMultiDevice = 31,         // shares its text with "QVUIDL missing"
  kErrFatal = 33,
  kErrOffsetRange = 34,
  kErrAreaForResolution = 35,
  kErrDescreenResolution = 36,
  kErrPrinting = 37,
  kErrNoParallelDevice = 38,
  kErrCopying = 39,
  kErrMaintenanceCover = 40,
  kErrAreaTooSmall = 41,
  kErrSilent = 42,              // a failure that is reported without a message
};

constexpr int kScanErrorMessageBase = 80;  // string id = code + 80
constexpr int kScanErrorMax = 42;

// The message text of a code, or nullptr for codes that have none
// (26..29, 32, 42 and anything outside 0..42).
inline const char* ScanErrorMessage(int code) {
  static const char* const kText[kScanErrorMax + 1] = {
      "Unexpected error occurred",
      "Could not open scanner device",
      "Could not send command to scanner",
      "Could not write to Scanner",
      "Could not read from scanner",
      "No acknowledge from scanner",
      "Scanner did not respond to reset",
      "Scanner did not respond to command",
      "Scanner could not allocate required memory",
      "Scanner failed to send image during scan",
      "Scanner model not supported by ORVEX TWAIN",
      "Could not allocate enough memory to store image",
      "Scan of bit map image could not be completed",
      "The document feeder is out of paper",
      "Paper jammed in the ADF.  \nPlease remove paper.",
      "Option cover is open",
      "Requested image is too wide",
      "No scanner has not been selected",
      "Device driver EzScsi missing",
      "No SCSI id selected",
      "No scanner device at SCSI address",
      "ASPI manager did not respond correctly",
      "Scanner not ready, Check that the scanner is turned on",
      "Name already exists",
      "Disk I/O Error",
      "Scan area too large",
      nullptr, nullptr, nullptr, nullptr,
      "Device driver QVDEVM.DLL missing",
      "Device driverQVUIDL.dll missing ",
      nullptr,
      "Fatal System Error",
      "Cannot scan selected area at this resolution.  \nReduce the resolution or place "
      "the selected area closer to the top left corner.",
      "Selected area is too large for this resolution. \nReduce the resolution or size "
      "of  the selected area.",
      "Cannot support this resolution with De-Screening ON. \nPlease decrease resolution.",
      "Cannot use the scanner while printing is in progress.\nPlease wait until printing "
      "is completed, and try again.",
      "No device on I1284",
      "Can not use the scanner while copying is in progress.\nPlease wait until copying is "
      "completed, and try again.",
      "The maintenance cover is open.\nPlease close the cover, and try again.",
      "Selected area is too small for this setting.\nIncrease size of selected area.",
      nullptr,
  };
  if (code < 0 || code > kScanErrorMax) return nullptr;
  return kText[code];
}

}  // namespace qv
