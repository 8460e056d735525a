#pragma once

#include "core/base/str.h"
#include "core/system/TGameStateHandler.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace TS50 {

class TTexture;

// The services of other subsystems that start-up, the main loop and shutdown drive, each filled
// in by its subsystem (or by the program's main) once it exists. An empty entry is skipped, so the
// platform runs with any subset of them.
struct TEngineServices {
    // Created with the application object; deleted by the platform shutdown.
    std::function<void()> createWindowManager;
    std::function<void()> destroyAllWindows;
    std::function<void()> deleteWindowManager;
    std::function<void()> createAssetManager;
    std::function<void()> serviceAssets; // creates the loader on its first call
    std::function<void()> restoreAssets; // after a device reset
    std::function<void()> releaseAssets; // device lost or destroyed
    std::function<void()> deleteAssetManager;

    // Platform start-up.
    std::function<void()> createWindowScript;
    std::function<str()> makeComputerId;
    std::function<std::unique_ptr<TGameStateHandler>()> createMetricsHandler;
    std::function<bool()> isMetricsPostEnabled;
    std::function<void()> setLabelTranslation; // after "strings.xml" loaded
    std::function<void()> registerOggDataSource;
    std::function<void()> setNoFlipCenter;
    std::function<void()> enableIxoMode;
    std::function<void()> enableQuorvMode;
    std::function<void()> enableYatMode;
    std::function<uint32_t()> getHostPausedTime;

    // A plug-in module from the program folder (full path); null when it does not load.
    std::function<std::unique_ptr<TGameStateHandler>(const str& path)> loadPlugin;

    // Renderer and sound.
    std::function<void()> createRenderer;
    std::function<void()> destroyRenderer;
    std::function<void()> pushViewport; // once init succeeded
    std::function<void(int width, int height)> setScreenSize;
    // The renderer's top clip rectangle becomes (0, 0, width, height) on every display mode.
    std::function<void(int width, int height)> setTopClip;
    std::function<void()> resetRenderStates;
    std::function<void()> toggleDebugOverlay; // Alt+F1
    // The pixels of a cursor texture (bytes blue, green, red, alpha per pixel, rows top down).
    std::function<bool(const std::shared_ptr<TTexture>& texture, std::vector<uint32_t>& pixels, int& width,
                       int& height)>
        readCursorPixels;
    std::function<void(const str& key, const str& value)> setRendererOption;
    std::function<void()> createSoundManager;
    std::function<void()> deleteSoundManager;
    std::function<void(bool paused)> setSoundPaused;
    std::function<void()> pumpSoundCallbacks;
    std::function<void(bool muted)> setSoundMuted; // the game-state key "mute", when no handler took it

    // Display-mode helpers of the window subsystem.
    std::function<void(int width, int height)> createScreenWindow; // first display mode only
    std::function<void()> createTextDrawer;
    std::function<void()> recalibrateTextDrawer;
    std::function<void()> destroyTextDrawer;
    std::function<bool()> areMouseButtonsBlocked; // a movie plays over the game
    std::function<void()> stopMovie;              // the window is asked to close

    // Shutdown.
    std::function<void()> postMetrics;
    std::function<void()> shutdownMessageLibrary; // the 3D container format's message library

    // The process-wide set the platform uses.
    static TEngineServices& Get();
};

} // namespace TS50
