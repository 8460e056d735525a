/*
 * Turns the option list after a name's first "?" into a sorted set and back into text, so that
 * adding and removing options are set operations between a parse and a join.
 */
#include "core/asset/AssetOptions.h"

namespace TS50 {

str StripAssetOptions(const str& name) {
    const int question = name.FindChar('?');
    return question < 0 ? name : name.Substr(0, question);
}

void ParseAssetOptions(const str& name, TAssetOptionSet& options) {
    const int question = name.FindChar('?');
    if (question < 0) return;
    const int length = name.Length();
    int start = question + 1;
    while (start < length) {
        // A later "?" separates like a comma, so "a?x?y" yields "x" and "y".
        int end = name.FindFirstOf(",?", start);
        if (end < 0) end = length;
        options.insert(name.Substr(start, end - start));
        start = end + 1;
    }
}

str JoinAssetOptions(const TAssetOptionSet& options) {
    str joined;
    bool first = true;
    for (const str& option : options) {
        joined += first ? str("?") : str(",");
        joined += option;
        first = false;
    }
    return joined;
}

str AddAssetOptions(const str& name, const str& options) {
    TAssetOptionSet set;
    ParseAssetOptions(name, set);
    // The parser skips everything up to the first "?", so a bare list needs one in front.
    ParseAssetOptions(str("?") + options, set);
    return StripAssetOptions(name) + JoinAssetOptions(set);
}

str RemoveAssetOptions(const str& name, const str& options) {
    TAssetOptionSet set;
    ParseAssetOptions(name, set);
    TAssetOptionSet removed;
    ParseAssetOptions(str("?") + options, removed);
    // Options match by their whole text: removing "group" leaves "group=2" in place.
    for (const str& option : removed)
        set.erase(option);
    return StripAssetOptions(name) + JoinAssetOptions(set);
}

} // namespace TS50
