// A plug-in module for the tests, built as a shared library in three forms: whole, without
// "DestroyHandler" (TS_NO_DESTROY) and with a "CreateHandler" that makes nothing (TS_NO_HANDLER).
// It keeps a log of every call it gets, which a read of the state "calls" answers, and consumes
// the keys "swallow" and "mute". The environment variables TS_TEST_MODULE_CREATED and
// TS_TEST_MODULE_DESTROYED tell the test that "CreateHandler" and "DestroyHandler" ran.
#include "core/online/TModuleHandler.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

class TestHandler : public TS50::TModuleHandler {
public:
    bool OnStateSet(const char* key, const char* value) override {
        m_log += std::string("set ") + key + "=" + value + ";";
        if (std::strcmp(key, "answer") == 0) m_answer = std::strcmp(value, "1") == 0;
        return std::strcmp(key, "swallow") == 0 || std::strcmp(key, "mute") == 0;
    }
    const char* FilterState(const char* key, const char* value) override {
        if (std::strcmp(key, "calls") == 0) return m_log.c_str();
        m_log += std::string("filter ") + key + "=" + value + ";";
        m_filtered = std::string(value) + "+module";
        return m_filtered.c_str();
    }
    bool QueryRestartMode() override { return Note("restart"); }
    bool QueryJumpToMenu() override { return Note("menu"); }
    bool QueryMuteGame() override { return Note("mute"); }
    bool QueryPauseGame() override { return Note("pause"); }
    void OnShutdown() override { m_log += "shutdown;"; }

private:
    bool Note(const char* what) {
        m_log += std::string(what) + ";";
        return m_answer;
    }
    std::string m_log;
    std::string m_filtered;
    bool m_answer = false;
};

} // namespace

extern "C" __attribute__((visibility("default"))) TS50::TModuleHandler* CreateHandler() {
    setenv("TS_TEST_MODULE_CREATED", "1", 1);
#ifdef TS_NO_HANDLER
    return nullptr;
#else
    return new TestHandler();
#endif
}

#ifndef TS_NO_DESTROY
extern "C" __attribute__((visibility("default"))) void DestroyHandler(TS50::TModuleHandler* handler) {
    setenv("TS_TEST_MODULE_DESTROYED", "1", 1);
    delete handler;
}
#endif
