// A particle effect file: its Lua runs, its statements compile, its particles are made, updated at
// 12 ms steps and drawn (over the null device). Scripts are stopped after a fixed number of Lua
// instructions, so that an endless loop ends the run instead of the fuzzer.
#include "core/base/TRect.h"
#include "core/particle/TLuaParticleSystem.h"
#include "core/particle/TParticleRenderer.h"
#include "core/render/TDxTextureData.h"
#include "core/render/TRenderer.h"
#include "core/render/TRendererImpl.h"
#include "core/render/TTexture.h"
#include "core/system/Settings.h"
#include "fuzz/support/FuzzCost.h"
#include "fuzz/support/FuzzEnvironment.h"
#include "fuzz/support/FuzzInputFile.h"
#include "platform/record/TNullDevice.h"

#include <cstdint>
#include <memory>

using namespace TS50;

namespace {

constexpr int kInstructionBudget = 200000;

void StopLongRuns(lua_State* L, lua_Debug*) {
    luaL_error(L, "instruction budget spent");
}

TRenderer* PrepareRenderer() {
    static TRenderer* renderer = [] {
        static auto device = std::make_shared<TNullDevice>(256, 256);
        TDxTextureData::ChooseFormats(*device);
        TRenderer* r = TRenderer::GetInstance();
        r->GetImpl().SetDevice(device);
        r->GetImpl().SetScreenSize(256, 256);
        r->SetOption("width", "256");
        r->SetOption("height", "256");
        r->SetOption("initcache", "1");
        r->SetViewport(TRect(0, 0, 256, 256));
        r->PushClipRect(TRect(0, 0, 256, 256));
        return r;
    }();
    return renderer;
}

} // namespace

int FuzzOneInput(const uint8_t* data, size_t size) {
    FuzzEnvironment::Prepare();
    // The instruction hook counts only in the interpreter.
    SetSetting("nojit", "1");
    TRenderer* renderer = PrepareRenderer();
    FuzzInputFile input("fx/fuzz.lua", data, size);
    {
        TLuaParticleSystem system;
        lua_sethook(system.GetLuaState(), &StopLongRuns, LUA_MASKCOUNT, kInstructionBudget);
        system.GetRenderer().SetTexture(TTexture::CreateEmpty(8, 8, true, TTextureKind::kPlain));
        if (system.Init(input.Name())) {
            for (int step = 0; step < 8; ++step) {
                system.Update(12);
                if (renderer->BeginDraw()) {
                    if (renderer->Begin2d()) {
                        system.Render(TVec3(128, 128, 0));
                        renderer->End2d();
                    }
                    renderer->EndDraw();
                }
            }
        }
    }
    ClearSettings();
    return 0;
}
