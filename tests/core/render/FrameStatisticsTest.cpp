/*
 * Checks the figures gathered over cycles of 60 frames, the log line made from them and the debug
 * overlay. Some tests feed times straight into a TFrameStatistics, which gives exact control of
 * each cycle; the others run whole renderer frames, one of them with the clock replaced by the
 * fixture's. What the overlay draws ends up in the list held by overlaySource.
 */
#include "core/base/TEngineServices.h"
#include "tests/support/RendererTest.h"

#include "core/render/TFrameStatistics.h"
#include "core/render/TOverlayText.h"
#include "core/render/TOverlayTextSource.h"
#include "core/system/TTimeSource.h"

#include <cmath>

using namespace TS50;
using namespace TS50::support;

namespace {

constexpr const char* kLinePrefix = "fps: ";

// Records what the overlay would show.
class RecordingOverlayText : public TOverlayText {
public:
    // Keeps a reference to the source's list, so the source must outlive each text it makes.
    explicit RecordingOverlayText(std::vector<std::string>& shown) : m_shown(shown) {}
    void SetText(const str& markup) override { m_text = markup.CStr(); }
    // Only a draw is recorded, with the markup set last. A text that is set but not drawn leaves
    // no entry.
    void Draw(float, float, float, float, float) override { m_shown.push_back(m_text); }

private:
    std::vector<std::string>& m_shown;
    std::string m_text;
};

// Makes recording overlay texts into one list of what they showed.
class RecordingOverlaySource : public TOverlayTextSource {
public:
    std::unique_ptr<TOverlayText> CreateOverlayText() override {
        return std::make_unique<RecordingOverlayText>(shown);
    }
    std::vector<std::string> shown;
};

class FrameStatisticsTest : public RendererTest {
protected:
    // The clock's reader and the overlay binding are global and would outlast the test. Both are
    // undone while the fixture's members still exist, so nothing keeps a pointer to overlaySource.
    void TearDown() override {
        TTimeSource::SetReader(nullptr);
        TEngineServices::Get().overlayText.Unbind(&overlaySource);
        RendererTest::TearDown();
    }
    // Ends cycles of 60 frames, each cycle lasting cycleMs, the first frame at time 0.
    static void RunCycles(TFrameStatistics& stats, uint32_t cycleMs, int cycles, int virtualVram, bool line) {
        for (int cycle = 0; cycle < cycles; ++cycle)
            for (int frame = 0; frame < 60; ++frame) {
                // Multiplying before dividing keeps the steps even and lands the last frame
                // exactly on the cycle's end: with 400 ms, frame index 29 ends at 30 * 400 / 60 =
                // 200 and index 59 at 400.
                const uint32_t now = cycle * cycleMs + (frame + 1) * cycleMs / 60;
                stats.EndFrame(now, 1024u * (frame + 1), virtualVram, line);
            }
    }
    // Static because SetReader is given a plain function, which has no fixture object to read
    // from.
    static uint32_t gNow;
    static uint32_t Now() { return gNow; }

    RecordingOverlaySource overlaySource;
};

uint32_t FrameStatisticsTest::gNow = 0;

} // namespace

TEST_F(FrameStatisticsTest, TheLineComesAtMostOnceASecond) {
    struct Case {
        uint32_t cycleMs;
        int cycles;
        size_t lines;
    };
    // 400 ms cycles: at 1200 and 2400 ms. 500 ms: at 1500 only (2000 is just 500 later). 1000 ms: the
    // first cycle is exactly 1000 ms after the start, which is not yet more than a second.
    const Case cases[] = {{400, 6, 2}, {500, 4, 1}, {1000, 3, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cycleMs);
        // The log keeps the lines of earlier cases, so each case is measured by what it adds.
        const size_t before = Occurrences(LogText(), kLinePrefix);
        TFrameStatistics stats;
        RunCycles(stats, c.cycleMs, c.cycles, 54525952, true);
        EXPECT_EQ(Occurrences(LogText(), kLinePrefix), before + c.lines);
    }
}

TEST_F(FrameStatisticsTest, FiguresOfACycle) {
    TFrameStatistics stats;
    for (int frame = 0; frame < 59; ++frame)
        EXPECT_FALSE(stats.EndFrame(1000 + 10 * frame, 0, 0, true));
    EXPECT_FLOAT_EQ(stats.GetFps(), 0.0f); // nothing before 60 frames
    // The 60th frame comes late and uploaded a lot.
    EXPECT_TRUE(stats.EndFrame(2200, 60 * 1024, 54525952, true));
    // The cycle runs from the first frame's end at 1000 to 2200, so 60 frames in 1200 ms give 50.
    // The frame before ended at 1000 + 10 * 58 = 1580, which makes the last one 620 ms long. The
    // upload of 60 * 1024 bytes is averaged over all 60 frames.
    EXPECT_FLOAT_EQ(stats.GetFps(), 60000.0f / 1200.0f);
    EXPECT_EQ(stats.GetLastFrameMs(), 2200u - 1580u);
    EXPECT_FLOAT_EQ(stats.GetAverageUpload(), 1024.0f);
    EXPECT_EQ(stats.GetMaxUpload(), 60u * 1024u);
    EXPECT_NE(
        LogText().find("fps: 50.00 | avg thrash:       1.0kB  max thrash: 60kB @ virtual VRAM capacity 52Mb"),
        std::string::npos);
}

TEST_F(FrameStatisticsTest, SixtyFramesInNoTimeGiveInfinity) {
    TFrameStatistics stats;
    for (int frame = 0; frame < 60; ++frame)
        stats.EndFrame(5000, 0, 0, false);
    // The cycle lasts 0 ms, so the rate has to be divided as floating point, where this gives
    // infinity.
    EXPECT_TRUE(std::isinf(stats.GetFps()));
}

TEST_F(FrameStatisticsTest, FpsOptionSilencesTheLineOnly) {
    renderer->SetOption("fps", "0");
    TTimeSource::SetReader(&Now);
    for (int frame = 0; frame < 60; ++frame) {
        // The 60 frames span 59 * 20 = 1180 ms. That is more than a second, so the line would be
        // due here and only the option holds it back.
        gNow = 2000 + 20 * frame;
        ASSERT_TRUE(renderer->BeginDraw());
        renderer->EndDraw();
    }
    EXPECT_EQ(Occurrences(LogText(), kLinePrefix), 0u);
    EXPECT_FLOAT_EQ(renderer->GetState().stats.GetFps(), 60000.0f / (20.0f * 59));
}

TEST_F(FrameStatisticsTest, OverlayIsDrawnWhileToggledOn) {
    std::vector<std::string>& shown = overlaySource.shown;
    TEngineServices::Get().overlayText.Bind(&overlaySource);
    SetSetting("cheatmode", "1");
    auto frame = [&] {
        ASSERT_TRUE(renderer->BeginDraw());
        renderer->EndDraw();
    };
    frame();
    // Returns the new state: true now, false at the second call below.
    EXPECT_TRUE(renderer->ToggleDebugOverlay());
    device->ClearCalls();
    frame();
    frame();
    // Each overlay frame fills the black box under the text: a clear of it.
    size_t boxes = 0;
    for (const TGfxCall& call : device->Calls())
        boxes += call.op == "Clear" && call.args[0] == Gfx::CLEAR_TARGET ? 1 : 0;
    EXPECT_EQ(boxes, 2u);
    EXPECT_FALSE(renderer->ToggleDebugOverlay());
    frame();
    // Four frames ran, but only the two between the toggles may show a text. Asserted, because the
    // lines below index the list.
    ASSERT_EQ(shown.size(), 2u);
    const std::string firstLine = shown[0].substr(0, shown[0].find("<br>"));
    EXPECT_EQ(firstLine, "Tumbleset Version 5.0.11.0 CHEAT");
    EXPECT_NE(shown[0].find("Sprites: 0<br>Mem: 0kB"), std::string::npos);
    EXPECT_FALSE(renderer->IsIn2d());
}
