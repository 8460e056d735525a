// The program's composition root: every slot the engine calls is bound, apart from the named
// subsystems still to come, and the objects that bind themselves do so for as long as they live.
#include "platform/sdl/EngineWiring.h"
#include "core/base/TEngineServices.h"
#include "core/render/TTexture.h"
#include "core/script/TWindowScript.h"
#include "core/system/Settings.h"
#include "core/system/TLoadJob.h"
#include "core/system/TLoader.h"
#include "core/system/TNullPlatformData.h"
#include "core/system/TPlatform.h"
#include "core/system/TRenderSubsystem.h"
#include "core/system/TWindowSubsystem.h"
#include "core/window/TWindowManager.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <set>
#include <string>

namespace TS50 {
namespace {

// Bound by the object itself while it lives: the renderer and the window script.
const std::set<std::string> kSelfBound = {"textureHost", "textureResolver", "loaderHost", "gameStateBinder"};

bool IsBound(const char* name) {
    for (const auto& slot : TEngineServices::Get().Slots())
        if (std::string(slot.name) == name) return slot.bound;
    ADD_FAILURE() << "no slot " << name;
    return false;
}

TEST(EngineWiring, TheProgramFillsEverySlotTheEngineCalls) {
    WireEngineServices();
    for (const auto& slot : TEngineServices::Get().Slots()) {
        if (kSelfBound.count(slot.name)) continue;
        EXPECT_TRUE(slot.bound) << slot.name << " is called by the engine but the program leaves it empty";
    }
}

TEST(EngineWiring, TheRendererAndTheWindowScriptBindThemselvesWhileTheyLive) {
    WireEngineServices();
    TRenderSubsystem* renderer = TEngineServices::Get().renderer.Peek();
    ASSERT_NE(renderer, nullptr);
    renderer->Create();
    for (const char* name : {"textureHost", "textureResolver", "loaderHost"})
        EXPECT_TRUE(IsBound(name)) << name;
    renderer->Destroy();
    for (const char* name : {"textureHost", "textureResolver", "loaderHost"})
        EXPECT_FALSE(IsBound(name)) << name;

    {
        TWindowScript script;
        EXPECT_TRUE(IsBound("gameStateBinder"));
    }
    EXPECT_FALSE(IsBound("gameStateBinder"));
}

TEST(EngineWiring, TheWindowScriptKnowsTheCrossPromotionWindow) {
    WireEngineServices();
    TWindowSubsystem* windows = TEngineServices::Get().windows.Peek();
    ASSERT_NE(windows, nullptr);
    windows->CreateManager();
    windows->CreateScript();
    TWindowScript* script = TWindowManager::PeekInstance()->GetScript();
    ASSERT_NE(script, nullptr);
    EXPECT_NE(script->FindWindowCreator("XSellWindow"), nullptr);
    windows->DeleteManager();
    delete script;
}

TEST(EngineWiring, StartUpWithNoFlipCenterMakesTexturesTurnAboutTheirCorner) {
    WireEngineServices();
    SetSetting("noflipcenter", "1");
    TPlatform platform;
    platform.Initialise(std::make_unique<TNullPlatformData>());
    EXPECT_TRUE(TTexture::IsNoFlipCenter());
    platform.Shutdown();
}

// Notes the nice value of the thread that runs it.
class NiceProbe : public TLoadJob {
public:
    bool DoLoad() override {
        nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
        return true;
    }
    std::atomic<int> nice{-100};
};

TEST(EngineWiring, TheLoaderRunsBelowNormalPriority) {
    WireEngineServices();
    const int started = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    TLoader loader;
    auto probe = std::make_shared<NiceProbe>();
    loader.Load(probe, true);
    ASSERT_EQ(probe->GetLoadState(), kLoaded);
    // Nicer than the thread that started it, as far as nice values go.
    EXPECT_EQ(probe->nice.load(), std::min(started + 5, 19));
}

} // namespace
} // namespace TS50
