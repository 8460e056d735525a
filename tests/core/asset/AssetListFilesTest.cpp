/*
 * Checks how TAssetListFiles turns the entries of an asset list into final file names: options set
 * on path prefixes, includes and excludes, nested atlas groups, and images dropped beside their
 * animation. Options are attached when a file is included, so SetFlags has to come before the
 * Include it should affect. TakePending hands over the files gathered outside atlas groups and
 * leaves nothing pending, while EndAtlas hands over those of a group.
 */
#include "core/asset/TAssetListFiles.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace TS50 {
namespace {

std::vector<std::string> Names(const std::vector<str>& files) {
    std::vector<std::string> names;
    for (const str& file : files)
        names.emplace_back(file.CStr());
    return names;
}

TEST(AssetListFilesTest, FlagsOfEveryEnclosingPrefixApplyDeepestFirst) {
    struct Case {
        std::vector<std::pair<const char*, const char*>> flags;
        const char* file;
        const char* expected;
    };
    // For images/ui/x.png both prefixes match and the longer one comes first, giving b,a. A prefix
    // equal to the whole file name adds nothing, and options without text add no question mark.
    const Case cases[] = {
        {{{"images/", "a"}, {"images/ui/", "b"}}, "images/ui/x.png", "images/ui/x.png?b,a"},
        {{{"images/", "a"}, {"images/ui/", "b"}}, "images/x.png", "images/x.png?a"},
        // A sibling folder's options sort between the parent and the file, and hide nothing.
        {{{"images/", "a"}, {"images/ui/", "b"}}, "images/zz.png", "images/zz.png?a"},
        {{{"images/", "a"}, {"images/a/", "b"}, {"images/b/", "c"}}, "images/b/x.png", "images/b/x.png?c,a"},
        {{{"images/", "group=1,slow"}}, "images/x.png", "images/x.png?group=1,slow"},
        {{{"images/x.png", "c"}}, "images/x.png", "images/x.png"},
        {{{"images/", ""}}, "images/x.png", "images/x.png"},
        {{{"sounds/", "s"}, {"a", "t"}}, "images/x.png", "images/x.png"},
        {{}, "images/x.png", "images/x.png"},
    };
    for (const Case& c : cases) {
        TAssetListFiles files;
        for (const auto& [prefix, options] : c.flags)
            files.SetFlags(str(prefix), str(options));
        EXPECT_STREQ(files.ApplyFlags(str(c.file)).CStr(), c.expected) << c.file;
    }
}

TEST(AssetListFilesTest, IncludeAndExcludeFindAFileWhateverItsOptions) {
    TAssetListFiles files;
    files.SetFlags(str("images/"), str("slow"));
    files.Include(str("images/a.png"));
    // Begins with the full name of images/a.png, so the Exclude below has to compare whole names
    // and not just their beginnings.
    files.Include(str("images/a.png.bak"));
    files.Include(str("images/b.png"));
    // Options changed on the way neither load a file twice nor hide it from "-".
    files.SetFlags(str("images/"), str("fast"));
    // The list already holds images/b.png?slow. The match ignores options, so this adds no second
    // entry and the first options stay.
    files.Include(str("images/b.png"));
    files.Exclude(str("images/a.png"));
    EXPECT_EQ(Names(files.TakePending()),
              (std::vector<std::string>{"images/a.png.bak?slow", "images/b.png?slow"}));
    EXPECT_FALSE(files.HasPending());
}

TEST(AssetListFilesTest, AtlasGroupsGatherApartAndTheOutermostNamesTheAtlas) {
    TAssetListFiles files;
    files.Include(str("sound/a.ogg"));
    // The outermost group has no name, so the atlas takes the first one given further in, which is
    // outer; inner comes too late.
    files.StartAtlas(str(""));
    files.StartAtlas(str("outer"));
    files.Include(str("icons/a.png"));
    files.StartAtlas(str("inner"));
    files.Include(str("icons/b.png"));
    files.Exclude(str("sound/a.ogg")); // not in the group: stays where it is

    str name;
    std::vector<str> atlas;
    // Only the close that matches the first StartAtlas returns true, so with three groups open the
    // first two closes hand over nothing.
    EXPECT_FALSE(files.EndAtlas(name, atlas));
    EXPECT_FALSE(files.EndAtlas(name, atlas));
    ASSERT_TRUE(files.EndAtlas(name, atlas));
    EXPECT_STREQ(name.CStr(), "outer");
    EXPECT_EQ(Names(atlas), (std::vector<std::string>{"icons/a.png", "icons/b.png"}));
    EXPECT_EQ(Names(files.TakePending()), (std::vector<std::string>{"sound/a.ogg"}));

    // The next group starts without a name, and an unmatched close leaves no debt behind.
    EXPECT_TRUE(files.EndAtlas(name, atlas));
    files.StartAtlas(str(""));
    files.Include(str("icons/c.png"));
    ASSERT_TRUE(files.EndAtlas(name, atlas));
    EXPECT_TRUE(name.IsEmpty());
    // The vector is reused from the first group, whose two icons must not show up again here.
    EXPECT_EQ(Names(atlas), (std::vector<std::string>{"icons/c.png"}));
}

TEST(AssetListFilesTest, AnimationsDropTheirOwnImagesOnly) {
    struct Case {
        std::set<str> files;
        std::set<str> expected;
    };
    // In the first case fx/burst.xml removes fx/burst.png and fx/burst_2.png. An .anm file removes
    // no image of the same name, and a.xml also takes a.xml.png with it.
    const Case cases[] = {
        {{"fx/burst.xml", "fx/burst.png", "fx/burst_2.png", "fx/other.png"},
         {"fx/burst.xml", "fx/other.png"}},
        // Other animations whose names begin with the same text stay, and drop their own images.
        {{"fx/burst.xml", "fx/burst.png", "fx/burstbig.xml", "fx/burstbig.png", "fx/burst_small.anm"},
         {"fx/burst.xml", "fx/burstbig.xml", "fx/burst_small.anm"}},
        {{"fx/burst.xml?slow", "fx/burst.png?slow", "fx/bursts.xml?slow"},
         {"fx/burst.xml?slow", "fx/bursts.xml?slow"}},
        {{"fx/burst.png", "fx/burst.anm"}, {"fx/burst.png", "fx/burst.anm"}},
        {{"a.xml", "a.xml.png", "b.png"}, {"a.xml", "b.png"}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        std::set<str> files = c.files;
        TAssetListFiles::DropXmlCompanions(files);
        // The first file name labels a failure; an empty set has no first element to dereference.
        EXPECT_EQ(files, c.expected) << (c.files.empty() ? "" : c.files.begin()->CStr());
    }
}

} // namespace
} // namespace TS50
