/*
 * Sets up the process-wide services of the game for one test and takes them down again. List and
 * DrawSpec only collect text; Load writes it out, indexes the files and has the game read them.
 * LoadLevel then hangs a level screen under the root, and Step moves the frozen clock and updates
 * the tree from there. The clock, the settings and the bound services are shared by the whole
 * process, so only one rig may live at a time.
 */
#include "tests/support/game/TGameRig.h"

#include "core/asset/PngCodec.h"
#include "core/asset/TAssetManager.h"
#include "core/render/TRenderer.h"
#include "core/render/TTexture.h"
#include "core/script/TWindowScript.h"
#include "core/sprite/TAnimatedTextureLink.h"
#include "core/system/Settings.h"
#include "core/system/TPrefsDB.h"
#include "core/system/TTimeSource.h"
#include "core/window/TWindowManager.h"
#include "game/assets/KGameLibrary.h"
#include "game/assets/KResourceBuildingListener.h"
#include "game/floor/KMap.h"
#include "game/framework/KDataDrawSpecification.h"
#include "game/framework/KGameInput.h"
#include "game/framework/KGameLogic.h"
#include "game/fx/TFxSpriteAnimTask.h"
#include "game/level/KLevelParts.h"
#include "game/level/KStage.h"
#include "game/level/KTutorial.h"
#include "game/progress/KGameGlobal.h"
#include "game/progress/Venue.h"
#include "game/sprites/KFxFactory.h"
#include "tests/support/game/TLevelRecorders.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace TS50::support {

namespace {

// Not 0: some clocks treat a zero start as "never started".
constexpr uint32_t kStartTime = 10000;
// At file scope so that the plain function ReadNow can reach it without a rig.
uint32_t gNow = kStartTime;

uint32_t ReadNow() {
    return gNow;
}

constexpr uint32_t kBlue = 0xFF0000FFu;

} // namespace

// The log folder lies below m_assets, so the header must go on declaring m_assets before m_log:
// members are built in the order of declaration.
TGameRig::TGameRig(const std::string& topic) : m_assets(topic), m_log(m_assets / "log") {
    // The OpenGL device, so that pictures are hit by their pixels as in the game.
    if (m_capture.Start("game rig", kScreenWidth, kScreenHeight)) m_renderer = &m_capture.Renderer();
    SetSetting("encryptionkey", "GameRigKey");
    // Wound back before the reader is installed, so a rig starts at the same time however far an
    // earlier one ran.
    gNow = kStartTime;
    TTimeSource::SetReader(&ReadNow);
    m_manager = std::make_unique<TAssetManager>();
    // As start-up wires it: pictures asked for by name (effects' particles) load as textures.
    m_manager->SetAssetCreator("png", [](const str& request) { return TTexture::Get(request); });
    TAnimatedTextureLink::BindDefault();
    m_windows = std::make_unique<TWindowManager>();
    m_script = std::make_unique<TWindowScript>();
    // Handed over as a raw pointer, so the script has to outlive the window manager; the
    // destructor resets them in that order.
    m_windows->SetScript(m_script.get());
    m_prefs = std::make_unique<TPrefsDB>(true);
    KGameGlobal::BindPrefs(m_prefs.get());
    // The parts that other modules give level play record what they are handed.
    KLevelParts& parts = KLevelParts::Get();
    // These factories capture the rig, so they must be reset before it goes. The rig keeps only a
    // weak pointer to what they make: the level owns the part, and Player() turns null once the
    // level has let it go.
    parts.player = [this](std::weak_ptr<KStage> stage) {
        auto player = std::make_shared<TRecordingPlayer>(std::move(stage));
        m_player = player;
        return player;
    };
    parts.customers = [this](std::weak_ptr<KStage> stage) {
        auto customers = std::make_shared<TRecordingCustomers>(std::move(stage));
        m_customers = customers;
        return customers;
    };
    parts.mapObjects = [this](std::weak_ptr<KMap> map, std::weak_ptr<KFloorStage> stage) {
        auto factory = std::make_shared<TRecordingMapObjects>(std::move(map), std::move(stage));
        m_mapObjects = factory;
        return factory;
    };
}

// The order matters: the game's objects go first, then the preferences are unbound before their
// database is freed, and the asset manager and the device follow. The clock reader and the
// settings go last.
TGameRig::~TGameRig() {
    KGameLogic::ClearInstances();
    // Peeks, so that no tutorial is created just to be cleared. The local pointer ends with this
    // statement and does not hold the instance past DestroyInstance.
    if (std::shared_ptr<KTutorial> tutorial = KTutorial::PeekInstance()) tutorial->GetChildren()->clear();
    KTutorial::DestroyInstance();
    KLevelParts::Reset();
    KGameInput::Release();
    KGameGlobal::DestroyInstance();
    KGameGlobal::BindPrefs(nullptr);
    m_prefs.reset();
    TFxSpriteAnimTask::DestroyInstance();
    KFxFactory::ReleaseInstance();
    KGameLibrary::ReleaseInstance();
    KResourceBuildingListener::Destroy();
    m_windows.reset();
    m_script.reset();
    m_manager.reset();
    TAnimatedTextureLink::UnbindDefault();
    m_capture.Stop();
    FinishDriverWork();
    TTimeSource::SetReader(nullptr);
    ClearSettings();
}

void TGameRig::FinishDriverWork() {
    // The window's context stays for the next rig: the driver frees what the device deleted only
    // once its queued work is done, and work still in flight when the process ends shows as leaks
    // of the driver's.
    using Finish = void (*)();
    // glFinish is looked up at run time, and the call is skipped when there is no current context
    // or the lookup finds nothing.
    if (SDL_GL_GetCurrentContext())
        if (auto finish = reinterpret_cast<Finish>(SDL_GL_GetProcAddress("glFinish"))) finish();
}

void TGameRig::WriteFile(const std::string& path, const std::string& text) {
    m_assets.Write(path, text);
}

void TGameRig::WriteImage(const std::string& path, int width, int height,
                          const std::vector<uint32_t>& pixels) {
    // The encoder reads height rows of width * 4 bytes, so a shorter vector would be read past its
    // end. A failed check leaves this method at once, without the picture.
    ASSERT_EQ(pixels.size(), size_t(width) * size_t(height)) << path;
    // Encoded into the user folder, then moved below the asset root.
    ASSERT_TRUE(SavePng("user:rig-picture.png", width, height, width * 4,
                        reinterpret_cast<const unsigned char*>(pixels.data())));
    // Renaming creates no folders, so an empty file is written first to put the folder in place;
    // the rename then replaces it.
    m_assets.Write(path, "");
    std::filesystem::rename(m_assets / "user/rig-picture.png", m_assets.Root() / path);
}

void TGameRig::WriteImage(const std::string& path, int width, int height, uint32_t colour) {
    WriteImage(path, width, height, std::vector<uint32_t>(size_t(width) * size_t(height), colour));
}

// The group is the fourth column and the third stays empty: "a", "image", "g" becomes
// "a,image,,g". A comma inside a name would shift the columns.
void TGameRig::List(const std::string& name, const std::string& kind, const std::string& group) {
    m_list += name + "," + kind + (group.empty() ? "" : ",," + group) + "\n";
}

void TGameRig::WriteWalkPlan(int venue, const std::vector<std::string>& plan) {
    // Starts out all zero, which is a free cell, so short rows and missing rows need no filling.
    std::vector<uint32_t> pixels(size_t(kScreenWidth) * kScreenHeight, 0u);
    for (size_t row = 0; row < plan.size(); ++row)
        for (size_t column = 0; column < plan[row].size(); ++column) {
            const char c = plan[row][column];
            uint32_t colour = 0;
            if (c == '#') {
                colour = kBlue;
            } else if (std::isxdigit(static_cast<unsigned char>(c))) {
                // Times 17 spreads 0 to 15 over 0 to 255: 'a' is 10, giving 170 (0xAA) and the
                // pixel 0xFFAAAAAA. '0' gives opaque black, which still differs from the zero of a
                // free cell.
                const uint32_t grey = static_cast<uint32_t>(std::stoi(std::string(1, c), nullptr, 16)) * 17u;
                colour = 0xFF000000u | grey << 16 | grey << 8 | grey;
            }
            // The whole cell, so that any sampling inside it reads the plan.
            for (int y = int(row) * KMap::kCellHeight;
                 y < (int(row) + 1) * KMap::kCellHeight && y < kScreenHeight; ++y)
                for (int x = int(column) * KMap::kCellWidth;
                     x < (int(column) + 1) * KMap::kCellWidth && x < kScreenWidth; ++x)
                    pixels[size_t(y) * kScreenWidth + size_t(x)] = colour;
        }
    const std::string name = KMap::GetWalkImagePath(venue, "bloks_walk").CStr();
    WriteImage(name + ".png", kScreenWidth, kScreenHeight, pixels);
    List(name, "image");
}

void TGameRig::WriteLevelFile(int level, const std::string& body) {
    m_assets.Write("levels/level" + std::to_string(level) + ".xml", "<level>" + body + "</level>");
    m_assets.Index();
}

// The id goes into a quoted attribute unescaped, so it must not hold a single quote or markup
// characters.
void TGameRig::DrawSpec(const std::string& id, int x, int y) {
    m_specifications += "<specification id='" + id + "'><position_x>" + std::to_string(x) +
                        "</position_x><position_y>" + std::to_string(y) + "</position_y></specification>";
}

// Indexing comes after both writes and before both reads, so the loaders find the new files. A
// second call writes the whole collected list again, not just the additions.
void TGameRig::Load() {
    m_assets.Write("assets.csv", m_list);
    m_assets.Write("drawspecification.xml", "<version>" + m_specifications + "</version>");
    m_assets.Index();
    KGameLibrary::GetInstance()->Load("assets.csv", "");
    KDataDrawSpecification::GetInstance()->LoadFile("drawspecification.xml", true);
}

void TGameRig::Step(int count) {
    const std::shared_ptr<KGameLogic> root = Root();
    for (int i = 0; i < count; ++i) {
        // The clock moves before the update, so code that reads the engine's time during a step
        // sees the end of that step.
        gNow += kStep;
        root->Update(kStep);
        // Asked for anew in each step, as an update may have started the first effect.
        if (TFxSpriteAnimTask* effects = TFxSpriteAnimTask::PeekInstance()) effects->Step();
    }
}

void TGameRig::RunFor(int32_t milliseconds) {
    // Rounds up: 100 ms gives (100 + 15) / 16 = 7 steps, which is 112 ms, and 0 ms gives none.
    Step((milliseconds + kStep - 1) / kStep);
}

FramePng TGameRig::Draw(uint32_t background) {
    const std::shared_ptr<KGameLogic> root = Root();
    root->SavePrevPosition();
    if (!m_renderer) return {};
    return m_capture.Capture(background, [&] { root->Draw(1.0f); });
}

uint32_t TGameRig::Now() {
    return gNow;
}

std::shared_ptr<KStage> TGameRig::LoadLevel(int level) {
    // The stage is made without arguments, so the globals have to name the level and venue before
    // it is created and set up.
    SetGlobalNumber("gCurrentLevel", level);
    SetGlobalNumber("gCurrentVenue", VenueOfLevel(level));
    // Looks on the disk, so a file the test wrote is never replaced by the default one.
    if (m_defaultLevelFiles &&
        !std::filesystem::exists(m_assets.Root() / ("levels/level" + std::to_string(level) + ".xml")))
        WriteLevelFile(level);
    auto stage = std::make_shared<KStage>();
    Root()->AddChild(stage, 0);
    stage->Setup();
    return stage;
}

std::shared_ptr<KGameLogic> TGameRig::Root() const {
    return KGameLogic::GetInstance();
}

void TGameRig::SetGlobalNumber(const char* name, double value) {
    m_script->SetGlobalNumber(name, value);
}

double TGameRig::GetGlobalNumber(const char* name) const {
    return m_script->GetGlobalNumber(name);
}

} // namespace TS50::support
