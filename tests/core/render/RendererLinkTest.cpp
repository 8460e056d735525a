// The renderer as the platform drives it: the settings that ask for the device's resource
// statistics reach the back end while the platform runs.
#include "core/base/TEngineServices.h"
#include "core/render/TRendererLink.h"
#include "core/system/Settings.h"
#include "core/system/TNullPlatformData.h"
#include "core/system/TPlatform.h"
#include "platform/record/TRecordingDevice.h"
#include "tests/support/TRendererRig.h"
#include "tests/support/TTestFolder.h"
#include "tests/support/TTraceLogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace TS50 {
namespace {

// A device whose resource manager answers, as the debug runtime's does; every kind's record holds
// 1 to 11.
class TStatsDevice : public TRecordingDevice {
public:
    using TRecordingDevice::TRecordingDevice;
    TGfxResult CreateQuery(uint32_t, std::shared_ptr<TGfxResource>& query) override {
        ++queriesMade;
        query = std::make_shared<TGfxResource>();
        return Gfx::OK;
    }
    TGfxResult IssueQueryEnd(const std::shared_ptr<TGfxResource>&) override { return Gfx::OK; }
    TGfxResult GetQueryData(const std::shared_ptr<TGfxResource>&, void* data, uint32_t size, bool) override {
        auto* words = static_cast<uint32_t*>(data);
        for (uint32_t i = 0; i < size / 4; ++i)
            words[i] = i % 11 + 1;
        return Gfx::OK;
    }
    int queriesMade = 0;
};

TEST(RendererLink, ResourceStatisticsSettingsCollectWriteAndStop) {
    support::TTestFolder folder("renderer-link");
    support::TTraceLogCapture traceLog(folder / "log");
    TRendererLink link;
    TEngineServices::Get().renderer.Bind(&link);
    support::TRendererRig rig;
    auto device = std::make_shared<TStatsDevice>(640, 480);
    ASSERT_NE(rig.Start(device, 640, 480), nullptr);
    TPlatform platform;
    platform.Initialise(std::make_unique<TNullPlatformData>());

    SetSetting("dumpdxspecs", "1"); // nothing collected yet: nothing to write
    EXPECT_EQ(traceLog.Count("This frame:"), 0u);
    SetSetting("collectdxspecs", "1");
    SetSetting("collectdxspecs", "1"); // already collecting: still one query
    EXPECT_EQ(device->queriesMade, 1);
    SetSetting("dumpdxspecs", "1");
    const std::string text = traceLog.Text();
    EXPECT_EQ(traceLog.Count("This frame:"), 1u) << text;
    EXPECT_NE(text.find("Thrashing                                true\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Approx bytes downloaded by DX               2\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Total bytes of managed objects             11\n"), std::string::npos) << text;
    SetSetting("stopdxspecs", "1");
    SetSetting("dumpdxspecs", "1");
    EXPECT_EQ(traceLog.Count("This frame:"), 1u);

    platform.Shutdown();
    TEngineServices::Get().renderer.Unbind(&link);
}

} // namespace
} // namespace TS50
