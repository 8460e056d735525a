#pragma once

// Entities that log what happens to them, a picture stand-in for the tweens and hit tests, and
// a fixture that leaves no game root or input recorder behind.

#include "game/framework/KEntityInput.h"
#include "game/framework/KGameInput.h"
#include "game/framework/KGameLogic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace TS50::test {

using TLog = std::vector<std::string>;

// Logs "name:what" for every call; the handlers named in `takes` answer true.
class Probe : public KEntityInput {
public:
    Probe(const char* name, TLog* log) : m_log(log) { SetName(name); }

    void DrawSelf(float) override { Note("draw"); }
    void OnUpdate(int32_t) override { Note("update"); }
    void OnPause() override { Note("pause"); }
    void OnResume() override { Note("resume"); }
    bool OnMouseDown(int, int) override { return Note("down"); }
    bool OnMouseUp(int, int) override { return Note("up"); }
    bool OnMouseMove(int, int) override { return Note("move"); }
    bool OnKeyDown(int key) override { return Note("keydown" + std::to_string(key)); }
    bool OnKeyUp(int key) override { return Note("keyup" + std::to_string(key)); }
    bool OnRightMouseDown(int, int) override { return Note("rightdown"); }
    bool OnRightMouseUp(int, int) override { return Note("rightup"); }
    void OnMouseOut() override { Note("out"); }

    std::set<std::string> takes;

private:
    bool Note(const std::string& what) {
        if (m_log) m_log->push_back(std::string(GetName().CStr()) + ":" + what);
        return takes.count(what) != 0;
    }
    TLog* m_log;
};

// What a game sprite offers the tweens and hit tests: an opacity, the scale factors applied to it, and a
// rectangle (left, top, width, height) at its world position that points hit.
class PictureStub : public KEntityUpdate {
public:
    explicit PictureStub(const char* name, float width = 0, float height = 0)
        : m_width(width), m_height(height) {
        SetName(name);
    }
    bool HitTest(int x, int y, int) override {
        const TVec2 at = GetWorldPosition();
        return x >= at.x && x < at.x + m_width && y >= at.y && y < at.y + m_height;
    }
    float GetAlpha() const override { return alpha; }
    void SetAlpha(float value) override {
        alpha = value;
        ++alphaSets;
    }
    void ScaleDrawTransform(float factor) override { factors.push_back(factor); }

    float alpha = 1.0f;
    int alphaSets = 0;
    std::vector<float> factors;

private:
    float m_width;
    float m_height;
};

template <class T, class... Args> std::shared_ptr<T> Make(Args&&... args) {
    return std::make_shared<T>(std::forward<Args>(args)...);
}

class EntityTest : public ::testing::Test {
protected:
    void TearDown() override {
        KGameInput::Release();
        KGameLogic::ClearInstances();
    }
    TLog log;
};

} // namespace TS50::test
