#include "platform/sdl/EngineWiring.h"

#include "core/asset/TAssetLink.h"
#include "core/asset/TAssetManager.h"
#include "core/base/TEngineServices.h"
#include "core/base/TTraceLog.h"
#include "core/model/TModelLink.h"
#include "core/online/THostLink.h"
#include "core/online/TMovieLink.h"
#include "core/online/TOnlineLink.h"
#include "core/online/TXSellWindow.h"
#include "core/render/TRendererLink.h"
#include "core/render/TTexture.h"
#include "core/script/TScriptCode.h"
#include "core/script/TWindowScript.h"
#include "core/sound/TSound.h"
#include "core/sound/TSoundLink.h"
#include "core/sprite/TAnimatedTexture.h"
#include "core/sprite/TAnimatedTextureLink.h"
#include "core/window/TTextOverlaySource.h"
#include "core/window/TWindowLink.h"
#include "core/window/TWindowManager.h"
#include "platform/curl/TCurlTransport.h"
#include "platform/host/TNullFlashControl.h"
#include "platform/host/TNullHostTransport.h"
#include "platform/openal/TOpenAlDevice.h"
#include "platform/posix/LibraryCollation.h"
#include "platform/posix/NetworkAdapter.h"
#include "platform/posix/PluginLibrary.h"
#include "platform/posix/TPosixCappedProcess.h"
#include "platform/posix/TPosixFileSystem.h"
#include "platform/posix/TPosixSystemReport.h"
#include "platform/posix/TPosixThreadPriority.h"
#include "platform/record/TNullSoundDevice.h"
#include "platform/sdl/TGlDeviceLink.h"

#include <filesystem>
#include <system_error>

namespace TS50 {

namespace {

// The folder of the running program, with a trailing slash; empty when it cannot be told.
std::string ProgramFolder() {
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || exe.empty()) return std::string();
    return exe.parent_path().string() + "/";
}

// Sound through OpenAL Soft; a machine without any sound output runs silent on the null device
// (sounds still play out in real time and finish) and says so once.
std::unique_ptr<TSoundDevice> OpenSoundDevice() {
    return TOpenAlDevice::OpenDefault();
}

std::unique_ptr<TSoundDevice> SilentSoundDevice() {
    TraceLog("Warning: No DirectSound handle found. No sound device on system?");
    return std::make_unique<TNullSoundDevice>();
}

// The window subsystem with the engine's window classes that live above the window module: the
// cross-promotion panel.
class TEngineWindowLink : public TWindowLink {
public:
    void CreateScript() override {
        TWindowLink::CreateScript();
        if (TWindowScript* script = TWindowManager::PeekScript()) TXSellWindow::Register(*script);
    }
};

bool ReadAdapterAddress(uint8_t (&address)[8]) {
    return ReadFirstAdapterAddress(address);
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
    TModelLink::RegisterAssetTypes(assets);
}

void WireEngineServices() {
    // Every implementation lives as long as the process: the slots are read until it ends.
    static TGlDeviceLink deviceLink;
    static TPosixSystemReport systemReport;
    static TPosixThreadPriority threadPriority;
    static TTextOverlaySource overlayText;
    static TEngineWindowLink windows;
    static TAssetLink assets(&RegisterAssetTypes);
    static TRendererLink renderer(&deviceLink);
    static TSoundLink sound(&OpenSoundDevice, &SilentSoundDevice);
    static TModelLink model;
    static TCurlTransport http;
    // Every library beside the program gets the plug-in modules' checks: the one the online services
    // load (the high-score stub, handed the player's password) as much as the collation library.
    static TOnlineLink online(http, &OpenProtectedLibrary);
    // No web page can host the game here, and no movie player is installed.
    static TNullHostTransport hostTransport;
    static THostLink host(hostTransport);
    static TNullFlashControl movieControl;
    static TMovieLink movie(movieControl);
    online.SetPluginOpener(&OpenPluginModule);
    online.SetAdapterReader(&ReadAdapterAddress);

    TEngineServices& services = TEngineServices::Get();
    TPosixFileSystem::BindDefault();
    // The JPEG-2000 decoder runs in a program of its own, capped by the system.
    TPosixCappedProcess::BindDefault();
    // Before the first string comparison, which looks for the collation library once (through
    // OpenProtectedLibrary).
    InstallLibraryCollation(ProgramFolder());
    services.systemReport.Bind(&systemReport);
    services.threadPriority.Bind(&threadPriority);
    services.overlayText.Bind(&overlayText);
    TAnimatedTextureLink::BindDefault();
    services.windows.Bind(&windows);
    services.assets.Bind(&assets);
    services.renderer.Bind(&renderer);
    services.sound.Bind(&sound);
    services.model.Bind(&model);
    services.online.Bind(&online);
    services.host.Bind(&host);
    services.movie.Bind(&movie);
}

} // namespace TS50
