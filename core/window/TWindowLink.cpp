#include "core/window/TWindowLink.h"

#include "core/script/TWindowScript.h"
#include "core/system/TPlatformData.h"
#include "core/window/FontCache.h"
#include "core/window/THvMiniVecDraw.h"
#include "core/window/TRendererCalibrationSurface.h"
#include "core/window/TScreen.h"
#include "core/window/TTextGraphic.h"
#include "core/window/TWindowManager.h"

namespace TS50 {

void TWindowLink::CreateManager() {
    auto* manager = new TWindowManager();
    if (TPlatformData* data = TPlatformData::PeekCurrent()) data->SetWindowManager(manager);
}

void TWindowLink::DestroyAllWindows() {
    if (TWindowManager* manager = TWindowManager::PeekInstance()) manager->DestroyAllWindows();
}

void TWindowLink::DeleteManager() {
    delete TWindowManager::PeekInstance();
}

void TWindowLink::CreateScript() {
    // The script is a task of the platform: the platform's task list deletes it.
    if (TWindowManager* manager = TWindowManager::PeekInstance()) manager->SetScript(new TWindowScript());
}

void TWindowLink::EnableLabelTranslation() {
    if (TWindowManager* manager = TWindowManager::PeekInstance()) manager->SetLabelTranslation(true);
}

void TWindowLink::CreateScreen(int width, int height) {
    TWindowManager* manager = TWindowManager::PeekInstance();
    if (!manager) return;
    auto* screen = new TScreen();
    manager->SetScreenWindow(screen);
    screen->SetSize(width, height);
}

// The drawer is made, and calibrated against the device, whenever a display mode (and so a device)
// has been set up, and again after every device reset. Setting a display mode with a device resets
// it, and that reset has calibrated the drawer already: one calibration per device is enough.
void TWindowLink::CreateTextDrawer() {
    if (!THvMiniVecDraw::GetInstance()->IsCalibrated()) TRendererCalibrationSurface::CalibrateTextDrawer();
}

void TWindowLink::RecalibrateTextDrawer() {
    TRendererCalibrationSurface::CalibrateTextDrawer();
}

// The shared fonts go with the text drawer: after the windows and tasks that drew with them, before
// the loader and the renderer their glyph textures need.
void TWindowLink::DestroyTextDrawer() {
    THvMiniVecDraw::DestroyInstance();
    TTextGraphic::GetSharedFontCache().Clear();
}

} // namespace TS50
