#pragma once

// The asset fixture with the standard button's pictures (40 x 20) and sounds in the library; the
// sounds play at sample rates of their own, by which tests tell them apart.

#include "tests/game/assets/GameAssetTestSupport.h"

#include "game/framework/KGameInput.h"
#include "game/framework/KGameLogic.h"

namespace TS50::test {

class UiTest : public GameAssetTest {
protected:
    static constexpr int kRollover = 11025;
    static constexpr int kClick = 16000;
    static constexpr int kRelease = 22050;

    void SetUp() override {
        GameAssetTest::SetUp();
        std::string list;
        for (const char* name : {"buttons/buttonup", "buttons/buttonrollover", "buttons/buttondown",
                                 "buttons/released", "buttons/disabled"}) {
            WritePicture(std::string(name) + ".png", 40, 20);
            list += std::string(name) + ",image\n";
        }
        WriteSound("audio/sfx/buttonrollover.ogg", kRollover);
        WriteSound("audio/sfx/buttonclick.ogg", kClick);
        WriteSound("audio/sfx/buttonrelease.ogg", kRelease);
        list +=
            "audio/sfx/buttonrollover,sound\naudio/sfx/buttonclick,sound\naudio/sfx/buttonrelease,sound\n";
        assets.Write("assets.csv", list + extraAssets);
        assets.Index();
        KGameLibrary::GetInstance()->Load("assets.csv", "");
    }
    void TearDown() override {
        KGameInput::Release();
        KGameLogic::ClearInstances();
        GameAssetTest::TearDown();
    }

    // Further rows of the list, set before SetUp runs.
    std::string extraAssets;
};

} // namespace TS50::test
