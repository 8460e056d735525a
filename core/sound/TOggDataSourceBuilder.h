#pragma once

#include "core/sound/TSoundDataSourceBuilder.h"

namespace TS50 {

// Ogg Vorbis sources. A sound kept in memory that is shorter than two seconds (or any, with the
// setting "keepogguncompressed") is decoded once to PCM; a longer one keeps its compressed file
// in memory and decodes as it plays.
class TOggDataSourceBuilder : public TSoundDataSourceBuilder {
public:
    std::shared_ptr<TSoundDataSource> Create(const str& name, bool streaming) override;

    // The one builder RegisterOggDataSourceBuilder registers.
    static TOggDataSourceBuilder& GetInstance();
};

} // namespace TS50
