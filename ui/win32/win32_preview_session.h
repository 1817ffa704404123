// The preview of a scanning session: ScanUi as the host of the preview
// drawing (the processing chain, the palette and halftone displays, the
// buttons that follow a redraw) and the automatic location of the document.
// Built over the preview, controls and widgets libraries; without them
// nothing is drawn.
#pragma once

#include <windows.h>

#include <cstdint>

namespace qv {

class ScanUi;
struct PreviewSession;

PreviewSession* AttachPreviewSession(ScanUi* ui);
void DetachPreviewSession(PreviewSession* session);

// Redraws the preview with all current settings and updates the buttons
// that depend on it.
void SessionRefreshPreview(PreviewSession* session);
// Redraws the preview and its frames after a slider or curve changed.
void SessionRefreshAfterVariation(PreviewSession* session);
// Latches the sliders and draws the preview.
void SessionRenderPreview(PreviewSession* session);
// The palette and the display header go with the preview window.
void SessionReleaseDisplay(PreviewSession* session);
// The chain's working tone tables (red, green, blue, 256 each) as the last
// drawing left them; null without a session.
const uint8_t* SessionToneTables(PreviewSession* session);
// The chain's tone-curve maps (red, green, blue, master, 256 each).
uint8_t* SessionCurveMaps(PreviewSession* session);

// Reads the preview cache back as the preview image (the record's
// previewImage owns it); false when the file is missing, damaged or made
// for another screen.
bool SessionReadPreviewCache(PreviewSession* session);

// Finds the document on the preview image and makes it the selection (and
// the current marquee); false when the selection stayed.
bool SessionAutoLocate(PreviewSession* session);

}  // namespace qv
