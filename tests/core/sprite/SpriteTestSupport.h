#pragma once

#include "tests/core/render/TextureTestSupport.h"

#include "core/files/FilePaths.h"
#include "core/sprite/TAnimatedTexture.h"
#include "core/sprite/TKeyFramedAnimation.h"
#include "core/sprite/TTimelineScript.h"
#include "core/system/TClock.h"
#include "core/system/TTimeSource.h"

#include <lua.hpp>

#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

namespace TS50::testing {

// The platform time, moved by hand.
inline uint32_t gNow = 1000;
inline uint32_t ReadNow() {
    return gNow;
}

// A real LuaJIT state with the timelines' library, standing in for the window script; _ALERT
// messages and Lua errors are collected.
class TestTimelineLua : public TTimelineScript {
public:
    TestTimelineLua() {
        L = luaL_newstate();
        luaL_openlibs(L);
        lua_pushlightuserdata(L, this);
        lua_pushcclosure(
            L,
            [](lua_State* state) {
                auto* self = static_cast<TestTimelineLua*>(lua_touserdata(state, lua_upvalueindex(1)));
                self->messages.push_back(lua_tostring(state, 1) ? lua_tostring(state, 1) : "");
                return 0;
            },
            1);
        lua_setglobal(L, "_ALERT");
        EXPECT_TRUE(DoLuaString(GetLibrary()));
        Install(this);
    }
    ~TestTimelineLua() override {
        Uninstall(this);
        lua_close(L);
    }
    lua_State* GetLuaState() override { return L; }
    bool RunKeyFrame(const str& text) override { return DoLuaString(text); }
    bool DoLuaString(const str& text) {
        if (luaL_dostring(L, text.CStr()) == 0) return true;
        messages.push_back(lua_tostring(L, -1));
        lua_pop(L, 1);
        return false;
    }
    // A Lua expression's value as text ("nil" for nil).
    std::string Eval(const std::string& expression) {
        luaL_dostring(L, ("return tostring(" + expression + ")").c_str());
        std::string value = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        return value;
    }

    lua_State* L = nullptr;
    std::vector<std::string> messages;
};

// Animation files in the user folder, a clock on the hand-moved time, and a Lua state for
// timelines.
class SpriteTest : public TextureTest {
protected:
    void SetUp() override {
        TextureTest::SetUp();
        ClearFileIndex(); // paths resolved for an earlier test's folder
        gNow = 1000;
        TTimeSource::SetReader(&ReadNow);
        clock = TClock::Create();
        clock->Resume(); // reads 0 now
        std::filesystem::create_directories(folder.Path() / "user" / "anims");
        lua = std::make_unique<TestTimelineLua>();
    }
    void TearDown() override {
        lua.reset();
        clock.reset();
        TTimeSource::SetReader(nullptr);
        TextureTest::TearDown();
    }

    // Moves the time to the clock reading t (milliseconds).
    void At(int t) { gNow = 1000 + static_cast<uint32_t>(t); }

    // "user:anims/<name>.xml" over a 160 x 32 sheet of ten 16 x 32 frames, with the given timelines.
    std::shared_ptr<TAnimatedTexture> Animation(const std::string& name, const std::string& timelines) {
        WritePng("anims/sheet.png", 160, 32, Picture(160, 32));
        std::string xml = "<sequence><img name='sheet.png'/><framelist>";
        for (int i = 0; i < 10; ++i)
            xml += "<frame x='" + std::to_string(16 * i) + "' y='0' w='16' h='32' regx='8' regy='16'/>";
        xml += "</framelist>" + timelines + "</sequence>";
        std::ofstream(folder.Path() / "user" / "anims" / (name + ".xml"), std::ios::binary) << xml;
        return TAnimatedTexture::Get(str(("user:anims/" + name + ".xml").c_str()), true);
    }

    std::shared_ptr<TClock> clock;
    std::unique_ptr<TestTimelineLua> lua;
};

// A key frame of a timeline built in code.
inline T2dKeyFrame Key(int kind, int time, int frame = 0, const char* text = "", const char* name = "") {
    T2dKeyFrame key;
    key.kind = kind;
    key.time = time;
    key.frame = frame;
    key.text = text;
    key.name = name;
    return key;
}

inline std::shared_ptr<TKeyFramedAnimation> Timeline(int frameTime, std::initializer_list<T2dKeyFrame> keys,
                                                     const char* name = "main") {
    auto timeline = std::make_shared<TKeyFramedAnimation>(name, frameTime);
    for (const T2dKeyFrame& key : keys)
        timeline->AddKeyFrame(key);
    timeline->Finalize();
    return timeline;
}

} // namespace TS50::testing
