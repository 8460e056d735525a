#include "platform/sdl/EngineWiring.h"

#include "core/asset/TAssetManager.h"
#include "core/render/TRenderer.h"
#include "core/render/TRendererImpl.h"
#include "core/script/TWindowScript.h"
#include "core/system/TEngineServices.h"
#include "core/system/TPlatform.h"
#include "core/system/TPlatformData.h"
#include "core/window/THvMiniVecDraw.h"
#include "core/window/TScreen.h"
#include "core/window/TWindowManager.h"
#include "platform/sdl/CursorPixels.h"
#include "platform/sdl/TGlDeviceLink.h"

namespace TS50 {

namespace {
TGlDeviceLink gDeviceLink;

void WireWindows(TEngineServices& services) {
    services.createWindowManager = [] {
        auto* manager = new TWindowManager();
        if (TPlatformData* data = TPlatformData::Current()) data->SetWindowManager(manager);
    };
    services.destroyAllWindows = [] {
        if (TWindowManager* manager = TWindowManager::Instance()) manager->DestroyAllWindows();
    };
    services.deleteWindowManager = [] { delete TWindowManager::Instance(); };
    // The script is a task of the platform: the platform's task list deletes it.
    services.createWindowScript = [] {
        if (TWindowManager* manager = TWindowManager::Instance()) manager->SetScript(new TWindowScript());
    };
    services.setLabelTranslation = [] {
        if (TWindowManager* manager = TWindowManager::Instance()) manager->SetLabelTranslation(true);
    };
    services.createScreenWindow = [](int width, int height) {
        TWindowManager* manager = TWindowManager::Instance();
        if (!manager) return;
        auto* screen = new TScreen();
        manager->SetScreenWindow(screen);
        screen->SetSize(width, height);
    };
    services.createTextDrawer = [] { THvMiniVecDraw::GetInstance(); };
    services.destroyTextDrawer = [] { THvMiniVecDraw::DestroyInstance(); };
}

void WireAssets(TEngineServices& services) {
    services.createAssetManager = [] {
        auto* assets = new TAssetManager();
        if (TPlatformData* data = TPlatformData::Current()) data->SetAssetManager(assets);
    };
    services.serviceAssets = [] {
        if (TAssetManager* assets = GetAssetManager()) assets->Service();
    };
    services.restoreAssets = [] {
        if (TAssetManager* assets = GetAssetManager()) assets->RestoreAll();
    };
    services.releaseAssets = [] {
        if (TAssetManager* assets = GetAssetManager()) assets->ReleaseAll();
    };
    services.deleteAssetManager = [] { delete GetAssetManager(); };
}

void WireRenderer(TEngineServices& services) {
    services.createRenderer = [] {
        TRenderer::GetInstance();
        if (TPlatformData* data = TPlatformData::Current()) data->SetDeviceListener(&gDeviceLink);
    };
    services.destroyRenderer = [] { TRenderer::DestroyInstance(); };
    services.pushViewport = [] {
        if (TRenderer* renderer = TRenderer::PeekInstance()) renderer->PushViewport(renderer->GetViewport());
    };
    services.setScreenSize = [](int width, int height) {
        if (TRenderer* renderer = TRenderer::PeekInstance()) renderer->GetImpl().SetScreenSize(width, height);
    };
    services.setRendererOption = [](const str& key, const str& value) {
        if (TRenderer* renderer = TRenderer::PeekInstance()) renderer->SetOption(key, value);
    };
    services.toggleDebugOverlay = [] {
        if (TRenderer* renderer = TRenderer::PeekInstance()) renderer->ToggleDebugOverlay();
    };
    services.readCursorPixels = &ReadCursorPixels;
}
} // namespace

void WireEngineServices() {
    TEngineServices& services = TEngineServices::Get();
    WireWindows(services);
    WireAssets(services);
    WireRenderer(services);
}

} // namespace TS50
