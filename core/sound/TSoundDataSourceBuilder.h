#pragma once

#include "core/base/str.h"

#include <memory>

namespace TS50 {

class TSoundDataSource;

// Makes data sources for the files of one extension (registered with
// RegisterSoundDataSourceBuilder). Builders are static objects.
class TSoundDataSourceBuilder {
public:
    // A source for the file, streamed from it or kept in memory; empty when it cannot be used.
    virtual std::shared_ptr<TSoundDataSource> Create(const str& name, bool streaming) = 0;
    virtual ~TSoundDataSourceBuilder() = default;
};

} // namespace TS50
