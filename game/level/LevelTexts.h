#pragma once

#include "core/base/str.h"

namespace TS50 {

// The string table's text for the key, or the key itself when the table has none (or there is no
// table), as the level's texts show it.
str LevelText(const str& key);

} // namespace TS50
