#include "ScriptTestSupport.h"

#include "core/system/Settings.h"

namespace TS50::test {
namespace {

// "nojit" is read once per process, so this case has a program of its own.
TEST(TScriptNoJitTest, JitLibraryIsLeftOutAndCoroutinesStillWait) {
    SetSetting(str("nojit"), str("1"));
    ASSERT_TRUE(TScript::IsJitDisabled());
    TScript script;
    ASSERT_EQ(script.DoLuaString("kind = type(jit)\n"
                                 "return function() coroutine.yield(); resumed = 1 end"),
              0);
    EXPECT_STREQ(script.GetGlobalString("kind").CStr(), "nil");
    script.Run();
    EXPECT_EQ(script.GetGlobalNumber("resumed"), 1);
}

} // namespace
} // namespace TS50::test
