/*
 * Carries sizes between the dialog's controls and the shared PreviewGeometry, SizeFieldsState and
 * ScanRecord. The controls are input as well as output: a refresh reads scale, resolution and
 * units back from them, stores the results through the host, and only then formats texts from that
 * state. A typed size travels from CommitSizeField to the preview window as a message, while
 * ApplyEditedSize works out the partner field and the forced output size. RefreshSizeFields later
 * drops that forced size. The four size edits are rewritten in a refresh only while the dirty flag
 * is set, so MarkSizesDirty has to come first.
 */
#include "win32_size_fields.h"

#include <cstdlib>

#include "size_fields.h"

namespace qv {
namespace {

// Reads at most 63 characters; an absent control gives an empty string because the buffer starts
// zeroed.
std::string ItemText(HWND dialog, int id) {
  char buf[64] = {};
  GetDlgItemTextA(dialog, id, buf, sizeof buf);
  return buf;
}

// Parsing stops at the first character that is not a digit, so "300 dpi" gives 300; text without a
// leading number gives 0.
uint32_t LeadingNumber(const std::string& text) {
  return static_cast<uint32_t>(strtoul(text.c_str(), nullptr, 10));
}

std::string LoadText(HINSTANCE module, UINT id) {
  char buf[64] = {};
  const int n = LoadStringA(module, id, buf, sizeof buf);
  // The length comes from LoadStringA, so a string id missing from the module gives an empty
  // string.
  return std::string(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

}  // namespace

// The main dialog wins whenever it exists; the window passed in is only the fallback.
HWND SizeFields::Dialog(HWND window) {
  HWND main = host_->MainDialog();
  return main != nullptr ? main : window;
}

// A failed parse stores 0 as well as returning false. ApplyEditedSize and ChangeUnits ignore the
// result and rely on that 0.
bool SizeFields::ParseSizeField(HWND window, int id, uint32_t* value) {
  char text[12] = {};  // at most 11 characters are read
  GetDlgItemTextA(Dialog(window), id, text, sizeof text);
  if (!ParseSizeText(text, host_->DecimalSeparator(), value)) {
    *value = 0;
    return false;
  }
  return true;
}

int SizeFields::ValidateSizeField(HWND window, int id, std::string* text) {
  uint32_t v = 0;
  if (ParseSizeField(window, id, &v)) {
    *text = FormatSizeValue(v, *host_->Units(), host_->DecimalSeparator());
    return id;
  }
  MessageBeep(MB_OK);
  HWND dialog = Dialog(window);
  SetDlgItemTextA(dialog, id, text->c_str());
  // The range 0 to -1 selects the whole text, so the next keystroke replaces it.
  SendDlgItemMessageA(dialog, id, EM_SETSEL, 0, -1);
  return 0;
}

// Stricter than ValidateSizeField: a size of 0 is refused too, and the focus goes back to the
// field. An accepted value is rewritten in its formatted form before the preview hears of it.
void SizeFields::CommitSizeField(int id, const std::string& previousText) {
  HWND dialog = host_->MainDialog();
  if (dialog == nullptr) return;
  uint32_t v = 0;
  if (!ParseSizeField(dialog, id, &v) || v == 0) {
    SetDlgItemTextA(dialog, id, previousText.c_str());
    SendDlgItemMessageA(dialog, id, EM_SETSEL, 0, -1);
    SetFocus(GetDlgItem(dialog, id));
    return;
  }
  SetDlgItemTextA(dialog, id, FormatSizeValue(v, *host_->Units(), host_->DecimalSeparator()).c_str());
  const uint32_t n = FieldValueToPreviewPx(id, v);
  HWND preview = host_->PreviewWindow();
  if (preview != nullptr) {
    // The field id travels in the high word and the pixels in the low word: id 131 with 850 pixels
    // gives 131 * 65536 + 850 = 8586066. Only the low 16 bits of the pixel count are carried.
    SendMessageA(preview, WM_COMMAND, 1024,
                 static_cast<LPARAM>((static_cast<uint32_t>(id) << 16) | (n & 0xFFFF)));
  }
}

// This is more than a conversion: a resolution shown in the combo that differs from the stored one
// is written to the geometry. Without a main dialog the stored resolution is used.
uint32_t SizeFields::FieldValueToPreviewPx(int id, uint32_t value) {
  PreviewGeometry* g = host_->Geometry();
  const uint32_t p = g->HundredthsToPreviewPx(id, value);
  HWND dialog = host_->MainDialog();
  const uint32_t r = dialog != nullptr ? ResolutionComboText(dialog) : static_cast<uint32_t>(g->resolution);
  if (static_cast<int32_t>(r) != g->resolution) g->resolution = static_cast<int32_t>(r);
  // A magnification of 0 or less becomes 1 before the cast, which would turn a negative number
  // into a huge one.
  const uint32_t mag = g->magnification > 0 ? static_cast<uint32_t>(g->magnification) : 1;
  return FieldPxForUnits(id, p, mag, r, *host_->Units());
}

void SizeFields::ValidateScaleField() {
  HWND dialog = host_->MainDialog();
  if (dialog == nullptr) return;
  PreviewGeometry* g = host_->Geometry();
  uint32_t v = 0;
  uint32_t scale;
  if (ParseSizeField(dialog, kScaleEditId, &v)) {
    // Parsed values count hundredths, so 15075 becomes a scale of 150 and the fraction is dropped.
    scale = v / 100;
  } else {
    MessageBeep(MB_OK);
    scale = static_cast<uint32_t>(g->magnification);
  }
  // The limits apply to the fallback scale as well as to a typed one; a typed 0 is raised to the
  // minimum.
  if (scale < static_cast<uint32_t>(g->minScale)) scale = static_cast<uint32_t>(g->minScale);
  if (scale > static_cast<uint32_t>(g->maxScale)) scale = static_cast<uint32_t>(g->maxScale);
  // The clamped scale must be in the edit before RefreshSizeFields runs below, because the
  // advanced dialog's refresh takes the magnification from this edit and would otherwise bring
  // back the typed number.
  SetDlgItemInt(dialog, kScaleEditId, scale, FALSE);
  g->magnification = static_cast<int32_t>(scale);
  SetScrollPos(GetDlgItem(dialog, kScaleBarId), SB_CTL, g->magnification, TRUE);

  // The selection follows a locked target size; its frame is redrawn where
  // it lands.
  HWND preview = host_->PreviewWindow();
  RubberBand* band = host_->Band();
  const bool follows = g->widthLock || g->heightLock;
  // The old frame is drawn over while g->selection still holds its position; once
  // FitSelectionToScale has moved the selection, that position is gone.
  if (follows && preview != nullptr && !g->selection.AllZero()) {
    RubberBand::Draw(preview, g->selection, kFrameXor);
  }
  if (follows) band->framesShown = 0;
  uint8_t snapshot[kSnapshotBytes] = {};
  // The snapshot is filled only when a lock is on and the marquee list is empty; in other cases
  // FitSelectionToScale receives zeros.
  if (follows && host_->Marquees()->count() == 0) host_->CaptureSnapshot(snapshot);
  g->FitSelectionToScale(host_->Marquees(), snapshot);
  if (follows) {
    if (preview != nullptr) RubberBand::Draw(preview, g->selection, kFrameXor);
    if (host_->Marquees()->count() > 0) band->framesShown = 1;
  }
  // Without this mark WriteFields could return at once and leave the size edits at the old scale.
  MarkSizesDirty();
  RefreshSizeFields(dialog);
}

// The scale comes from the edit, then from the stored magnification if positive, then from 100, so
// the result is never 0. The edit is read as unsigned, so a negative entry also falls back.
uint32_t SizeFields::ScaleEditNumber(HWND dialog) {
  BOOL ok = FALSE;
  const UINT n = GetDlgItemInt(dialog, kScaleEditId, &ok, FALSE);
  // A scale is a divisor further on: an empty or zero edit keeps the scale.
  if (!ok || n == 0) {
    const int32_t m = host_->Geometry()->magnification;
    return m > 0 ? static_cast<uint32_t>(m) : 100;
  }
  return n;
}

uint32_t SizeFields::ResolutionComboText(HWND dialog) {
  return LeadingNumber(ItemText(dialog, kResolutionComboId));
}

// While a combo reports a new selection its edit part can still show the earlier text, so the
// selected list item is read first and the text is only the fallback.
uint32_t SizeFields::ResolutionComboItem(HWND dialog) {
  HWND combo = GetDlgItem(dialog, kResolutionComboId);
  if (combo == nullptr) return 0;
  const LRESULT sel = SendMessageA(combo, CB_GETCURSEL, 0, 0);
  if (sel != CB_ERR) {
    const LRESULT len = SendMessageA(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(sel), 0);
    // CB_GETLBTEXT takes no buffer size, so the length is checked beforehand; an item of 63
    // characters or more is left to the text fallback.
    if (len != CB_ERR && len < 63) {
      char buf[64] = {};
      SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(buf));
      return LeadingNumber(buf);
    }
  }
  return ResolutionComboText(dialog);
}

// The resolution combo rewritten from `resolution` when it is empty or
// shows another number; its number.
uint32_t SizeFields::SyncResolutionCombo(HWND dialog) {
  PreviewGeometry* g = host_->Geometry();
  const std::string text = ItemText(dialog, kResolutionComboId);
  // Empty text also reads as 0, so it is tested by itself: a stored resolution of 0 still gets
  // written into an empty combo. Text such as "300 dpi" stays as it is when 300 is stored.
  if (text.empty() || LeadingNumber(text) != static_cast<uint32_t>(g->resolution)) {
    SetDlgItemInt(dialog, kResolutionComboId, static_cast<UINT>(g->resolution), FALSE);
  }
  return ResolutionComboText(dialog);
}

// The list index is the unit code itself. No selection (CB_ERR, which is negative) or an index
// above 2 keeps the current units.
int32_t SizeFields::UnitsComboSelection(HWND dialog) {
  const LRESULT sel = SendDlgItemMessageA(dialog, kUnitsComboId, CB_GETCURSEL, 0, 0);
  if (sel < 0 || sel > 2) return *host_->Units();
  return static_cast<int32_t>(sel);
}

// Setting an edit's text raises change notifications and moves the caret even when the text is the
// same, so equal text is skipped.
void SizeFields::WriteIfDifferent(HWND dialog, int id, const std::string& text) {
  if (ItemText(dialog, id) != text) SetDlgItemTextA(dialog, id, text.c_str());
}

// A locked target keeps its text, but its pending mark is cleared all the same. When the fields
// are not dirty, the pending marks stay too.
void SizeFields::WriteFields(HWND dialog, const SizeRefreshTexts& t) {
  if (!s_->dirty) return;
  if (!s_->targetWidthLock) WriteIfDifferent(dialog, kTargetWidthId, t.targetWidthText);
  s_->pendingWidthEdit = 0;
  if (!s_->targetHeightLock) WriteIfDifferent(dialog, kTargetHeightId, t.targetHeightText);
  s_->pendingHeightEdit = 0;
  WriteIfDifferent(dialog, kSourceWidthId, t.sourceWidthText);
  WriteIfDifferent(dialog, kSourceHeightId, t.sourceHeightText);
}

// Source size and units come from shared state, so callers must store both before calling this.
SizeRefreshInput SizeFields::RefreshInput(uint32_t magnification, uint32_t resolution,
                                          bool afterPreview) {
  SizeRefreshInput in;
  in.sourceWidth = s_->sourceWidth;
  in.sourceHeight = s_->sourceHeight;
  in.magnification = magnification;
  in.resolution = resolution;
  in.units = *host_->Units();
  in.bitsPerPixel = host_->BitsPerPixel();
  in.separator = host_->DecimalSeparator();
  in.language = host_->Language();
  in.afterPreview = afterPreview;
  return in;
}

void SizeFields::RefreshSizeFields(HWND window) {
  HWND dialog = window != nullptr ? window : host_->MainDialog();
  if (dialog == nullptr) return;
  PreviewGeometry* g = host_->Geometry();
  g->ComputeSelectedSize(*host_->Marquees());
  s_->sourceWidth = g->selectedWidth;
  s_->sourceHeight = g->selectedHeight;
  const bool simple = host_->SimpleDialog();
  if (simple) {
    // The simple dialog works at 100 percent without target locks, so both targets below equal the
    // source size.
    g->magnification = 100;
    s_->targetWidthLock = s_->targetHeightLock = 0;
  } else {
    g->magnification = static_cast<int32_t>(ScaleEditNumber(dialog));
  }
  // Kept in 64 bits so that the products below cannot overflow: 850 hundredths at 200 percent give
  // 850 * 200 / 100 = 1700. A locked target keeps its earlier value.
  const uint64_t mag = static_cast<uint32_t>(g->magnification);
  if (!s_->targetWidthLock) g->targetWidth = static_cast<uint16_t>(s_->sourceWidth * mag / 100);
  if (!s_->targetHeightLock) g->targetHeight = static_cast<uint16_t>(s_->sourceHeight * mag / 100);

  uint32_t r = host_->DestinationResolution();
  if (!simple) {
    // The stored resolution wins over the combo here. A number typed into the combo must already
    // be in g->resolution, or this call overwrites it.
    r = SyncResolutionCombo(dialog);
    *host_->Units() = UnitsComboSelection(dialog);
  }
  g->resolution = static_cast<int32_t>(r);
  s_->resolutionAboveMax = g->resolution > g->maxResolution ? 1 : 0;

  const SizeRefreshTexts t = ComputeRefreshTexts(RefreshInput(static_cast<uint32_t>(mag), r, false));
  WriteFields(dialog, t);
  SetDlgItemTextA(dialog, kImageSizeTextId, t.imageSizeText.c_str());
  ScanRecord* rec = host_->Record();
  // Forced output sizes belong to one typed edit, so a refresh from the selection discards them.
  if (rec != nullptr) {
    rec->forcedOutputWidth = 0;
    rec->forcedOutputLines = 0;
  }
}

// Unlike RefreshSizeFields, this takes the source size from the scan record's frame and does
// nothing without a record. The simple dialog overrides the target locks here without clearing
// them.
void SizeFields::ShowPreviewSizes(HWND window) {
  HWND dialog = window != nullptr ? window : host_->MainDialog();
  ScanRecord* rec = host_->Record();
  if (dialog == nullptr || rec == nullptr) return;
  PreviewGeometry* g = host_->Geometry();
  s_->sourceWidth = rec->frameWidth > 0 ? static_cast<uint32_t>(rec->frameWidth) : 0;
  s_->sourceHeight = rec->frameHeight > 0 ? static_cast<uint32_t>(rec->frameHeight) : 0;
  g->magnification = static_cast<int32_t>(ScaleEditNumber(dialog));
  const uint64_t mag = static_cast<uint32_t>(g->magnification);
  const bool simple = host_->SimpleDialog();
  if (simple || !s_->targetWidthLock) g->targetWidth = static_cast<uint16_t>(s_->sourceWidth * mag / 100);
  if (simple || !s_->targetHeightLock) g->targetHeight = static_cast<uint16_t>(s_->sourceHeight * mag / 100);
  const uint32_t r = SyncResolutionCombo(dialog);
  *host_->Units() = UnitsComboSelection(dialog);
  g->resolution = static_cast<int32_t>(r);
  s_->resolutionAboveMax = g->resolution > g->maxResolution ? 1 : 0;

  const SizeRefreshTexts t = ComputeRefreshTexts(RefreshInput(static_cast<uint32_t>(mag), r, true));
  WriteFields(dialog, t);
  SetDlgItemTextA(dialog, kImageSizeTextId, t.imageSizeText.c_str());
}

void SizeFields::ApplyEditedSize(LPARAM lParam) {
  HWND dialog = host_->MainDialog();
  if (dialog == nullptr) return;
  PreviewGeometry* g = host_->Geometry();
  EditedSizeInput in;
  // The high word names the field, as CommitSizeField packs it. The low word is not used, because
  // the size is read again from the edit.
  in.fieldId = HIWORD(lParam);
  ParseSizeField(dialog, in.fieldId, &in.value);
  in.magnification = ScaleEditNumber(dialog);
  *host_->Units() = UnitsComboSelection(dialog);
  in.units = *host_->Units();
  in.resolution = ResolutionComboItem(dialog);
  in.sizeLock = s_->sizeLock != 0;
  ParseSizeField(dialog, kTargetWidthId, &in.targetWidth);
  ParseSizeField(dialog, kTargetHeightId, &in.targetHeight);
  in.bitsPerPixel = host_->BitsPerPixel();
  in.separator = host_->DecimalSeparator();
  in.language = host_->Language();
  // The qualifier is needed: inside the class, the plain name would find this member instead of
  // the free function.
  const EditedSizeResult out = qv::ApplyEditedSize(in);
  g->magnification = static_cast<int32_t>(out.magnification);
  // An id of 0 means that no field has to be rewritten.
  if (out.writtenId != 0) SetDlgItemTextA(dialog, out.writtenId, out.writtenText.c_str());
  ScanRecord* rec = host_->Record();
  if (rec != nullptr) {
    rec->forcedOutputWidth = out.forcedOutputWidth;
    rec->forcedOutputLines = out.forcedOutputLines;
  }
  g->resolution = static_cast<int32_t>(in.resolution);
  SetDlgItemTextA(dialog, kImageSizeTextId, out.imageSizeText.c_str());
}

void SizeFields::ChangeUnits(HWND window) {
  HWND dialog = window != nullptr ? window : host_->MainDialog();
  if (dialog == nullptr) return;
  PreviewGeometry* g = host_->Geometry();
  g->magnification = static_cast<int32_t>(ScaleEditNumber(dialog));
  const uint32_t r = ResolutionComboText(dialog);
  uint32_t tw = 0, th = 0;
  ParseSizeField(dialog, kTargetWidthId, &tw);
  ParseSizeField(dialog, kTargetHeightId, &th);
  const int32_t next = UnitsComboSelection(dialog);
  UnitsChangeTexts t;
  // The host's units serve as the old units of the conversion, so they must not be set to the new
  // choice before this call. On false all texts stay as they are.
  if (!qv::ChangeUnits(tw, th, *host_->Units(), next, static_cast<uint32_t>(g->magnification), r,
                       host_->DecimalSeparator(), &t)) {
    return;
  }
  SetDlgItemTextA(dialog, kTargetWidthId, t.targetWidth.c_str());
  SetDlgItemTextA(dialog, kTargetHeightId, t.targetHeight.c_str());
  SetDlgItemTextA(dialog, kSourceWidthId, t.sourceWidth.c_str());
  SetDlgItemTextA(dialog, kSourceHeightId, t.sourceHeight.c_str());
  // The name strings follow the unit codes: code 1 loads string 190 + 1 = 191.
  const std::string name = LoadText(host_->Module(), kUnitsNameString + static_cast<UINT>(next));
  SetDlgItemTextA(dialog, kUnitsNameId, name.c_str());
  SetDlgItemTextA(dialog, kUnitsComboId, name.c_str());
}

}  // namespace qv
