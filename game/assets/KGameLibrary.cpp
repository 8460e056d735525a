/*
 * Builds a map from names to media records out of list rows and hands out the engine objects
 * behind them. Rows come in all at once (Load), as records whose media wait (Register), or one by
 * one through BeginLoad and repeated LoadNext calls, which share the reader, the rows and the
 * cursor. New records pass through AddAsset, which picks the record type by kind, and Insert,
 * which settles duplicate names. The typed getters go through GetAsset, so a record still without
 * its media tries again on request. Without a BeginLoad before it, LoadNext reports the end at
 * once.
 */
#include "game/assets/KGameLibrary.h"

#include "core/files/FileFunctions.h"
#include "core/files/FilePaths.h"
#include "core/render/TTexture.h"
#include "core/sprite/TAnimatedTexture.h"
#include "game/assets/KGameAssetAnimation.h"
#include "game/assets/KGameAssetImage.h"
#include "game/assets/KGameAssetMap.h"
#include "game/assets/KGameAssetSound.h"

#include <algorithm>

namespace TS50 {

namespace {

std::shared_ptr<KGameLibrary> gLibrary;

// The last four characters ("" for a shorter name) and what comes before them.
str LastFour(const str& name) {
    return name.Length() >= 4 ? name.Substr(name.Length() - 4) : str();
}
str WithoutLastFour(const str& name) {
    return name.Substr(0, std::max(0, name.Length() - 4));
}

} // namespace

KGameLibrary::KGameLibrary() : m_assets(std::make_shared<AssetMap>()) {}

KGameLibrary::~KGameLibrary() = default;

std::shared_ptr<KGameLibrary> KGameLibrary::GetInstance() {
    // A holder of an earlier pointer keeps that library alive past ReleaseInstance; the next call
    // here then makes a second, empty one.
    if (!gLibrary) gLibrary = std::make_shared<KGameLibrary>();
    return gLibrary;
}

void KGameLibrary::ReleaseInstance() {
    gLibrary.reset();
}

bool KGameLibrary::BelongsToGroup(const KDataParser::Row& row, const str& group) {
    // Only a fourth cell names a group. A row of three cells or fewer counts as general and
    // matches the empty group alone.
    if (row.size() > 3) return row[3] == group;
    return group.IsEmpty();
}

bool KGameLibrary::IsAnimationOf(const KDataParser::Row& row, const str& group) {
    return BelongsToGroup(row, group) && row.size() > 1 && row[1] == str("animation");
}

void KGameLibrary::ApplyRow(const KDataParser::Row& row, const str& group, KMediaRead read) {
    if (row.size() < 2) return;
    AddAsset(row[0], row[1], group, read);
    // The colour list takes the path cell as it stands, even when no record was stored under it (a
    // folder row, a dropped duplicate), so its names may repeat or lead to no asset.
    if (row.size() > 2 && row[2] == str("color")) m_colourList.push_back(row[0]);
}

void KGameLibrary::Load(const str& listFile, const str& group) {
    KDataParser reader;
    reader.ReadFile(listFile);
    // The animations are asked for ahead: their sheets then decode beside each other on the loader's
    // helpers while the rows are taken in order, each animation still loaded when its row is taken.
    for (const KDataParser::Row& row : *reader.GetRows())
        if (IsAnimationOf(row, group)) TAnimatedTexture::Get(row[0], false);
    // File order matters, since the first row of a name wins.
    for (const KDataParser::Row& row : *reader.GetRows())
        if (BelongsToGroup(row, group)) ApplyRow(row, group);
    m_listName = listFile;
}

void KGameLibrary::Register(const str& listFile, const str& group) {
    KDataParser reader;
    reader.ReadFile(listFile);
    for (const KDataParser::Row& row : *reader.GetRows())
        if (BelongsToGroup(row, group)) ApplyRow(row, group, KMediaRead::kWhenAsked);
    m_listName = listFile;
}

std::shared_ptr<KGameAsset> KGameLibrary::UnreadRecord(const KDataParser::Row& row) const {
    if (row.empty()) return nullptr;
    auto found = m_assets->find(row[0]);
    // Both tests are needed: the name may belong to a record that an earlier row of another group
    // made. With "a" stored under the general group, a later row "a" of group "shop" gets nothing
    // here and so does not refresh a foreign record.
    if (found == m_assets->end() || !found->second->IsMissing()) return nullptr;
    const str rowGroup = row.size() > 3 ? row[3] : str();
    return found->second->GetGroup() == rowGroup ? found->second : nullptr;
}

void KGameLibrary::BeginLoad(const str& listFile, const str&) {
    m_reader = std::make_shared<KDataParser>();
    m_reader->ReadFile(listFile);
    m_rows = m_reader->GetRows();
    m_cursor = 0;
    m_preparedAhead.clear();
    // Only general animations that already have an unread record are prepared, so a list that was
    // not registered first gets no head start from this loop.
    for (const KDataParser::Row& row : *m_rows)
        if (IsAnimationOf(row, str()) && UnreadRecord(row))
            if (std::shared_ptr<TAnimatedTexture> animation = TAnimatedTexture::PrepareAhead(row[0]))
                m_preparedAhead.push_back(std::move(animation));
}

bool KGameLibrary::LoadNext(const str& listFile, const str& group) {
    // The cursor stays at the end, so further calls keep answering false without touching a row.
    if (!m_rows || m_cursor >= m_rows->size()) {
        m_listName = listFile;
        m_preparedAhead.clear();
        return false;
    }
    // A copy: the row's action may read further lists through other readers.
    const KDataParser::Row row = (*m_rows)[m_cursor++];
    // While walking group "shop", a general row can only wake its unread record; it is not added
    // if it has none. A "shop" row is added when it has no unread record. Rows of other groups are
    // stepped over, and still count as consumed.
    const bool walked = BelongsToGroup(row, group) || BelongsToGroup(row, str());
    if (std::shared_ptr<KGameAsset> unread = walked ? UnreadRecord(row) : nullptr)
        unread->Refresh();
    else if (BelongsToGroup(row, group))
        ApplyRow(row, group);
    return true;
}

void KGameLibrary::UnloadGroup(const str& group) {
    for (auto it = m_assets->begin(); it != m_assets->end();) {
        if (it->second->GetGroup() == group) {
            // The name is needed for the colour list before the record is erased. The erase gives
            // the next valid iterator, hence no increment in this branch.
            const str name = it->second->GetName();
            m_colourList.erase(std::remove(m_colourList.begin(), m_colourList.end(), name),
                               m_colourList.end());
            it = m_assets->erase(it);
        } else {
            ++it;
        }
    }
}

std::shared_ptr<KGameAsset> KGameLibrary::GetAsset(const str& name) {
    auto found = m_assets->find(name);
    if (found == m_assets->end()) return nullptr;
    // A record whose file stays missing is looked for again on each lookup, and is returned even
    // when that fails.
    if (found->second->IsMissing()) found->second->Refresh();
    return found->second;
}

std::shared_ptr<TTexture> KGameLibrary::GetImage(const str& name) {
    // The cast gives null for an unknown name as well as for an asset of another kind.
    auto image = std::dynamic_pointer_cast<KGameAssetImage>(GetAsset(name));
    return image ? image->GetImage() : nullptr;
}

std::shared_ptr<TAnimatedTexture> KGameLibrary::GetAnimation(const str& name) {
    auto animation = std::dynamic_pointer_cast<KGameAssetAnimation>(GetAsset(name));
    return animation ? animation->GetAnimation() : nullptr;
}

std::shared_ptr<TSound> KGameLibrary::GetSound(const str& name) {
    auto sound = std::dynamic_pointer_cast<KGameAssetSound>(GetAsset(name));
    return sound ? sound->GetSound() : nullptr;
}

void KGameLibrary::AddAsset(const str& path, const str& kind, const str& group, KMediaRead read) {
    // A kind outside this chain adds nothing and is not reported.
    if (kind == str("image"))
        AddImage(path, group, read);
    else if (kind == str("animation"))
        AddAnimation(path, group, read);
    else if (kind == str("sound"))
        AddSound(path, group, read);
    else if (kind == str("music"))
        AddMusic(path, group, read);
    else if (kind == str("map"))
        AddMap(path, group);
    else if (kind == str("folder"))
        AddFolder(path, group, read);
}

void KGameLibrary::AddFolder(const str& folder, const str& group, KMediaRead read) {
    // The files below the folder itself: "pack" must not also take "package/...".
    str prefix = folder;
    if (!prefix.IsEmpty() && prefix.CharAt(prefix.Length() - 1) != '/') prefix += str("/");
    str file;
    while (FindFiles(prefix, file, true)) {
        const str kind = KindOfFile(file);
        if (kind.IsEmpty()) continue;
        // Names are stored without the image extension: "pack/b.png" becomes "pack/b", while an
        // animation "pack/a.png" becomes "pack/a.xml". The .xml files themselves have no kind, so
        // a pair is not added twice.
        str stem = WithoutLastFour(file);
        if (kind == str("animation")) stem += str(".xml");
        AddAsset(stem, kind, group, read);
    }
}

str KGameLibrary::KindOfFile(const str& fileName) {
    const str extension = LastFour(fileName);
    if (extension == str(".png") || extension == str(".jpg")) {
        const str stem = WithoutLastFour(fileName);
        // The neighbour file decides: "a.png" beside "a.xml" is an animation, "hud.map.png" beside
        // "hud.map.xml" a map, and either one without its .xml a plain image. An .ogg is a sound
        // here; music needs a row of its own.
        if (!FileExists(stem + ".xml")) return "image";
        return LastFour(stem) == str(".map") ? "map" : "animation";
    }
    if (extension == str(".ogg")) return "sound";
    return str();
}

void KGameLibrary::Insert(const std::shared_ptr<KGameAsset>& asset, const str& group) {
    asset->SetGroup(group);
    m_assets->emplace(asset->GetName(), asset); // the first asset of a name stays
}

void KGameLibrary::AddImage(const str& path, const str& group, KMediaRead read) {
    Insert(std::make_shared<KGameAssetImage>(path, read), group);
}

void KGameLibrary::AddAnimation(const str& path, const str& group, KMediaRead read) {
    Insert(std::make_shared<KGameAssetAnimation>(path, read), group);
}

void KGameLibrary::AddSound(const str& path, const str& group, KMediaRead read) {
    // Effects and music share one record type and differ only in mode, so GetSound serves both.
    Insert(std::make_shared<KGameAssetSound>(path, KGameAssetSound::kEffectMode, read), group);
}

void KGameLibrary::AddMusic(const str& path, const str& group, KMediaRead read) {
    Insert(std::make_shared<KGameAssetSound>(path, KGameAssetSound::kMusicMode, read), group);
}

void KGameLibrary::AddMap(const str& path, const str& group) {
    Insert(std::make_shared<KGameAssetMap>(path), group);
}

void KGameLibrary::RebuildResources() {
    for (const str& name : m_colourList)
        if (std::shared_ptr<KGameAsset> asset = GetAsset(name)) asset->Refresh();
}

} // namespace TS50
