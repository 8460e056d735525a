#pragma once

#include "core/base/str.h"

namespace TS50 {

// Objects found inside a container file are registered with the asset manager under the
// container's base name, "<", the object's own name and ">" (models/ship<Hull>).
str MakeSubAssetKey(const str& baseName, const str& objectName);

// The object's name in a key: the text between the last "<" and the last ">" after it (to the
// end when no ">" follows); empty when the key has no "<".
str GetSubAssetName(const str& key);

} // namespace TS50
