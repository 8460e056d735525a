#pragma once

#include "core/asset/TAssetMap.h"
#include "core/base/TMersenneTwister.h"
#include "core/window/TTextEdit.h"

namespace TS50 {

// The game's edit field (type name "TextEdit", replacing the engine's): a random typing sound
// per typed character, an optional initial text that the first key or click clears, and a
// window that is enabled only while the text is not empty.
class TCustomTextEdit : public TTextEdit {
public:
    static constexpr int kTypingSoundCount = 4;

    TCustomTextEdit();
    ~TCustomTextEdit() override;

    static TWindow* Create();
    static TClassId ClassId();

    const char* GetTypeName() const override;
    bool IsA(TClassId id) const override;
    bool IsKindOf(TClassId id) const override;
    void Init(const TWindowStyle& style) override;
    bool OnMouseUp(const TPoint& point) override;
    bool EditCommand(int kind, unsigned character) override;

    // Shows and enables (or hides and disables) the named window for the text length the
    // pending key will leave: the current length plus `change`.
    void UpdateEnableWindow(int change);
    bool IsCleared() const { return m_cleared; }
    const str& GetEnableWindow() const { return m_enableWindow; }

private:
    // Empties the initial text once.
    bool ClearInitialText();

    // The four typing sounds, kept loaded while the field lives.
    TAssetMap m_typingSounds;
    TMersenneTwister m_random;
    bool m_cleared = true;
    str m_enableWindow;
};

} // namespace TS50
