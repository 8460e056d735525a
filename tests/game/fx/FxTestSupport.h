#pragma once

// A renderer over the recording device, an asset root for effect scripts, and a platform time the
// test moves by hand. The effect task, the effect cache and the game roots made during a test go
// afterwards.

#include "core/system/TTimeSource.h"
#include "game/framework/KGameLogic.h"
#include "game/fx/TFxSprite.h"
#include "game/fx/TFxSpriteAnimTask.h"
#include "game/sprites/KFxFactory.h"
#include "tests/support/RendererTest.h"
#include "tests/support/TAssetFolder.h"

#include <lua.hpp>

namespace TS50::test {

inline uint32_t gFxNow = 1000;
inline uint32_t FxNow() {
    return gFxNow;
}

class FxTest : public support::RendererTest {
protected:
    void SetUp() override {
        RendererTest::SetUp();
        gFxNow = 1000;
        TTimeSource::SetReader(&FxNow);
        // Counts its updates in gUpdates.
        assets.Write("fx/count.lua",
                     "SetNumParticles(4) gUpdates = 0 function Update(s) gUpdates = gUpdates + 1 end");
        assets.Index();
    }
    void TearDown() override {
        TFxSpriteAnimTask::DestroyInstance();
        KFxFactory::ReleaseInstance();
        KGameLogic::ClearInstances();
        TTimeSource::SetReader(nullptr);
        RendererTest::TearDown();
    }

    // Draws the sprite once inside a frame, under the identity.
    void DrawOnce(TSprite& sprite) {
        ASSERT_TRUE(renderer->BeginDraw());
        ASSERT_TRUE(renderer->Begin2d());
        sprite.Draw(TDrawState(TVec2(0, 0), 1.0f, 1.0f, 0));
        renderer->End2d();
        renderer->EndDraw();
    }
    // Moves the time on and runs the effect task as its task list would.
    bool Advance(uint32_t milliseconds) {
        gFxNow += milliseconds;
        TFxSpriteAnimTask* task = TFxSpriteAnimTask::PeekInstance();
        return task && task->Step();
    }
    static double Global(TFxSprite& sprite, const char* name) {
        lua_State* L = sprite.GetSystem().GetLuaState();
        lua_getglobal(L, name);
        const double value = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return value;
    }

    support::TAssetFolder assets{"fx"};
};

} // namespace TS50::test
