// Control, string and message identifiers of QVUIDL's main dialogs (shared
// with the data source where it sends them).
#pragma once

namespace qv {
namespace uiid {

// Private messages (WM_USER = 0x400).
constexpr unsigned kWmAreaChanged = 0x400 + 100;
constexpr unsigned kWmScanNotify = 0x400 + 101;
constexpr unsigned kWmSizeFields = 0x400 + 102;
constexpr int kSetMarqueeSize = 1024;
constexpr int kBatchScanNext = 213;
constexpr int kBatchScanStart = 729;

// Controls of the main dialogs.
constexpr int kScan = 1, kClose = 2;
constexpr int kDocSourceLabel = 110, kDocSource = 111, kImageTypeButton = 112, kImageType = 113;
constexpr int kDestinationButton = 114, kDestination = 115, kImageSize = 120, kUnsharpMask = 125;
constexpr int kTargetWidth = 131, kTargetHeight = 136, kUnits = 138, kScaleBar = 141;
constexpr int kScaleEdit = 142, kConfiguration = 180, kAdvanced = 180, kPreview = 184;
constexpr int kZoom = 186, kStatusLine = 188, kPreviewAnchor = 190, kSourceWidth = 191;
constexpr int kSourceHeight = 192, kUnitsLabel = 193, kSettings = 196, kSizeLock = 197;
constexpr int kReset = 354, kResolutionLabel = 370, kResolution = 372, kHelp = 373;
constexpr int kTools = 941, kGamma = 944, kColor = 947, kAutoExposure = 953, kAutoLocate = 956;
constexpr int kDeleteMarquee = 962;
constexpr int kSplashButton = 449;
constexpr int kAdfAllPages = 360, kAdfSinglePage = 362;

// System-menu item of the About box.
constexpr int kAboutItem = 10;

// Strings of the library.
constexpr int kStrVersion = 4, kStrProduct = 5, kStrRegion = 6, kStrAbout = 10;
constexpr int kStrFlatbedWarning = 18;
constexpr int kStrFlatbed = 240;

}  // namespace uiid
}  // namespace qv
