#pragma once

#include "core/base/TVec2.h"
#include "core/base/str.h"
#include "game/framework/KEntityInput.h"

#include <memory>
#include <vector>

namespace TS50 {

// The developers' layout editor inside a running level. With the setting "cheat" on, F5 in the
// main entity puts it over the tutorial entity (and so over the whole level) and takes it away
// again. While it is active a press picks the topmost named entity under the pointer (an unnamed
// picture picks its nearest named ancestor) and the pointer drags it, snapped to the centres of the
// floor's 40 x 26 cells (G switches to free dragging and back); Control and a press hides an
// entity instead; H shows a red grid of the cells; R puts every entity back where its draw
// specification says; S writes the positions of all named entities into the draw-specification
// files, Control and S only the one being dragged. The pop-up "editPopUp" shows the pointer, its
// cell and the last picked entity.
class KStageEdit : public KEntityInput {
public:
    static constexpr int kCellWidth = 40;
    static constexpr int kCellHeight = 26;
    static constexpr int kGridColumns = 35;
    static constexpr int kGridRows = 35;

    // Loads the draw-specification file unless the store holds one already and shows "editPopUp".
    // Inactive until its first F5.
    KStageEdit(const str& specificationFile, const std::shared_ptr<KEntityDisplay>& root);
    ~KStageEdit() override;

    // "CHEAT_TAB" with the text, when the tutorial has that pop-up.
    void ShowMessage(const str& text);
    // Attaches the grid overlay (building it the first time) or detaches it.
    void ShowGrid(bool on);
    bool IsHidden(const std::shared_ptr<KEntityDisplay>& entity) const;
    // The entity itself when named, else its nearest named ancestor; empty when none is.
    static std::shared_ptr<KEntityDisplay> FindNamedEntity(std::shared_ptr<KEntityDisplay> entity);
    // The information text, into the pop-up's "tab_textedit".
    void UpdateInfo();
    str InfoText() const;

    bool IsActive() const { return !m_inactive; }
    bool IsSnapping() const { return m_snap; }
    bool IsGridShown() const { return m_gridShown; }
    const std::shared_ptr<KEntityDisplay>& GetGrid() const { return m_grid; }
    const std::shared_ptr<KEntityDisplay>& GetSelection() const { return m_selection; }
    const std::shared_ptr<KEntityDisplay>& GetLastPicked() const { return m_lastPicked; }

    void OnUpdate(int32_t milliseconds) override;
    bool OnMouseDown(int x, int y) override;
    bool OnMouseUp(int x, int y) override;
    bool OnMouseMove(int x, int y) override;
    bool OnKeyDown(int key) override;
    bool OnKeyUp(int key) override;

private:
    void Save();

    std::weak_ptr<KEntityDisplay> m_root;
    std::shared_ptr<KEntityDisplay> m_selection;
    std::shared_ptr<KEntityDisplay> m_lastPicked;
    std::shared_ptr<KEntityDisplay> m_grid;
    std::shared_ptr<KEntityDisplay> m_infoPopup;
    std::vector<std::weak_ptr<KEntityDisplay>> m_hidden;
    str m_fileName;
    TVec2 m_grabOffset{0, 0};
    TVec2 m_pointer{0, 0};
    int m_priority = 0;
    bool m_controlHeld = false;
    bool m_inactive = true;
    bool m_gridShown = false;
    bool m_snap = true;
};

} // namespace TS50
