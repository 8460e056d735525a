#include "core/render/TDxTextureData.h"
#include "core/render/TRenderer.h"
#include "core/render/TRendererImpl.h"
#include "core/render/TVertex.h"
#include "core/script/TWindowScript.h"
#include "core/system/Settings.h"
#include "core/system/TEvent.h"
#include "core/system/TKeyCode.h"
#include "core/system/TNullPlatformData.h"
#include "core/system/TPlatform.h"
#include "core/window/TLuaConsole.h"
#include "core/window/TScreen.h"
#include "core/window/TTextEdit.h"
#include "core/window/WindowTestSupport.h"
#include "platform/posix/TPosixFileSystem.h"
#include "platform/record/TRecordingDevice.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace TS50::test {
namespace {

class ReadyPlatformData : public TNullPlatformData {
public:
    bool HasDevice() const override { return true; }
};

// A 640 x 480 frame over the recording device with the window script.
class LuaConsoleDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        TPosixFileSystem::InstallDefault();
        platform.Initialise(std::make_unique<ReadyPlatformData>());
        device = std::make_shared<TRecordingDevice>(640, 480);
        ASSERT_TRUE(TDxTextureData::ChooseFormats(*device));
        renderer = TRenderer::GetInstance();
        renderer->GetImpl().SetDevice(device);
        renderer->GetImpl().SetScreenSize(640, 480);
        renderer->SetOption("width", "640");
        renderer->SetOption("height", "480");
        renderer->SetOption("initcache", "1");
        renderer->SetViewport(TRect(0, 0, 640, 480));
        renderer->PushClipRect(TRect(0, 0, 640, 480));
        manager = new TWindowManager();
        screen = new TScreen();
        manager->SetScreenWindow(screen);
        script = new TWindowScript();
        manager->SetScript(script);
        script->RegisterWindowType("TextEdit", &TTextEdit::Create);
    }
    void TearDown() override {
        delete manager;
        // The window script is one of the platform's tasks: the platform's shutdown deletes it.
        SetSetting("cheatmode", "0");
        TRenderer::DestroyInstance();
        platform.Shutdown();
    }

    // The 2D vertices the frame drew, in order.
    std::vector<T2dVertex> AllVertices() {
        device->ClearCalls();
        EXPECT_TRUE(manager->Draw());
        std::vector<T2dVertex> vertices;
        for (const TGfxCall& call : device->Calls()) {
            if (call.op.rfind("Draw", 0) != 0 || call.data.size() % sizeof(T2dVertex) != 0) continue;
            const size_t count = call.data.size() / sizeof(T2dVertex);
            const size_t at = vertices.size();
            vertices.resize(at + count);
            std::memcpy(vertices.data() + at, call.data.data(), call.data.size());
        }
        return vertices;
    }

    TPlatform platform;
    std::shared_ptr<TRecordingDevice> device;
    TRenderer* renderer = nullptr;
    TWindowManager* manager = nullptr;
    TScreen* screen = nullptr;
    TWindowScript* script = nullptr;
};

TEST_F(LuaConsoleDrawTest, TheOpenConsoleDrawsAHalfTransparentBlackPanelOverTheGame) {
    SetSetting("cheatmode", "1");
    TLuaConsole console;
    console.Open(640, 480);
    const auto isPanel = [](const T2dVertex& v) {
        return (v.color & 0xffffffu) == 0 && (v.color >> 24) >= 0x7f && (v.color >> 24) <= 0x80;
    };
    std::vector<T2dVertex> closed = AllVertices();
    EXPECT_EQ(std::count_if(closed.begin(), closed.end(), isPanel), 0);

    TEvent f4;
    f4.kind = kEventKeyDown;
    f4.value = kKeyF1 + 3;
    ASSERT_TRUE(console.HandleEvent(f4));
    std::vector<T2dVertex> open = AllVertices();
    ASSERT_GE(std::count_if(open.begin(), open.end(), isPanel), 4);
    float right = 0, bottom = 0;
    for (const T2dVertex& v : open)
        if (isPanel(v)) right = std::max(right, v.x), bottom = std::max(bottom, v.y);
    EXPECT_EQ(right, 640.0f);
    EXPECT_EQ(bottom, 480.0f);
}

} // namespace
} // namespace TS50::test
