// Rich-text markup laid out and drawn. The first byte chooses the layout flags and the face, the
// second the box width and the text size; the rest is the markup.
#include "core/window/TTextGraphic.h"
#include "fuzz/support/FuzzCost.h"
#include "tests/core/window/PixelTexture.h"
#include "tests/core/window/TextFonts.h"

#include <cstdint>
#include <string>

using namespace TS50;

int FuzzOneInput(const uint8_t* data, size_t size) {
    static textfonts::TTestFonts fonts;
    static auto target = std::make_shared<textfonts::TPixelTexture>(48, 40);
    if (size < 2) return 0;
    const std::string markup(reinterpret_cast<const char*>(data + 2), size - 2);
    const int flags = data[0] & 31;
    const int width = data[1] % 160;
    auto text = CreateTextGraphic(str(markup.c_str(), int(markup.size())), width, 60, flags,
                                  (data[0] & 32) ? "T" : "F", 1 + data[1] % 48, TVec4(1, 0, 0, 1));
    const int length = str(markup.c_str(), int(markup.size())).Length();
    for (const auto& line : text->GetLines()) {
        if (line->height < 0) __builtin_trap();
        for (const TTextRun& run : line->runs)
            if (run.first < 0 || run.last > length - 1) __builtin_trap();
    }
    text->GetLinkAt(float(data[1] % 64), float(data[0] % 64));
    TRect bounds;
    text->GetTextBounds(bounds, 1.5f);
    text->GetLastPageStart(1.0f);
    text->SetRotation(float(data[0] % 8) * 45.0f, 5, 5);
    text->Draw(TVec2(float(data[1] % 32) - 8, float(data[0] % 32) - 8), 40, 1.0f, 1.0f, target);
    return 0;
}
