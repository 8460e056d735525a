// The cross-promotion file "xsell/xsell.xml" read by the panel's "SetupXSell": whatever the file
// holds, the rich text a description gets carries its link in a font colour of exactly six
// hexadecimal digits, and the panel keeps at most seven game links.
#include "core/online/TXSellWindow.h"
#include "core/window/TText.h"
#include "fuzz/support/FuzzEnvironment.h"
#include "fuzz/support/FuzzInputFile.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace TS50;

namespace {

// A description window that keeps the text it is given.
class KeptText : public TText {
public:
    void SetText(const str& text) override { kept = text.CStr(); }
    std::string kept;
};

void CheckLinkColour(const std::string& text) {
    const std::string marker = "<u><font color=\"";
    const size_t at = text.rfind(marker);
    if (at == std::string::npos) return;
    const std::string colour = text.substr(at + marker.size(), 7);
    if (colour.size() != 7 || colour[6] != '"') std::abort();
    for (int i = 0; i < 6; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(colour[i]))) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzEnvironment::Prepare();
    FuzzInputFile input("xsell/xsell.xml", data, size);
    TXSellWindow panel;
    KeptText* texts[TXSellWindow::kSlots];
    for (int slot = 0; slot < TXSellWindow::kSlots; ++slot) {
        texts[slot] = new KeptText();
        texts[slot]->SetName(str::Printf("descrip%d", slot + 1));
        panel.AddChild(texts[slot], false);
    }
    panel.SetupXSell();
    for (KeptText* text : texts)
        CheckLinkColour(text->kept);
    for (int link = 0; link <= TXSellWindow::kGameLinks + 1; ++link)
        panel.LaunchGameLink(link);
    return 0;
}
