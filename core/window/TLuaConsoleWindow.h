#pragma once

#include "core/window/TModalWindow.h"

#include <cstdint>
#include <memory>

namespace TS50 {

class TTextGraphic;

// The script console's overlay: a half-transparent black panel showing the console's output
// text; the line being typed is an edit field among its children.
class TLuaConsoleWindow : public TModalWindow {
public:
    TLuaConsoleWindow(uint32_t width, uint32_t height);
    ~TLuaConsoleWindow() override;

    void Draw() override;

    TTextGraphic& GetOutput() { return *m_output; }

private:
    std::unique_ptr<TTextGraphic> m_output;
    uint32_t m_width;
    uint32_t m_height;
};

} // namespace TS50
