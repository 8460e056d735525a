/*
 * Runs a particle effect as part of a sprite tree. Create binds the script functions and starts
 * the effect; LoadFx registers the two particle members, runs the file and, if that succeeds,
 * hands the sprite to the shared animation task. Each visible draw refreshes those members from
 * the combined transform and sets the flag that a restart clears.
 */
#include "game/fx/TFxSprite.h"

#include "game/fx/FxScript.h"
#include "game/fx/TFxSpriteAnimTask.h"

namespace TS50 {

const void* TFxSprite::ClassId() {
    return reinterpret_cast<const void*>(&TFxSprite::ClassId);
}

TFxSprite::TFxSprite(int layer) : TSprite(layer) {}

TFxSprite::~TFxSprite() = default;

std::shared_ptr<TFxSprite> TFxSprite::Create(int layer, const str& path) {
    auto sprite = std::make_shared<TFxSprite>(layer);
    // Binding waits until make_shared has finished, because weak_from_this is still empty inside
    // the constructor.
    sprite->BindScript();
    if (!path.IsEmpty()) sprite->LoadFx(path, false);
    return sprite;
}

void TFxSprite::BindScript() {
    if (lua_State* L = m_system.GetLuaState()) BindCreateFx(L, weak_from_this());
}

bool TFxSprite::LoadFx(const str& path, bool restart) {
    if (restart) {
        m_drawn = false;
        m_system.InitScript();
        // A script set up again has lost what the first start gave it.
        BindScript();
    }
    if (path.IsEmpty()) return true;
    m_system.SetParticleMember("dLocus", &m_locus);
    m_system.SetParticleMember("dUp", &m_up);
    if (!m_system.Init(path)) return false;
    TFxSpriteAnimTask::GetInstance()->Add(std::static_pointer_cast<TFxSprite>(shared_from_this()));
    return true;
}

void TFxSprite::Draw(const TDrawState& parent, int depth) {
    if (!IsVisible()) return;
    const TDrawState state = GetDrawState().Concat(parent);
    const TMat3& m = state.transform;
    m_locus.SetValue(TVec2(m[2].x, m[2].y));
    // An untransformed sprite has (0, 1) in this row, which gives (0, -1), the member's initial
    // value.
    m_up.SetValue(TVec2(m[1].x, -m[1].y));
    m_drawn = true;
    // Indexes, and a reference held per child, keep the walk safe when drawing changes the list.
    size_t next = 0;
    // A depth of 1 draws direct children only; -1 counts away from 0, so it sets no limit.
    if (depth != 0)
        for (; next < GetChildren().size(); ++next) {
            const std::shared_ptr<TSprite> child = GetChildren()[next];
            // The index stays on this child, so the second loop resumes with it after the texture
            // and particles.
            if (child->GetLayer() >= 0) break;
            child->Draw(state, depth - 1);
        }
    DrawTexture(state);
    m_system.Render(m_renderOrigin);
    if (depth != 0)
        for (; next < GetChildren().size(); ++next) {
            const std::shared_ptr<TSprite> child = GetChildren()[next];
            child->Draw(state, depth - 1);
        }
}

} // namespace TS50
