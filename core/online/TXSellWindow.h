#pragma once

#include "core/base/str.h"
#include "core/window/TWindow.h"

namespace TS50 {

class TWindowScript;

// The cross-promotion panel ("XSellWindow"): a description with an underlined link and a button
// for each of up to seven other games, a site link and logos, all filled from an XML file
// ("xsell/xsell.xml", or the description's "config"). The layout and the buttons' commands come
// from the window description; its script calls "SetupXSell" to fill the panel, and the buttons
// call "LaunchGameLink" (0 the site, 1 to 7 a game) to open a link in the web browser. Only http
// and https links are opened.
//
// The file: root "xsell"; "gameinfo" elements in display order ("description", "linktext",
// "color" as six hexadecimal digits, "link"), at most one "sitelink" ("link") and one
// "centertext" ("text1", "text2"). The windows filled, looked up by name below this one:
// "descrip1".."descrip8" (texts), "xsellbutton1".."xsellbutton8", "gamesite", "centertext1",
// "centertext2", "sitelogo", "halverylogo".
class TXSellWindow : public TWindow {
public:
    static constexpr int kGameLinks = 7;
    static constexpr int kSlots = 8;
    static constexpr const char* kDefaultColor = "003cff";

    // Registers "SetupXSell" and "LaunchGameLink" bound to this window (a later panel takes them
    // over); they go when the window goes.
    TXSellWindow();
    ~TXSellWindow() override;

    // The factory registered as "XSellWindow"; its address is the class's type tag.
    static TWindow* GetFactory();
    static TClassId ClassId();
    // Registers the class with the window script's factory.
    static void Register(TWindowScript& script);

    const char* GetTypeName() const override;
    bool IsA(TClassId id) const override;
    bool IsKindOf(TClassId id) const override;
    // Reads "config" and "autoexpand".
    void Init(const TWindowStyle& style) override;

    void SetupXSell();
    void LaunchGameLink(int number);

    const str& GetGameLink(int number) const { return m_gameLinks[number - 1]; }
    const str& GetSiteLink() const { return m_siteLink; }

private:
    void Hide(const str& name);
    void Centre(const str& name);

    str m_gameLinks[kGameLinks];
    str m_siteLink;
    str m_configPath = "xsell/xsell.xml";
    bool m_autoExpand = false;
};

} // namespace TS50
