#pragma once

#include "core/base/str.h"
#include "game/assets/KGameAsset.h"
#include "game/assets/KResourceBuilding.h"
#include "game/framework/KDataParser.h"

#include <map>
#include <memory>
#include <vector>

namespace TS50 {

class KGameAsset;
class TAnimatedTexture;
class TSound;
class TTexture;

// The game's catalogue of named media, filled from list files in CSV form ("assets.csv"), and the
// one place the game asks for a picture, an animation, a sheet or a sound by name. Each
// row names an asset path (column 0) and its kind (column 1: "image", "animation", "sound",
// "music", "map" or "folder"), may mark it for the colour list (column 2: "color") and may put
// it into a group (column 3). A folder row stands for every usable file below the folder. The
// first asset of a name stays; later rows of that name are dropped, also across groups. Groups
// load row by row and are dropped again by name. Main thread only.
class KGameLibrary : public KResourceBuilding {
public:
    using AssetMap = std::map<str, std::shared_ptr<KGameAsset>>;

    KGameLibrary();
    virtual ~KGameLibrary();
    KGameLibrary(const KGameLibrary&) = delete;
    KGameLibrary& operator=(const KGameLibrary&) = delete;

    // The singleton, made empty on the first call.
    static std::shared_ptr<KGameLibrary> GetInstance();
    // Drops the singleton's own reference (game shutdown).
    static void ReleaseInstance();

    // Adds every row of the list that belongs to the group, in file order.
    void Load(const str& listFile, const str& group);
    // Adds the group's rows as records that read their media only when first asked for or when
    // a walk of LoadNext passes their row: the start makes the general rows' records so, and the
    // first frame does not wait for pictures and sounds it does not show.
    void Register(const str& listFile, const str& group);
    // Reads the list for LoadNext, which is given the group. The animations of the general rows
    // that are not read yet are decoded on the loader's helpers meanwhile.
    void BeginLoad(const str& listFile, const str& group);
    // Loads the row under the cursor when it belongs to the group, or reads its record's media
    // when the row, of the group or a general one, made a record that has not read it yet, and
    // moves on: true while a row was consumed, false at the end.
    bool LoadNext(const str& listFile, const str& group);
    // Removes every asset of the group (and its names from the colour list).
    void UnloadGroup(const str& group);

    // The stored record of that name, which holds its engine object; empty when the library has no
    // asset of that name. A record whose picture or animation was missing looks for it again.
    std::shared_ptr<KGameAsset> GetAsset(const str& name);
    // The engine object of the asset of that name when it is of the kind asked for; empty
    // otherwise.
    std::shared_ptr<TTexture> GetImage(const str& name);
    std::shared_ptr<TAnimatedTexture> GetAnimation(const str& name);
    std::shared_ptr<TSound> GetSound(const str& name);

    // One row's action.
    void AddAsset(const str& path, const str& kind, const str& group, KMediaRead read = KMediaRead::kAtOnce);
    void AddImage(const str& path, const str& group, KMediaRead read = KMediaRead::kAtOnce);
    void AddAnimation(const str& path, const str& group, KMediaRead read = KMediaRead::kAtOnce);
    void AddSound(const str& path, const str& group, KMediaRead read = KMediaRead::kAtOnce);
    void AddMusic(const str& path, const str& group, KMediaRead read = KMediaRead::kAtOnce);
    void AddMap(const str& path, const str& group);
    // The kind a file in a folder row stands for: "image", "animation", "map", "sound" or "".
    static str KindOfFile(const str& fileName);

    // Looks the engine objects of the colour list's assets up again (KGameAsset::Refresh).
    void RebuildResources() override;

    const std::shared_ptr<AssetMap>& GetAssets() const { return m_assets; }
    const str& GetListName() const { return m_listName; }
    const std::vector<str>& GetColourList() const { return m_colourList; }

private:
    static bool BelongsToGroup(const KDataParser::Row& row, const str& group);
    // An "animation" row of the group.
    static bool IsAnimationOf(const KDataParser::Row& row, const str& group);
    void ApplyRow(const KDataParser::Row& row, const str& group, KMediaRead read = KMediaRead::kAtOnce);
    // The record the row made that has not read its media yet (registered, or its file missing),
    // else empty.
    std::shared_ptr<KGameAsset> UnreadRecord(const KDataParser::Row& row) const;
    void AddFolder(const str& folder, const str& group, KMediaRead read);
    void Insert(const std::shared_ptr<KGameAsset>& asset, const str& group);

    std::shared_ptr<AssetMap> m_assets;
    str m_listName;
    std::vector<str> m_colourList;
    std::shared_ptr<KDataParser> m_reader;
    std::shared_ptr<KDataParser::Rows> m_rows;
    size_t m_cursor = 0;
    // Decoding on the loader's helpers, held until the walk of LoadNext ends.
    std::vector<std::shared_ptr<TAnimatedTexture>> m_preparedAhead;
};

} // namespace TS50
