#include "platform/sdl/EngineWiring.h"

#include "core/asset/TAssetManager.h"
#include "core/base/TTraceLog.h"
#include "core/render/TGfxDevice.h"
#include "core/render/TRenderer.h"
#include "core/render/TRendererImpl.h"
#include "core/render/TTexture.h"
#include "core/script/TScriptCode.h"
#include "core/script/TWindowScript.h"
#include "core/sound/SoundDataSources.h"
#include "core/sound/TSound.h"
#include "core/sound/TSoundManager.h"
#include "core/sprite/TAnimatedTexture.h"
#include "core/system/TEngineServices.h"
#include "core/system/THardwareReport.h"
#include "core/system/TPlatform.h"
#include "core/system/TPlatformData.h"
#include "core/window/FontCache.h"
#include "core/window/THvMiniVecDraw.h"
#include "core/window/TRendererCalibrationSurface.h"
#include "core/window/TScreen.h"
#include "core/window/TTextGraphic.h"
#include "core/window/TTextOverlay.h"
#include "core/window/TWindowManager.h"
#include "platform/openal/TOpenAlDevice.h"
#include "platform/posix/LibraryCollation.h"
#include "platform/posix/SystemFactsReport.h"
#include "platform/record/TNullSoundDevice.h"
#include "platform/sdl/CursorPixels.h"
#include "platform/sdl/TGlDeviceLink.h"

#include <filesystem>
#include <system_error>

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
    // The drawer is made, and calibrated against the device, whenever a display mode (and so a
    // device) has been set up, and again after every device reset.
    services.createTextDrawer = [] { TRendererCalibrationSurface::CalibrateTextDrawer(); };
    services.recalibrateTextDrawer = [] { TRendererCalibrationSurface::CalibrateTextDrawer(); };
    // The shared fonts go with the text drawer: after the windows and tasks that drew with them,
    // before the loader and the renderer their glyph textures need.
    services.destroyTextDrawer = [] {
        THvMiniVecDraw::DestroyInstance();
        TTextGraphic::GetSharedFontCache().Clear();
    };
}

void WireAssets(TEngineServices& services) {
    services.createAssetManager = [] {
        auto* assets = new TAssetManager();
        if (TPlatformData* data = TPlatformData::Current()) data->SetAssetManager(assets);
        RegisterAssetTypes(*assets);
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
    // Atlases pack animations found by name; drawing follows an animated texture to its frame.
    TAnimatedTexture::Install();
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
    services.setTopClip = [](int width, int height) {
        if (TRenderer* renderer = TRenderer::PeekInstance())
            renderer->ReplaceTopClipRect(TRect(0, 0, width, height));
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
    TTextOverlay::Install();
}

// Sound through OpenAL Soft; a machine without any sound output runs silent on the null device
// (sounds still play out in real time and finish) and says so once.
void WireSound(TEngineServices& services) {
    services.registerOggDataSource = [] { RegisterOggDataSourceBuilder(); };
    services.createSoundManager = [] {
        std::unique_ptr<TSoundDevice> device = TOpenAlDevice::OpenDefault();
        if (!device) {
            TraceLog("Warning: No DirectSound handle found. No sound device on system?");
            device = std::make_unique<TNullSoundDevice>();
        }
        new TSoundManager(std::move(device));
    };
    services.deleteSoundManager = [] { delete GetSoundManager(); };
    services.setSoundPaused = [](bool paused) {
        if (TSoundManager* manager = GetSoundManager()) manager->SetPaused(paused);
    };
    services.pumpSoundCallbacks = [] {
        if (TSoundManager* manager = GetSoundManager()) manager->PumpCallbacks();
    };
    services.setSoundMuted = [](bool muted) {
        if (TSoundManager* manager = GetSoundManager()) manager->SetMuted(muted);
    };
}

// The folder of the running program, with a trailing slash; empty when it cannot be told.
std::string ProgramFolder() {
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || exe.empty()) return std::string();
    return exe.parent_path().string() + "/";
}

void WireHardwareReport() {
    THardwareReport::SetReportWriter([](const str& folder) {
        if (!WriteSystemFactsReport(folder))
            TraceLog(str::Printf("Could not write the system report into %s", folder.CStr()));
    });
    THardwareReport::SetCapsSource([](THardwareReport::TCaps& caps) {
        TRenderer* renderer = TRenderer::PeekInstance();
        TGfxDevice* device = renderer ? renderer->GetImpl().GetDevice() : nullptr;
        if (!device) return false;
        TGfxCaps deviceCaps;
        device->GetCaps(deviceCaps);
        caps.maxTextureWidth = deviceCaps.maxTextureWidth;
        caps.maxTextureHeight = deviceCaps.maxTextureHeight;
        caps.maxPrimitiveCount = deviceCaps.maxPrimitiveCount;
        return true;
    });
}
} // namespace

void RegisterAssetTypes(TAssetManager& assets) {
    for (const char* picture : {"jpg", "png", "jp2", "pvr"})
        assets.SetAssetCreator(picture, [](const str& request) { return TTexture::Get(request); });
    for (const char* animation : {"xml", "anm"})
        assets.SetAssetCreator(animation,
                               [](const str& request) { return TAnimatedTexture::Get(request, false); });
    for (const char* sound : {"ogg", "spx"})
        assets.SetAssetCreator(sound, [](const str& request) { return TSound::Get(request, false); });
    assets.SetAssetCreator("lua", [](const str& request) { return GetScriptCode(request, str()); });
}

void WireEngineServices() {
    // Before the first string comparison, which looks for the collation library once.
    InstallLibraryCollation(ProgramFolder());
    WireHardwareReport();
    TEngineServices& services = TEngineServices::Get();
    WireWindows(services);
    WireAssets(services);
    WireRenderer(services);
    WireSound(services);
}

} // namespace TS50
