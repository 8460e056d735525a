#pragma once

#include "core/base/str.h"
#include "tests/support/FramePng.h"
#include "tests/support/TAssetFolder.h"
#include "tests/support/TGlCaptureRig.h"
#include "tests/support/TTraceLogCapture.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace TS50 {
class KGameLogic;
class KStage;
class TAssetManager;
class TPrefsDB;
class TRenderer;
class TWindowManager;
class TWindowScript;
} // namespace TS50

namespace TS50::support {

class TRecordingCustomers;
class TRecordingMapObjects;
class TRecordingPlayer;

// The game without the program, for tests that play it in steps: an asset root of the test's
// own whose pictures, walk plans and text files the test writes and the game library lists, the
// renderer over a recording device (or the device a test gives), a window manager with its script
// for the Lua globals, a preferences database in the test's user folder behind the progress store,
// the engine's time frozen, and the default root of the entity tree.
//
// Step() is one fixed step of the game: the engine's time moves 16 ms, the root updates once
// (each entity's OnUpdate sees its clock before the step is added; a message fires in the first
// step whose clock is past its due time) and the effects advance. LoadLevel() sets a level up from
// the fixture files: the level screen under the root, set up as the game sets it up (its floor,
// its parts, the level files read). The parts other modules provide are recorders (TLevelRecorders.h)
// that keep what the level screen and the level reader handed them.
//
// Everything the rig made, and the game's process-wide objects, go with it.
class TGameRig {
public:
    static constexpr int32_t kStep = 16;
    static constexpr int kScreenWidth = 1024;
    static constexpr int kScreenHeight = 768;

    explicit TGameRig(const std::string& topic);
    ~TGameRig();
    TGameRig(const TGameRig&) = delete;
    TGameRig& operator=(const TGameRig&) = delete;

    // Fixture files below the asset root. Pictures are 0xAARRGGBB words, row by row.
    void WriteFile(const std::string& path, const std::string& text);
    void WriteImage(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels);
    void WriteImage(const std::string& path, int width, int height, uint32_t colour);
    // Adds a row to the game library's list ("assets.csv"): kind image, animation, sound... and an
    // optional group.
    void List(const std::string& name, const std::string& kind, const std::string& group = "");
    // A walk image for the venue ("elements/venues/venue<V>/bloks_walk", 1024 x 768, listed) drawn
    // from a plan of one character per cell, a line per row from row 0: '#' blocked (blue), a hex
    // digit a numbered grey cell (the digit x 17), anything else free. Rows and columns the plan
    // leaves out are free.
    void WriteWalkPlan(int venue, const std::vector<std::string>& plan);
    // A level file "levels/level<L>.xml" holding the body in its root element, indexed at once.
    void WriteLevelFile(int level, const std::string& body = "<playerdata/>");
    // From now on LoadLevel leaves a level without a file when the test wrote none.
    void KeepMissingLevelFiles() { m_defaultLevelFiles = false; }
    // A draw specification with a position (written into "drawspecification.xml" at Load).
    void DrawSpec(const std::string& id, int x, int y);
    // Indexes the files, loads the list into the game library and reads the draw specifications.
    void Load();

    // Fixed steps of 16 ms, or as many as it takes to cover the milliseconds (rounded up).
    void Step(int count = 1);
    void RunFor(int32_t milliseconds);
    // The engine's frozen time, in milliseconds.
    static uint32_t Now();
    // Draws the tree once over a background (0xAARRGGBB) and answers the 1024 x 768 frame (empty,
    // with a test failure, when it could not be drawn). Pictures are hit where they were last drawn.
    FramePng Draw(uint32_t background = 0xFF000000u);

    // "gCurrentLevel" and "gCurrentVenue" for the level and its level screen under the root, set up
    // from the level files below "levels/" ("level<L>.xml" and the rest). A level whose file the
    // test did not write gets one without globals, customers or objects.
    std::shared_ptr<KStage> LoadLevel(int level);
    // The recording parts of the level loaded last.
    std::shared_ptr<TRecordingPlayer> Player() const { return m_player.lock(); }
    std::shared_ptr<TRecordingCustomers> Customers() const { return m_customers.lock(); }
    std::shared_ptr<TRecordingMapObjects> MapObjects() const { return m_mapObjects.lock(); }

    std::shared_ptr<KGameLogic> Root() const;
    TRenderer* Renderer() const { return m_renderer; }
    TWindowScript* Script() const { return m_script.get(); }
    TPrefsDB& Prefs() const { return *m_prefs; }
    TAssetFolder& Assets() { return m_assets; }
    // The trace log so far.
    std::string Log() const { return m_log.Text(); }
    size_t LogCount(const std::string& text) const { return m_log.Count(text); }

    void SetGlobalNumber(const char* name, double value);
    double GetGlobalNumber(const char* name) const;

private:
    void FinishDriverWork();

    TAssetFolder m_assets;
    TTraceLogCapture m_log;
    TGlCaptureRig m_capture;
    TRenderer* m_renderer = nullptr;
    std::unique_ptr<TAssetManager> m_manager;
    std::unique_ptr<TWindowManager> m_windows;
    std::unique_ptr<TWindowScript> m_script;
    std::unique_ptr<TPrefsDB> m_prefs;
    std::string m_list;
    std::string m_specifications;
    bool m_defaultLevelFiles = true;
    std::weak_ptr<TRecordingPlayer> m_player;
    std::weak_ptr<TRecordingCustomers> m_customers;
    std::weak_ptr<TRecordingMapObjects> m_mapObjects;
};

} // namespace TS50::support
