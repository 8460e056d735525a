// A level's files as the level reader meets them. The input holds up to seven documents, separated
// by lines of four dashes: the level file, the map file, the map the player left in the venue's
// previous level, the level's side files (scores, star prices, upgrade item prices) and its step
// tutorial's file. Whatever they say, the level screen is set up, its reading ends, and every part
// it hands values to stays whole: three score thresholds, customers that name a type or none, a
// score kind's points readable at any slot, sale levels that are levels; and the step tutorial's
// note walks through its steps to its end.
#include "core/files/FilePaths.h"
#include "fuzz/support/FuzzCost.h"
#include "fuzz/support/FuzzEnvironment.h"
#include "fuzz/support/FuzzInputFile.h"
#include "game/assets/KGameLibrary.h"
#include "game/floor/ScoreKind.h"
#include "game/framework/KGameInput.h"
#include "game/fx/TFxSpriteAnimTask.h"
#include "game/level/KGameData.h"
#include "game/level/KLevelCustomers.h"
#include "game/level/KLevelParts.h"
#include "game/level/KLoadGameData.h"
#include "game/level/KStage.h"
#include "game/level/KTutorial.h"
#include "game/level/KTutorialLustrin.h"
#include "game/progress/KEconomyHandler.h"
#include "game/progress/KGameGlobal.h"
#include "game/progress/KItemUpgrade.h"
#include "game/sprites/KFxFactory.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

using namespace TS50;

namespace {

// Checks every group the reader hands over against the types it was given before.
class CheckedCustomers : public KLevelCustomers {
public:
    using KLevelCustomers::KLevelCustomers;
    void ScheduleGroup(const sGroup& group) override {
        for (const sCustomer& customer : group.members) {
            if (customer.type < -1 || customer.type >= static_cast<int>(GetCustomerTypes().size()))
                std::abort();
            for (const sJewelRequest& jewel : customer.jewels)
                if (jewel.jewel != group.spawnCabinet) std::abort();
        }
    }
};

// The files the input's documents become, in order; the stored map is no file.
constexpr size_t kParts = 7;
const char* const kFiles[kParts] = {
    "assets/levels/level2.xml",   "assets/levels/maplevel2.xml",  nullptr,
    "assets/levels/scores.xml",   "assets/levels/starprices.xml", "assets/levels/itemupgradeprices.xml",
    "assets/levels/tutorial2.xml"};

} // namespace

int FuzzOneInput(const uint8_t* data, size_t size) {
    FuzzEnvironment::Prepare();
    KLevelParts::Get().customers = [](std::weak_ptr<KStage> stage) {
        return std::make_shared<CheckedCustomers>(std::move(stage));
    };
    KLevelParts::Get().stepTutorial = [](int level, std::weak_ptr<KStage> stage) {
        return std::make_shared<KTutorialLustrin>(level, std::move(stage));
    };
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> parts;
    for (size_t start = 0;;) {
        const size_t end = parts.size() == kParts - 1 ? std::string_view::npos : text.find("\n----\n", start);
        parts.push_back(
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) break;
        start = end + 6;
    }
    parts.resize(kParts);
    const auto bytes = [](std::string_view part) { return reinterpret_cast<const uint8_t*>(part.data()); };
    {
        std::vector<std::unique_ptr<FuzzInputFile>> files;
        for (size_t i = 0; i < kParts; ++i)
            if (kFiles[i])
                files.push_back(std::make_unique<FuzzInputFile>(kFiles[i], bytes(parts[i]), parts[i].size()));
        const auto stage = std::make_shared<KStage>();
        stage->Setup(2);
        KLoadGameData(stage).ReadStoredMap(str(std::string(parts[2]).c_str()));
        const std::shared_ptr<KGameData> game = stage->GetGameData();
        if (!game || game->GetGoals().size() != 3) std::abort();
        for (int kind = 0; kind < kScoreKinds; ++kind)
            for (int slot : {-1, 0, 3, 1000})
                game->GetScorePoints(eScoreKind(kind), slot);
        if (const std::shared_ptr<KEconomyHandler> economy = game->GetEconomyHandler())
            for (const auto& [number, item] : economy->GetItemUpgrades())
                for (const int level : item->GetSaleLevels())
                    if (level < 1) std::abort();
        if (const std::shared_ptr<KLevelStepTutorial> steps = stage->GetTutorial()) {
            steps->ShowPopup();
            for (int step = 0; step < 64 && steps->IsActive(); ++step) {
                steps->ReportAction(steps->GetCurrentStepId());
                steps->AdvanceStep();
            }
            steps->End(false);
        }
    }
    // Nothing stays for the next input.
    KTutorial::DestroyInstance();
    KGameInput::Release();
    KGameGlobal::DestroyInstance();
    KLevelParts::Reset();
    // The floor's dressing went through the effect cache and the library.
    KFxFactory::ReleaseInstance();
    TFxSpriteAnimTask::DestroyInstance();
    KGameLibrary::ReleaseInstance();
    return 0;
}
