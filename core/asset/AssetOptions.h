#pragma once

#include "core/base/str.h"

#include <set>

namespace TS50 {

// Asset names may carry options: the text after the first "?" is a list separated by "," (an
// opaque word such as "noqueue", or a pair such as "group=2"). These functions build, merge and
// strip such names; merged options come back sorted (in the engine string's order) and without
// duplicates.

// Options without duplicates, in the engine string's order.
using TAssetOptionSet = std::set<str>;

// The name up to its first "?" (the whole name when it has none).
str StripAssetOptions(const str& name);
// Adds the options of the name to the set: each item ends at the next "," or "?", so that
// "a.png?x,,y" adds "x", an empty option and "y"; a trailing separator adds nothing.
void ParseAssetOptions(const str& name, TAssetOptionSet& options);
// Empty for an empty set, else "?" and the options separated by ",".
str JoinAssetOptions(const TAssetOptionSet& options);
// The name with the comma-separated options merged into its own.
str AddAssetOptions(const str& name, const str& options);
// The name with the comma-separated options taken out of its own; "?" goes with the last one.
str RemoveAssetOptions(const str& name, const str& options);

} // namespace TS50
