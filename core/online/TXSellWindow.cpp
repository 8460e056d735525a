/*
 * Fills a window of game adverts from an XML file and opens their links. The script calls
 * SetupXSell after Init has read the style; it writes the descriptions, stores the links, hides
 * the slots with no entry and centres the buttons. LaunchGameLink then opens a stored link by
 * number. Both are registered with the window script when the window is made and cleared when it
 * goes.
 */
#include "core/online/TXSellWindow.h"

#include "core/base/TTraceLog.h"
#include "core/files/TFile.h"
#include "core/script/LuaBind.h"
#include "core/script/TWindowScript.h"
#include "core/system/TPlatform.h"
#include "core/system/XmlText.h"
#include "core/window/TText.h"
#include "core/window/TWindowManager.h"
#include "core/window/TWindowStyle.h"

#include <tinyxml.h>

#include <cctype>
#include <string>
#include <vector>

namespace TS50 {

namespace {

// The destructor clears these names, so the list must match what the constructor registers.
const char* const kLuaNames[] = {"SetupXSell", "LaunchGameLink"};

bool LoadXml(const str& path, TiXmlDocument& document) {
    TFile file;
    if (!file.Open(path, kFileRead)) return false;
    std::vector<char> bytes(file.GetLength());
    // Cut to the bytes actually read, so a short read leaves no zero tail for the parser.
    bytes.resize(file.Read(bytes.data(), static_cast<uint32_t>(bytes.size())));
    return ParseXmlText(document, bytes.data(), bytes.size(), path);
}

str Attribute(const TiXmlElement* element, const char* name) {
    const char* value = element->Attribute(name);
    return value ? str(value) : str();
}

// Six hexadecimal digits, else the default link colour.
str LinkColor(const str& color) {
    // A value such as #FF0000, seven characters with its sign, fails the length test and gives the
    // default.
    const std::string text = color.CStr();
    bool valid = text.size() == 6;
    for (char c : text)
        valid = valid && std::isxdigit(static_cast<unsigned char>(c));
    return valid ? color : str(TXSellWindow::kDefaultColor);
}

TText* TextNamed(TWindow& root, const str& name) {
    TWindow* window = root.FindChildWindow(name, -1);
    // The type is checked before the cast, so a window of another type with this name counts as
    // missing.
    return window && window->IsA(TText::ClassId()) ? static_cast<TText*>(window) : nullptr;
}

} // namespace

TXSellWindow::TXSellWindow() {
    if (TWindowScript* script = TWindowManager::PeekScript()) {
        script->RegisterFunction("SetupXSell", this, &TXSellWindow::SetupXSell);
        script->RegisterFunction("LaunchGameLink", this, &TXSellWindow::LaunchGameLink);
    }
}

// The registered functions are bound to this window, so they must not outlast it.
TXSellWindow::~TXSellWindow() {
    if (TWindowScript* script = TWindowManager::PeekScript())
        for (const char* name : kLuaNames)
            ClearLuaFunctionOf(script->GetOwnState(), name, this);
}

TWindow* TXSellWindow::GetFactory() {
    return new TXSellWindow();
}

TClassId TXSellWindow::ClassId() {
    return ClassIdOf(&TXSellWindow::GetFactory);
}

void TXSellWindow::Register(TWindowScript& script) {
    script.RegisterWindowType("XSellWindow", &TXSellWindow::GetFactory);
}

const char* TXSellWindow::GetTypeName() const {
    return "TXSellWindow";
}

bool TXSellWindow::IsA(TClassId id) const {
    return id == ClassId() || TWindow::IsA(id);
}

bool TXSellWindow::IsKindOf(TClassId id) const {
    return IsA(id);
}

// SetupXSell depends on both fields, so this has to run before the script calls it.
void TXSellWindow::Init(const TWindowStyle& style) {
    TWindow::Init(style);
    m_configPath = style.GetString("config", "xsell/xsell.xml");
    m_autoExpand = style.GetBool("autoexpand", false);
}

void TXSellWindow::SetupXSell() {
    TiXmlDocument document;
    const TiXmlElement* root = nullptr;
    if (LoadXml(m_configPath, document))
        root = document.FirstChildElement("xsell");
    else
        TraceLog(str::Printf("XSellWindow: %s cannot be read.", m_configPath.CStr()));

    // Counts the entries in file order and names their windows: the second fills descrip2. It
    // stays 0 when the file gives no root, so the loop below then hides every slot.
    int count = 0;
    if (root) {
        for (const TiXmlElement* game = root->FirstChildElement("gameinfo"); game;
             game = game->NextSiblingElement("gameinfo")) {
            ++count;
            if (TText* text = TextNamed(*this, str::Printf("descrip%d", count))) {
                str description = Attribute(game, "description");
                const str linkText = Attribute(game, "linktext");
                // The anchor's id follows the entry's number, so entry 2 gets xsellbutton2, the
                // name that Hide and Centre look for below.
                if (!linkText.IsEmpty())
                    description += str(" <u><font color=\"") + LinkColor(Attribute(game, "color")) +
                                   "\"><a id='" + str::Printf("xsellbutton%d", count) + "'>" + linkText +
                                   "</a></font></u>";
                text->SetText(description);
            }
            // Entries past the seventh have a button name but no link.
            if (count <= kGameLinks) m_gameLinks[count - 1] = Attribute(game, "link");
        }
        if (const TiXmlElement* site = root->FirstChildElement("sitelink"))
            m_siteLink = Attribute(site, "link");
        else
            Hide("gamesite");
        if (const TiXmlElement* centre = root->FirstChildElement("centertext")) {
            if (TText* text = TextNamed(*this, "centertext1")) text->SetText(Attribute(centre, "text1"));
            if (TText* text = TextNamed(*this, "centertext2")) text->SetText(Attribute(centre, "text2"));
        }
    }
    // With three entries, hiding starts at slot 4; a count of kSlots or more hides nothing.
    for (int slot = count + 1; slot <= kSlots; ++slot) {
        Hide(str::Printf("descrip%d", slot));
        Hide(str::Printf("xsellbutton%d", slot));
    }
    for (int button = 1; button <= kGameLinks; ++button)
        Centre(str::Printf("xsellbutton%d", button));
    for (const char* name : {"sitelogo", "halverylogo", "gamesite"})
        Centre(name);
}

void TXSellWindow::Hide(const str& name) {
    if (TWindow* window = FindChildWindow(name, -1)) window->SetShown(false);
}

// Moves the window so that its centre lands where its top-left corner was laid out.
void TXSellWindow::Centre(const str& name) {
    TWindow* window = FindChildWindow(name, -1);
    if (!window) return;
    const TRect rect = window->GetScreenRect();
    TPoint topLeft{rect.left, rect.top};
    TPoint bottomRight{rect.right, rect.bottom};
    // MoveTo then gets coordinates relative to the parent. Both corners are converted, so that the
    // size below is measured in the same space as the position.
    if (m_autoExpand && window->GetParent()) {
        window->GetParent()->ScreenToClient(topLeft);
        window->GetParent()->ScreenToClient(bottomRight);
    }
    // Left 100 and right 180 give 100 - 80 / 2 = 60, so the middle lands on 100.
    window->MoveTo(topLeft.x - (bottomRight.x - topLeft.x) / 2, topLeft.y - (bottomRight.y - topLeft.y) / 2);
}

// Number 0 is the site link, and 1 to kGameLinks are the entries in file order, stored one index
// lower.
void TXSellWindow::LaunchGameLink(int number) {
    if (number < 0 || number > kGameLinks) return;
    const str& link = number == 0 ? m_siteLink : m_gameLinks[number - 1];
    // The link comes from the configuration file, so only web addresses go on to the platform.
    if (!TPlatform::IsWebAddress(link)) {
        TraceLog(str::Printf("XSellWindow: link %d (%s) is not an http or https address; not opened.", number,
                             link.CStr()));
        return;
    }
    if (TPlatform* platform = TPlatform::PeekInstance()) platform->OpenUrl(link);
}

} // namespace TS50
