/*
 * Builds the hardware description from a fake renderer's answers and an optional dxdiag.xml in the
 * test's folder, flattens it to "Name=text" entries and compares these with the expected list. The
 * fixture binds the file system, points the folder roots at the scratch folder and clears the file
 * index before a test builds anything. Device facts come first and report facts follow them. One
 * test drives the same path through settings, from writing the report to reading the finished
 * description, and the last one checks the XML made from raw processor and memory text.
 */
#include "core/base/TEngineServices.h"
#include "core/files/FilePaths.h"
#include "core/system/Settings.h"
#include "core/system/THardwareReport.h"
#include "platform/posix/SystemFactsReport.h"
#include "platform/posix/TPosixFileSystem.h"
#include "platform/posix/TPosixSystemReport.h"
#include "tests/support/TFakeSubsystems.h"
#include "tests/support/TTestFolder.h"
#include "tests/support/TTraceLogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace TS50 {
namespace {

namespace fs = std::filesystem;

// The element names of the description, in order, each with its text: "Name=text".
std::vector<std::string> Facts(const str& xml) {
    std::vector<std::string> facts;
    const std::string text = xml.CStr();
    size_t at = text.find("<specs>");
    // A description without a specs element gives an empty list, which then fails the comparison
    // instead of the parsing.
    if (at == std::string::npos) return facts;
    while ((at = text.find('<', at + 1)) != std::string::npos) {
        if (text.compare(at, 8, "</specs>") == 0) break;
        const size_t close = text.find('>', at);
        const std::string name = text.substr(at + 1, close - at - 1);
        // The text runs up to the matching closing tag and is kept raw, so entities such as &apos;
        // stay escaped in the result.
        const size_t end = text.find("</" + name + ">", close);
        facts.push_back(name + "=" + text.substr(close + 1, end - close - 1));
        // Moves to the '>' of the closing tag, so the next search starts behind it. For "<A>x</A>"
        // the closing tag begins at 4, and 4 + 1 + 2 = 7 is its last character.
        at = end + name.size() + 2;
    }
    return facts;
}

// A user folder of its own per test, a readable trace log, and a device with known answers.
class HardwareReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        TPosixFileSystem::BindDefault();
        SetFolderRoots(str(folder.Path().c_str()), str(folder.Path().c_str()), str(folder.Path().c_str()));
        // Paths resolved against an earlier case's folder must not be found again.
        ClearFileIndex();
        TEngineServices::Get().renderer.Bind(&subsystems.renderer);
        // Fields not set here are expected to read 0 in the description. Returning true says that
        // the device answered; the values differ from each other so that a mix-up of two fields
        // would show.
        subsystems.renderer.deviceCaps = [](THardwareReport::TCaps& caps) {
            caps.maxTextureWidth = 8192;
            caps.maxTextureHeight = 4096;
            caps.pixelShaderVersion = 0xffff0300;
            caps.maxSimultaneousTextures = 8;
            caps.maxPrimitiveCount = 1048575;
            caps.rasterCaps = 0x2a;
            return true;
        };
    }
    void TearDown() override {
        // A test may have bound a report that is a local variable of its body. That object is
        // already gone when TearDown runs, so the pointer must not stay bound.
        TEngineServices::Get().systemReport.Bind(nullptr);
        ClearFileIndex();
    }
    void WriteReport(const std::string& text) {
        // The stream is a temporary and closes at the end of this statement, so the file is
        // complete before a test reads it.
        std::ofstream(folder / "dxdiag.xml", std::ios::binary) << text;
    }

    support::TFakeSubsystems subsystems;
    // Must stay declared before traceLog, whose initializer uses this folder; destruction in
    // reverse order also ends the log capture before the folder goes.
    support::TTestFolder folder{"specs"};
    support::TTraceLogCapture traceLog{folder / "log"};
};

// Sizes and counts are written in decimal, masks and caps in hex without a prefix: the fixture's
// rasterCaps of 0x2a becomes "2a", while 8192 and 4096 join to "8192x4096".
const std::vector<std::string> kCapsFacts = {"MaxTextureSize=8192x4096",
                                             "PixelShaderMask=ffff0300",
                                             "VertexShaderMask=0",
                                             "MaxSimultaneousTextures=8",
                                             "MaxPrimitiveCount=1048575",
                                             "StretchRectFilterCaps=0",
                                             "TextureAddressCaps=0",
                                             "PrimitiveMiscCaps=0",
                                             "RasterCaps=2a",
                                             "DevCaps=0",
                                             "FVFCaps=0"};

TEST_F(HardwareReportTest, WithoutAReportOnlyTheDeviceAnswersAppearInOrder) {
    EXPECT_EQ(Facts(THardwareReport::Build()), kCapsFacts);

    // With no callback the fake has no caps to give, and a single NoDX9 entry replaces the whole
    // list of device facts.
    subsystems.renderer.deviceCaps = nullptr;
    EXPECT_EQ(Facts(THardwareReport::Build()),
              std::vector<std::string>{"NoDX9=DirectX 9 lib not found or couldn&apos;t load"});
}

TEST_F(HardwareReportTest, AGivenReportAddsItsFactsInTheFixedOrder) {
    // The elements stand in a different order from the expected facts, for example DriverDate
    // before CardName, to show that the order does not come from the report. The SoundDevices
    // block outside DirectSound is a decoy whose Description must not appear.
    WriteReport("<DxDiag>"
                " <SystemInformation><Processor>Quad 3 GHz</Processor><MachineName>box</MachineName>"
                "  <Memory>8 GB</Memory><Language/></SystemInformation>"
                " <DisplayDevices>"
                "  <DisplayDevice><DriverDate>2024</DriverDate><CardName>Card A</CardName></DisplayDevice>"
                "  <DisplayDevice><CardName>Card B</CardName><DACType>Internal</DACType></DisplayDevice>"
                " </DisplayDevices>"
                " <SoundDevices><SoundDevice><Description>not under DirectSound</Description></SoundDevice>"
                " </SoundDevices>"
                " <DirectSound><SoundDevices><SoundDevice><HardwareID>HW1</HardwareID>"
                "  <Description>Speakers</Description></SoundDevice></SoundDevices></DirectSound>"
                "</DxDiag>");
    std::vector<std::string> expected = kCapsFacts;
    // Processor is listed twice; an empty element reads "none"; only the first display device
    // counts, so no DACType.
    for (const char* fact :
         {"MachineName=box", "Language=none", "Processor=Quad 3 GHz", "Memory=8 GB", "Processor=Quad 3 GHz",
          "CardName=Card A", "DriverDate=2024", "Description=Speakers", "HardwareID=HW1"})
        expected.push_back(fact);
    EXPECT_EQ(Facts(THardwareReport::Build()), expected);
}

TEST_F(HardwareReportTest, ADamagedReportIsLeftOutWithALogLine) {
    // The text breaks off inside Processor. Not even that partly read value may appear: the result
    // must equal the device facts alone.
    WriteReport("<DxDiag><SystemInformation><Processor>Quad");
    EXPECT_EQ(Facts(THardwareReport::Build()), kCapsFacts);
    EXPECT_NE(traceLog.Text().find("dxdiag.xml is not readable XML"), std::string::npos);
}

TEST_F(HardwareReportTest, SettingsAskForTheDescriptionAndTheReport) {
    // Forwards each changed setting to the hardware report, so the SetSetting calls below are what
    // triggers the work.
    SetSettingChangeHandler(
        [](const str& key, const str& value) { THardwareReport::HandleSetting(key, value); });
    TPosixSystemReport report;
    TEngineServices::Get().systemReport.Bind(&report);

    // The value names the folder to write to. The file must exist as soon as the call returns,
    // because getspecs reads it next.
    SetSetting("collectspecs", str(folder.Path().c_str()));
    ASSERT_TRUE(fs::exists(folder / "dxdiag.xml"));
    SetSetting("getspecs", "1");
    SetSettingChangeHandler(nullptr);

    const std::vector<std::string> facts = Facts(GetSetting("specs"));
    // An assertion rather than an expectation, because the checks below index and slice by
    // kCapsFacts.size() and would run past the end of a shorter list.
    ASSERT_GT(facts.size(), kCapsFacts.size());
    EXPECT_EQ(std::vector<std::string>(facts.begin(), facts.begin() + kCapsFacts.size()), kCapsFacts);
    // This machine's own facts came through the written report.
    EXPECT_EQ(facts[kCapsFacts.size()].rfind("MachineName=", 0), 0u);
}

TEST(SystemFactsReport, ReadsTheProcessorAndMemoryLines) {
    // The tab before the colon and the padding behind it must not reach the values, the ampersand
    // must come out escaped, and the MemFree line must not replace MemTotal.
    const std::string xml =
        SystemFactsXml("processor\t: 0\nmodel name\t: Quad & Co 3 GHz\n",
                       "MemTotal:       16314820 kB\nMemFree: 1 kB\n", "box", "Linux 6.1");
    EXPECT_NE(xml.find("<MachineName>box</MachineName>"), std::string::npos);
    EXPECT_NE(xml.find("<OperatingSystem>Linux 6.1</OperatingSystem>"), std::string::npos);
    EXPECT_NE(xml.find("<Processor>Quad &amp; Co 3 GHz</Processor>"), std::string::npos);
    EXPECT_NE(xml.find("<Memory>16314820 kB</Memory>"), std::string::npos);
}

} // namespace
} // namespace TS50
