// The cross-promotion file "xsell/xsell.xml" read by the panel's "SetupXSell": whatever the file
// holds, a description with a link gets the link appended after its own text, in a font colour of
// exactly six hexadecimal digits, so that the file's colour cannot add markup of its own.
#include "core/online/TXSellWindow.h"
#include "core/system/XmlText.h"
#include "core/window/TText.h"
#include "fuzz/support/FuzzCost.h"
#include "fuzz/support/FuzzEnvironment.h"
#include "fuzz/support/FuzzInputFile.h"

#include <tinyxml.h>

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

std::string Attribute(const TiXmlElement* element, const char* name) {
    const char* value = element->Attribute(name);
    return value ? value : "";
}

// The text a description window must hold for one entry of the file.
void CheckDescription(const std::string& kept, const TiXmlElement* game, int slot) {
    const std::string description = Attribute(game, "description");
    const std::string link = Attribute(game, "linktext");
    if (link.empty()) {
        if (kept != description) std::abort();
        return;
    }
    const std::string open = description + " <u><font color=\"";
    const std::string close =
        "\"><a id='xsellbutton" + std::to_string(slot) + "'>" + link + "</a></font></u>";
    if (kept.size() != open.size() + 6 + close.size() || kept.compare(0, open.size(), open) != 0 ||
        kept.compare(open.size() + 6, close.size(), close) != 0)
        std::abort();
    for (size_t i = open.size(); i < open.size() + 6; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(kept[i]))) std::abort();
}

} // namespace

int FuzzOneInput(const uint8_t* data, size_t size) {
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

    TiXmlDocument document;
    if (ParseXmlText(document, reinterpret_cast<const char*>(data), size, input.Name()))
        if (const TiXmlElement* root = document.FirstChildElement("xsell")) {
            int slot = 0;
            for (const TiXmlElement* game = root->FirstChildElement("gameinfo");
                 game && slot < TXSellWindow::kSlots; game = game->NextSiblingElement("gameinfo")) {
                CheckDescription(texts[slot]->kept, game, slot + 1);
                ++slot;
            }
        }
    for (int link = 0; link <= TXSellWindow::kGameLinks + 1; ++link)
        panel.LaunchGameLink(link);
    return 0;
}
