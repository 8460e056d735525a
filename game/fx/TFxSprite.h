#pragma once

#include "core/base/TVec3.h"
#include "core/base/str.h"
#include "core/particle/TLuaParticleSystem.h"
#include "core/sprite/TSprite.h"
#include "game/fx/TEmitterLocus.h"
#include "game/fx/TEmitterUp.h"

#include <memory>

namespace TS50 {

// A sprite that owns one particle effect and draws its particles between its children. Every draw
// tells the effect, through the particle members "dLocus" and "dUp", where the sprite is on screen
// and which way is up for it; the effect task advances only effects that have been drawn since
// they were (re)started. The effect's script can place further effect sprites below this one with
// the Lua function "CreateFx". Main thread only.
class TFxSprite : public TSprite {
public:
    static const void* ClassId();

    explicit TFxSprite(int layer = 0);
    ~TFxSprite() override;

    // A new effect sprite running the effect file of that path (none for an empty path).
    static std::shared_ptr<TFxSprite> Create(int layer, const str& path);

    const char* GetClassName() const override { return "TFxSprite"; }
    bool IsA(TClassId id) const override { return id == &TFxSprite::ClassId || id == &TSprite::ClassId; }
    bool IsKindOf(TClassId id) const override { return IsA(id); }
    // Children behind, the texture, the particles at the render origin, then the other children.
    void Draw(const TDrawState& parent, int depth = -1) override;

    // Starts the effect (restart: sets the script up again first). False when the effect file
    // does not run; the sprite then never advances.
    bool LoadFx(const str& path, bool restart);

    const TVec3& GetRenderOrigin() const { return m_renderOrigin; }
    void SetRenderOrigin(const TVec3& origin) { m_renderOrigin = origin; }
    TLuaParticleSystem& GetSystem() { return m_system; }
    bool IsDrawn() const { return m_drawn; }
    const TEmitterLocus& GetLocus() const { return m_locus; }
    const TEmitterUp& GetUp() const { return m_up; }

private:
    // Gives the effect's script "CreateFx" and "gParent" for this sprite.
    void BindScript();

    TVec3 m_renderOrigin{0, 0, 0};
    TEmitterLocus m_locus;
    TEmitterUp m_up;
    // After the members it reads, so that it goes first.
    TLuaParticleSystem m_system;
    bool m_drawn = false;
};

} // namespace TS50
