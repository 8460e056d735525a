#pragma once

#include "core/render/TOverlayText.h"

#include <memory>

namespace TS50 {

class TTextGraphic;

// The renderer's debug-overlay text as rich text: a 512 x 512 box in the default face at size
// 16, red, drawn on the screen.
class TTextOverlay : public TOverlayText {
public:
    TTextOverlay();
    ~TTextOverlay() override;

    void SetText(const str& markup) override;
    void Draw(float x, float y, float clipHeight, float scale, float alpha) override;
    const TTextGraphic& GetGraphic() const { return *m_graphic; }

private:
    std::unique_ptr<TTextGraphic> m_graphic;
};

} // namespace TS50
