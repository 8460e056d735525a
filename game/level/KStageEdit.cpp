/*
 * Turns mouse and key input into position changes of entities in the running level. A press stores
 * the selection and its offset from the pointer, moves reposition it and the release drops it,
 * while the last picked entity stays for the text that OnUpdate rewrites. Pop-ups come from the
 * shared KTutorial, and "editPopUp" must be registered there before construction, because the
 * constructor fetches it just once. Layout data goes through the shared KDataDrawSpecification.
 */
#include "game/level/KStageEdit.h"

#include "core/base/TVec4.h"
#include "core/render/TTexture.h"
#include "core/sprite/TSprite.h"
#include "core/system/TKeyCode.h"
#include "game/framework/HitTestChildren.h"
#include "game/framework/KDataDrawSpecification.h"
#include "game/level/KTutorial.h"
#include "game/sprites/KGameSprite.h"
#include "game/sprites/KRectRender.h"
#include "game/sprites/SpriteCreation.h"
#include "game/sprites/TextCreation.h"

#include <algorithm>
#include <cmath>

namespace TS50 {

namespace {

const char* const kInfoPopup = "editPopUp";
const char* const kMessagePopup = "CHEAT_TAB";
const char* const kInfoText = "tab_textedit";
const char* const kMessageText = "tab_textInfo";
const char* const kLineBreak = "\n";
// The grid is drawn once into a picture of the whole screen, centred on it.
constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;

int Truncate(float value) {
    // Rounds towards zero, so a pointer at x = -30 gives -30 / 40 = -0.75 and prints as GridX 0,
    // the same as x = 30.
    return static_cast<int>(std::trunc(value));
}

} // namespace

KStageEdit::KStageEdit(const str& specificationFile, const std::shared_ptr<KEntityDisplay>& root)
    : m_root(root), m_fileName(specificationFile) {
    KDataDrawSpecification::GetInstance()->LoadFile(m_fileName, false);
    // Stays empty when the tutorial has no such pop-up, and UpdateInfo then writes nothing.
    m_infoPopup = KTutorial::GetInstance()->ShowPopup(kInfoPopup);
}

KStageEdit::~KStageEdit() = default;

void KStageEdit::ShowMessage(const str& text) {
    if (const std::shared_ptr<KEntityDisplay> popup = KTutorial::GetInstance()->ShowPopup(kMessagePopup))
        SetChildText(kMessageText, text, popup);
}

bool KStageEdit::IsHidden(const std::shared_ptr<KEntityDisplay>& entity) const {
    // Pass a non-null entity: an expired entry locks to null and would compare equal to null.
    // OnMouseDown rules null out before it asks.
    return std::any_of(m_hidden.begin(), m_hidden.end(),
                       [&](const std::weak_ptr<KEntityDisplay>& hidden) { return hidden.lock() == entity; });
}

std::shared_ptr<KEntityDisplay> KStageEdit::FindNamedEntity(std::shared_ptr<KEntityDisplay> entity) {
    while (entity && entity->GetName().IsEmpty())
        entity = entity->GetParent();
    return entity;
}

bool KStageEdit::OnKeyDown(int key) {
    if (m_inactive) {
        // The main entity's F5 that made the editor reaches it next and starts it.
        if (key == kKeyF1 + 4) m_inactive = false;
        return false;
    }
    switch (key) {
    case kKeyControl:
        m_controlHeld = true;
        return true;
    case kKeyF1 + 4:
        m_inactive = true;
        return true;
    case 'G':
        m_snap = !m_snap;
        ShowMessage("Move changed.");
        return true;
    case 'H':
        ShowGrid(!m_gridShown);
        return true;
    case 'R': {
        const std::shared_ptr<KDataDrawSpecification> store = KDataDrawSpecification::GetInstance();
        store->LoadFile(m_fileName, false);
        store->ApplyToTree(m_root.lock());
        return true;
    }
    case 'S':
        Save();
        return true;
    default:
        return false;
    }
}

void KStageEdit::Save() {
    const std::shared_ptr<KDataDrawSpecification> store = KDataDrawSpecification::GetInstance();
    // With Control, the selection exists just between press and release, and a press made with
    // Control already down hides the entity and clears the selection. So to save one entity, start
    // the drag first, then hold Control and press S.
    if (!m_controlHeld) {
        store->SaveFiles(m_fileName, m_root.lock());
        ShowMessage("Saved");
        return;
    }
    if (!m_selection) return;
    store->SaveFiles(m_fileName, m_selection);
    ShowMessage(str("Saved selected ") + m_selection->GetName());
}

bool KStageEdit::OnKeyUp(int key) {
    // Not guarded by m_inactive, so a Control key held while F5 switches the editor off does not
    // stay latched.
    if (key == kKeyControl) m_controlHeld = false;
    return false;
}

bool KStageEdit::OnMouseDown(int x, int y) {
    if (m_inactive) return false;
    std::shared_ptr<KEntityDisplay> hit =
        HitTestChildren(static_cast<float>(x), static_cast<float>(y), 1, m_root);
    if (!hit) return false;
    hit = FindNamedEntity(hit);
    if (!hit || hit == m_selection || IsHidden(hit)) return false;
    m_selection = hit;
    // Keeps the grabbed point under the pointer in free dragging. An entity at (100, 60) pressed
    // at (110, 70) gives (-10, -10), so moving the pointer to (150, 90) puts it at (140, 80).
    m_grabOffset = hit->GetWorldPosition() - TVec2(static_cast<float>(x), static_cast<float>(y));
    m_priority = hit->GetLayer();
    // Clearing the selection here keeps the next move from dragging the hidden entity and leaves
    // m_lastPicked as it was.
    if (m_controlHeld) {
        hit->SetVisible(false);
        m_hidden.push_back(hit);
        m_selection.reset();
    }
    if (m_selection) m_lastPicked = m_selection;
    return false;
}

bool KStageEdit::OnMouseMove(int x, int y) {
    // Recorded before the inactive test, because OnUpdate prints the pointer whether or not the
    // editor is active.
    m_pointer = TVec2(static_cast<float>(x), static_cast<float>(y));
    if (m_inactive) return false;
    if (!m_selection) return true;
    // Integer division finds the cell, then half a cell is added: (95, 60) is in cell (2, 2) and
    // gives (100, 65). Snapping ignores the grab offset.
    const TVec2 target = m_snap ? TVec2(static_cast<float>(x / kCellWidth * kCellWidth + kCellWidth / 2),
                                        static_cast<float>(y / kCellHeight * kCellHeight + kCellHeight / 2))
                                : m_pointer + m_grabOffset;
    m_selection->SetWorldPosition(target);
    return true;
}

bool KStageEdit::OnMouseUp(int, int) {
    if (!m_inactive) {
        m_selection.reset();
        m_grabOffset = TVec2(0, 0);
    }
    return true;
}

void KStageEdit::OnUpdate(int32_t) {
    UpdateInfo();
}

str KStageEdit::InfoText() const {
    str text = str::Printf("X = %d Y = %d", Truncate(m_pointer.x), Truncate(m_pointer.y)) + kLineBreak;
    text += str::Printf("GridX = %d GridY = %d", Truncate(m_pointer.x / kCellWidth),
                        Truncate(m_pointer.y / kCellHeight)) +
            kLineBreak;
    text += str::Printf("Priority: %d", m_priority);
    if (m_lastPicked) {
        const TVec2 at = m_lastPicked->GetPosition();
        text += str(kLineBreak) + "Selected Items:" + kLineBreak +
                str::Printf("x = %d y = %d", Truncate(at.x), Truncate(at.y)) + kLineBreak +
                "DrawSpec:" + kLineBreak + m_lastPicked->GetName();
    }
    return text;
}

void KStageEdit::UpdateInfo() {
    if (m_infoPopup) SetChildText(kInfoText, InfoText(), m_infoPopup);
}

void KStageEdit::ShowGrid(bool on) {
    m_gridShown = on;
    if (!on) {
        // Only detached; m_grid keeps the picture so that showing it again need not redraw it.
        if (m_grid) RemoveChild(m_grid);
        return;
    }
    if (m_grid) {
        AddChild(m_grid, 0);
        return;
    }
    const std::shared_ptr<KGameSprite> sprite = CreateSprite(str());
    m_grid = std::make_shared<KEntityDisplay>(str(), 0, true, TVec2(0, 0), std::weak_ptr<KEntityDisplay>());
    const std::shared_ptr<TTexture> texture =
        TTexture::CreateEmpty(kScreenWidth, kScreenHeight, true, TTextureKind::kPlain);
    const TVec2 cell(kCellWidth, kCellHeight);
    const TVec4 red(1, 0, 0, 1);
    // 35 columns reach 1400 and 35 rows reach 910, past the 1024 x 768 picture, so its right and
    // bottom edges are covered too.
    for (int i = 0; i < kGridColumns; ++i)
        for (int j = 0; j < kGridRows; ++j) {
            KRectRender outline(
                TVec2(static_cast<float>(i * kCellWidth), static_cast<float>(j * kCellHeight)), cell, red);
            if (texture) outline.DrawInto(texture);
        }
    if (sprite) {
        m_grid->AddChild(sprite, -1);
        if (const std::shared_ptr<TSprite> engine = sprite->GetSprite()) engine->SetTexture(texture);
        sprite->SetName("grid");
        // With the editor at (0, 0) this is (512, 384) less half a cell, (492, 371).
        sprite->SetPosition(GetPosition() + TVec2(kScreenWidth / 2, kScreenHeight / 2) - cell * 0.5f);
    }
    AddChild(m_grid, 0);
}

} // namespace TS50
