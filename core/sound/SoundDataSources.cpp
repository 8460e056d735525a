/*
 * Maps sound names to files and to the builders that decode them, using a registry keyed by
 * extension. Lookups work on a copy of the registry and try extensions in the map's sorted order.
 */
#include "core/sound/SoundDataSources.h"

#include "core/files/FileFunctions.h"
#include "core/sound/TOggDataSourceBuilder.h"
#include "core/sound/TSoundDataSource.h"

#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace TS50 {

namespace {
// Filled at start-up and read by the loader thread afterwards; the lock costs nothing then.
std::mutex gBuildersLock;
std::map<str, TSoundDataSourceBuilder*>& Builders() {
    static std::map<str, TSoundDataSourceBuilder*> builders;
    return builders;
}

std::vector<std::pair<str, TSoundDataSourceBuilder*>> BuildersInOrder() {
    std::lock_guard<std::mutex> lock(gBuildersLock);
    // Copying under the lock means it is not held during file checks or while a builder opens a
    // sound.
    return {Builders().begin(), Builders().end()};
}
} // namespace

str FindSoundFile(const str& name) {
    if (FileExists(name)) return name;
    for (const auto& [extension, builder] : BuildersInOrder()) {
        const str candidate = name + "." + extension;
        if (FileExists(candidate)) return candidate;
    }
    return str();
}

std::shared_ptr<TSoundDataSource> CreateSoundDataSource(const str& name, bool streaming) {
    const auto builders = BuildersInOrder();
    const int dot = name.FindChar('.', str::kBackwards);
    // A known extension settles the choice, even if its builder then returns nothing. An unknown
    // one falls through: "click.v2" can still be found as "click.v2.ogg".
    if (dot >= 0) {
        const str extension = name.Substr(dot + 1);
        for (const auto& [known, builder] : builders)
            if (known == extension) return builder->Create(name, streaming);
    }
    for (const auto& [extension, builder] : builders)
        if (FileExists(name + "." + extension)) return builder->Create(name, streaming);
    return nullptr;
}

void RegisterSoundDataSourceBuilder(const str& extension, TSoundDataSourceBuilder* builder) {
    std::lock_guard<std::mutex> lock(gBuildersLock);
    // The pointer is stored as it is, so the builder must outlive its registration.
    Builders()[extension] = builder;
}

void RegisterOggDataSourceBuilder() {
    RegisterSoundDataSourceBuilder("ogg", &TOggDataSourceBuilder::GetInstance());
}

} // namespace TS50
