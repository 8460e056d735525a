#include "core/sound/TOggDataSourceBuilder.h"

#include "core/sound/TMemDataSource.h"
#include "core/sound/TOggDataSource.h"
#include "core/system/Settings.h"

namespace TS50 {

namespace {
constexpr float kDecodeWholeBelowSeconds = 2.0f;
}

std::shared_ptr<TSoundDataSource> TOggDataSourceBuilder::Create(const str& name, bool streaming) {
    auto ogg = std::make_shared<TOggDataSource>();
    if (!ogg->Open(name, streaming)) return nullptr;
    if (streaming) return ogg;
    if (GetSettingBool(Setting::kKeepOggUncompressed)) return std::make_shared<TMemDataSource>(*ogg);
    // A short sound is one whose header claims few frames for its rate: a rate of millions
    // makes a long sound short. What it decodes to is bounded too, or it stays compressed.
    if (ogg->GetLength() < kDecodeWholeBelowSeconds && ogg->GetSize() <= TMemDataSource::kMostAtOnce)
        return std::make_shared<TMemDataSource>(*ogg);
    return ogg;
}

TOggDataSourceBuilder& TOggDataSourceBuilder::GetInstance() {
    static TOggDataSourceBuilder builder;
    return builder;
}

} // namespace TS50
