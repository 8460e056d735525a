#pragma once

#include "core/base/str.h"

#include <map>
#include <set>
#include <vector>

namespace TS50 {

// What an asset-list script gathers: the options attached to path prefixes, the files to load as
// separate assets and the files of the atlas group being gathered. Names are those of the file
// index (lower-case, "/" separators); a stored name carries the options of the prefixes it lies
// under, as in "images/ui/x.png?b,a". Main thread only.
class TAssetListFiles {
public:
    // The options of every file below the prefix (replacing earlier ones for that prefix).
    void SetFlags(const str& prefix, const str& options);
    // The file with the options of every prefix it lies under appended, the deepest prefix
    // first. A prefix equal to the whole name does not apply, nor do empty options.
    str ApplyFlags(const str& file) const;

    // Adds the file with its options to the atlas group while one is open, else to the separate
    // files; a file that is already there, with whatever options, stays as it is.
    void Include(const str& file);
    // Takes the file out of the same set, whatever options it was stored with.
    void Exclude(const str& file);

    // Opens an atlas group; nested groups keep the outermost name that is not empty.
    void StartAtlas(const str& name);
    // Closes one group. When that was the outermost, hands out the atlas's name and files (the
    // images of animations dropped, in name order), starts the next group afresh and answers true.
    bool EndAtlas(str& name, std::vector<str>& files);
    int GetAtlasDepth() const { return m_atlasDepth; }

    bool HasPending() const { return !m_pending.empty(); }
    // The separate files (the images of animations dropped), in name order; the set empties.
    std::vector<str> TakePending();

    // For every animation (".xml") of the set, removes the files whose names begin with the
    // animation's name without ".xml": its images, which the animation loads itself. Other
    // animations stay, whatever their names begin with.
    static void DropXmlCompanions(std::set<str>& files);

private:
    std::set<str>& Target() { return m_atlasDepth > 0 ? m_atlasFiles : m_pending; }

    std::map<str, str> m_flags;
    std::set<str> m_pending;
    std::set<str> m_atlasFiles;
    int m_atlasDepth = 0;
    str m_atlasName;
};

} // namespace TS50
