#pragma once

#include "core/base/str.h"

#include <memory>

namespace TS50 {

class TSoundDataSource;
class TSoundDataSourceBuilder;

// Sound files and the builders of their data sources, by file extension (without the dot).

// The file to use for a sound name without options: the name itself when such a file exists,
// else the name with the first registered extension (in extension order) that gives a file;
// empty when none does.
str FindSoundFile(const str& name);

// A data source for a file, from the builder of its extension (or of the first registered
// extension that, added to the name, gives a file); empty when there is none or it fails.
std::shared_ptr<TSoundDataSource> CreateSoundDataSource(const str& name, bool streaming);

// The builder of an extension, replacing an earlier one. Builders are not owned.
void RegisterSoundDataSourceBuilder(const str& extension, TSoundDataSourceBuilder* builder);

// Registers the Ogg Vorbis builder under "ogg" (platform start-up).
void RegisterOggDataSourceBuilder();

} // namespace TS50
