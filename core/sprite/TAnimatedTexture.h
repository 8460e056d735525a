#pragma once

#include "core/render/TAtlasAnimation.h"
#include "core/render/TTexture.h"
#include "core/sprite/TAnimatedTextureData.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

namespace TS50 {

class TDecodedPicture;
class TKeyFramedAnimation;
struct TSwitchTarget;

// A texture made of frames cut from one sheet image, each with a registration point, anchors, an
// optional transform and an opacity, plus named timelines. It is described by an animation file
// (".xml", or the older binary ".anm" when the setting "animreadoldscript" is on) and behaves like
// the texture of its current frame: drawing, size and pixel access go to that frame's texture (a
// proxy onto the sheet, or an atlas entry) or to the sheet. The current frame belongs to the
// texture, which every sprite using it shares.
//
// The file is read where the asset manager runs loads (usually the loader thread); every frame
// accessor first waits for that load, and for the build of the atlas that binds the frames when
// one is linked. The sheet and the atlas link change on the loader thread while device releases
// and restores read them on the main thread: they are kept under a lock of their own, which is
// never held while the sheet or the atlas is called.
class TAnimatedTexture : public TTexture, public TAtlasAnimation {
public:
    explicit TAnimatedTexture(const str& assetName);
    ~TAnimatedTexture() override;

    static const void* GetTypeTag();

    // The animated texture of that name (options after "?"): the registered one (loaded first with
    // loadNow), else a new one whose load is queued (done at once with loadNow). Empty when no ".xml" file
    // answers the name or a "mask=" image does not exist; nothing is registered then.
    static std::shared_ptr<TAnimatedTexture> Get(const str& name, bool loadNow = false);
    // Creates and registers the texture and queues its load unless the options say "proxyload".
    static std::shared_ptr<TAnimatedTexture> Create(const str& name, bool loadNow);
    // Registers the texture of that name, unless it is already, without queueing its load, and has
    // a loader helper decode its sheet meanwhile; the next Get queues or makes its load, or the first
    // frame accessor makes it. For start-up, before the device exists. Empty as Get is.
    static std::shared_ptr<TAnimatedTexture> PrepareAhead(const str& name);
    // The registered asset of that name when it is an animated texture.
    static std::shared_ptr<TAnimatedTexture> FindRegistered(const str& name);

    // --- Asset ---
    const char* GetClassName() const override { return "TAnimatedTexture"; }
    bool IsA(TClassId id) const override {
        return id == &TAnimatedTexture::GetTypeTag || id == &TTexture::GetTypeTag || id == &TAsset::ClassId;
    }
    bool IsKindOf(TClassId id) const override { return IsA(id); }
    // Passed to the sheet, unless an atlas owns the frames or there is no sheet.
    void ReleaseResources() override;
    void RestoreResources() override;
    // Reads the file, loads the sheet and, unless "proxyload", makes one proxy texture per frame.
    bool DoLoad() override;
    // The preparation decodes the sheet the file names (ahead of the load, on a loader helper).
    bool CanPrepare() const override;
    std::unique_ptr<TPreparedLoad> Prepare() override;

    // --- Texture: the current frame's, or the sheet's ---
    // Draws the current frame with its registration point as the pivot (unless the state sets its
    // own, flag 8), its transform applied first and its opacity multiplied in.
    void Draw(const TDrawState& state) override;
    // Draw at (x, y) with a uniform scale and a rotation (radians); no renderer-state check.
    void DrawAt(float x, float y, float alpha, float scale, float angle, int flags) override;
    void CopyTo(int x, int y, const TRect* source, const std::shared_ptr<TTexture>& destination) override;
    // The sheet's pixels, else the current frame's.
    bool Lock(uint32_t*& pixels, int& pitch, TLockMode mode) override;
    void Unlock() override;
    bool IsLocked() override { return false; }
    // The current frame's size; 0 without one.
    int GetWidth() override;
    int GetHeight() override;
    str GetSourceName() override { return m_data.assetName; }
    bool IsSlow() override;
    bool IsRenderTarget() override;
    bool HasAlpha() override;
    void Clear() override;
    bool Save(const str& file, float quality) override;
    bool IsRotated() override;
    bool IsNoRotate() override { return m_data.noRotate; }
    bool GetUVRect(TUVRect&, bool&) override { return false; }

    // --- Frames and timelines (each loads the texture first when it is not loaded) ---
    // The record, loaded (and the atlas it borrows from, when it has one).
    TAnimatedTextureData& GetData();
    int GetFrameCount();
    // -1 selects no frame; other indexes outside the frames are ignored.
    void SetFrame(int index);
    int GetCurrentFrame();
    // (x, y, x + w, y + h) of the frame; all 0 for an index outside the frames.
    TRect GetFrameRect(int index);
    // The frame's registration point; false, and (0, 0), for an index outside the frames.
    bool GetFrameRegPoint(int index, int& x, int& y);
    // The frame's transform as a matrix; false for an index outside the frames or a frame without one.
    bool GetFrameMatrix(int index, TMat3& matrix);
    std::shared_ptr<TTexture> GetCurrentFrameTexture();
    std::shared_ptr<TKeyFramedAnimation> FindAnimation(const str& name);
    // The texture a timeline switch names: this one when the switch names the same load; else the texture of
    // that load that a switch of this texture's family found before; else the registered one or a new load,
    // which joins the family. A family is the texture whose timelines switched first and every other load
    // their switches reached, and theirs: its first texture keeps them, so that while it lives each load is
    // made once, whichever instance plays the timelines, also a load that failed and that no asset manager
    // keeps. Empty when the name answers no animation, or when the family holds kMaxSwitchLoadsOfAFile
    // loads of that file already (each load reads the whole file; the first refusal of a file is
    // logged). Main thread only.
    std::shared_ptr<TAnimatedTexture> FindSwitchTarget(const TSwitchTarget& target);
    static constexpr int kMaxSwitchLoadsOfAFile = 4;
    // Binds frame k to the texture registered as "<name without options>[k]" (atlas entries).
    void BuildFrameNames() override;
    std::shared_ptr<TAnimatedTexture> SharedFromThis();

    // --- Atlas ---
    TAsset& GetAnimationAsset() override { return *this; }
    str GetAnimationName() override { return m_data.assetName; }
    // The name every spelling of this load shares (NormaliseAnimationName), and of its file
    // (AnimationFileKey).
    const str& GetNormalisedName() const { return m_normalisedName; }
    const str& GetFileKey() const { return m_fileKey; }
    int GetSheetFrameCount() override { return m_data.GetFrameCount(); }
    TRect GetSheetFrameRect(int index) override;
    std::shared_ptr<TTexture> GetSheet() override;
    void DropSheet() override;
    bool BorrowsFrames() override { return m_data.borrowsFrames; }
    void SetAtlasLink(const std::shared_ptr<TAsset>& atlas) override;
    // The linked atlas while it lives.
    std::shared_ptr<TAsset> GetAtlasLink();

    // --- Loading, used by the load and the readers ---
    // The record as it stands, without loading.
    TAnimatedTextureData& GetRecord() { return m_data; }
    // The timeline "main": one key frame per frame at the frame time of 50 ms.
    void BuildMainAnimation();
    bool ReadXml(const str& file);
    bool ReadAnm(const str& file);

private:
    // Made and registered, with its options read; its load is not asked for. proxyLoad: "proxyload".
    static std::shared_ptr<TAnimatedTexture> Make(const str& name, bool& proxyLoad);
    bool LoadAnimationFile(const str& imageOverride, const str& maskOverride);
    // Uses the sheet's picture when it was decoded ahead.
    bool LoadSheet(std::unique_ptr<TDecodedPicture> decoded);
    void BuildFrameTextures();
    // The current frame's texture without loading; null when there is none.
    TTexture* CurrentFrameTexture();
    void SetSheet(const std::shared_ptr<TTexture>& sheet);
    // True when a live atlas looks after the device resources.
    bool AtlasOwnsResources();

    TAnimatedTextureData m_data;
    // Guards m_data.sheet, m_data.sheetHasAlpha and m_data.atlasLink.
    std::mutex m_sheetLock;
    // The sheet image named by the "image=" option; it wins over the file's.
    str m_imageOption;
    // The name and that option as plain bytes, set before the load is first queued: the loader's
    // helpers make their own strings from them (a str read from two threads is not safe).
    const str m_normalisedName;
    const str m_fileKey;
    const std::string m_nameForHelpers;
    std::string m_imageOptionForHelpers;
    // Made by PrepareAhead and not yet queued.
    std::atomic<bool> m_preparedAhead{false};
    const bool m_preparable; // no "proxyload" option
    // Where the open lock went.
    std::shared_ptr<TTexture> m_locked;
    // The family of the switches (FindSwitchTarget): the one this texture began, which it keeps,
    // and the one it belongs to. Only its first texture holds a family, so that no two textures
    // keep each other.
    struct TSwitchFamily;
    std::shared_ptr<TSwitchFamily> m_ownFamily;
    std::weak_ptr<TSwitchFamily> m_family;
};

// The texture as an animated texture, or empty.
std::shared_ptr<TAnimatedTexture> DynamicCastToAnimatedTexture(const std::shared_ptr<TTexture>& texture);

// The ".xml" file of an animation name (lower case, options kept), or empty when there is none.
str ResolveAnimationFile(const str& name);
// The name that every spelling of an animation file shares: its ".xml" file's name in lower case,
// without options. "Walk?1" and "walk.xml?alpha" both give "walk.xml".
str AnimationFileKey(const str& name);
// The name that every spelling of the same load shares: the file's key with what the texture and its
// sheet read of the options, as they read them (each word anywhere in the option text, the first
// value of "image=" and of "mask="), in one order. "Walk?1" and "walk.xml?2" both give "walk.xml";
// "walk?mipmap,alpha", "walk?alpha,mipmap" and "walk?1alpha,mipmap" all give "walk.xml?alpha,mipmap".
str NormaliseAnimationName(const str& name);
// The folder of an asset name, options removed, with its "/" or "\" separator; empty for none.
str GetAssetFolder(const str& name);

} // namespace TS50
