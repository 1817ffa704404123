// Without the preview, controls and widgets libraries: nothing is drawn and
// nothing located.
#include "win32_preview_session.h"

namespace qv {

PreviewSession* AttachPreviewSession(ScanUi*) { return nullptr; }
void DetachPreviewSession(PreviewSession*) {}
void SessionRefreshPreview(PreviewSession*) {}
void SessionRefreshAfterVariation(PreviewSession*) {}
void SessionRenderPreview(PreviewSession*) {}
void SessionReleaseDisplay(PreviewSession*) {}
const uint8_t* SessionToneTables(PreviewSession*) { return nullptr; }
uint8_t* SessionCurveMaps(PreviewSession*) { return nullptr; }
bool SessionReadPreviewCache(PreviewSession*) { return false; }
bool SessionAutoLocate(PreviewSession*) { return false; }

}  // namespace qv
