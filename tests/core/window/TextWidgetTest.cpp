/*
 * Exercises the text, image and layered window widgets inside a test window tree. Widgets are set
 * up from style fields written as text, as a real window description would give them. Mouse input
 * is either passed straight to the text's handlers or sent through the tree. The results are read
 * from the text graphic, the window flags and sizes, the click log or the trace log.
 */
#include "core/script/TLuaTable.h"
#include "core/system/TStringTable.h"
#include "core/window/TImage.h"
#include "core/window/TLayeredWindow.h"
#include "core/window/TText.h"
#include "core/window/TTextGraphic.h"
#include "core/window/TWindowStyle.h"
#include "tests/core/window/PixelTexture.h"
#include "tests/core/window/StyleDescription.h"
#include "tests/core/window/TextFonts.h"
#include "tests/core/window/WindowTestSupport.h"

#include <lua.hpp>

#include <memory>

namespace TS50::test {
namespace {

using Description = StyleDescription;

// In font "T" at size 20 every line is 20 pixels high and "aa" spans x 1 to 21.
const char* const kLinks = "label=\"<a id='ok'>aa</a><br><a id='other'>aa</a><br><a id='missing'>aa</a><br>"
                           "<a id='plain'>aa</a><br>no link\", font={'T', 20, {0, 0, 0, 1}}";

// Compares pointers only and never looks into the window, so it can also be asked about a window
// that has been removed.
bool InLayer(TLayeredWindow* layered, int layer, TWindow* window) {
    const THvLinkList<TWindow*>& list = layered->GetLayer(layer);
    for (auto it = list.BeginConst(); !(it == list.EndConst()); ++it)
        if (*it == window) return true;
    return false;
}

class TextWidgetTest : public WindowTest {
protected:
    // The window joins its parent before Init reads the fields. The description is a local, so it
    // only has to last until Init returns.
    TText* MakeText(TWindow* parent, const std::string& fields) {
        auto* text = new TText();
        parent->AddChild(text, false);
        Description description(fields);
        text->Init(description.Style());
        return text;
    }
    static TPoint OnLine(int line) { return TPoint(10, 20 * line + 10); }

    textfonts::TTestFonts fonts;
};

TEST_F(TextWidgetTest, FontFlagsAndDefaults) {
    // Without a font the text gets the default face at size 16, a given size of 0 becomes 12, and
    // 30.9 is cut to 30. The defflags value counts only while flags is absent, so the last case
    // ends with 2 and not 5.
    struct {
        const char* fields;
        const char* face;
        int size;
        int flags;
    } cases[] = {
        {"w=100, h=50", "__DEFAULT", 16, 0},
        {"w=100, h=50, font={'T', 0}", "T", 12, 0},
        {"w=100, h=50, font={'T', 30.9}, defflags=5", "T", 30, 5},
        {"w=100, h=50, defflags=5, flags=2", "__DEFAULT", 16, 2},
    };
    for (const auto& c : cases) {
        TText* text = MakeText(screen, c.fields);
        // The lines below use the graphic, so a missing one must stop the test.
        ASSERT_NE(text->GetGraphic(), nullptr) << c.fields;
        EXPECT_STREQ(text->GetGraphic()->GetFace().CStr(), c.face) << c.fields;
        EXPECT_EQ(text->GetGraphic()->GetBaseSize(), c.size) << c.fields;
        EXPECT_EQ(text->GetGraphic()->GetFlags(), c.flags) << c.fields;
    }
    TText* coloured = MakeText(screen, "w=100, h=50, label='ab', font={'T', 20, {1, 0.5, 0, 1}}, padding=3");
    const TTextRun& run = coloured->GetGraphic()->GetLines()[0]->runs[0];
    EXPECT_FLOAT_EQ(run.color.y, 0.5f);
    EXPECT_EQ(coloured->GetGraphic()->GetPadding(), 3);
    EXPECT_STREQ(coloured->GetText().CStr(), "ab");
    // Without translation the label is used as it stands.
    EXPECT_STREQ(MakeText(screen, "w=100, h=50, label='#Score'")->GetText().CStr(), "#Score");
}

TEST_F(TextWidgetTest, TranslatedLabels) {
    // A spreadsheet saved as XML, with one row: the key in the first cell and the shown text in
    // the second.
    const std::string workbook = R"(<?xml version="1.0"?>
<Workbook xmlns="urn:schemas-microsoft-com:office:spreadsheet"><Worksheet ss:Name="Strings"><Table>
  <Row><Cell><Data ss:Type="String">menu_title</Data></Cell><Cell><Data ss:Type="String">Jewels</Data></Cell></Row>
</Table></Worksheet></Workbook>)";
    TStringTable table;
    ASSERT_TRUE(table.LoadFromMemory(reinterpret_cast<const uint8_t*>(workbook.data()),
                                     static_cast<uint32_t>(workbook.size())));
    struct {
        const char* label;
        const char* shown;
    } cases[] = {{"#Score", "Score"}, {"12.5", "12.5"}, {"menu_title", "Jewels"}, {"", ""}, {"#", ""}};
    // A leading "#" is dropped, a key found in the table gives its text, and "12.5", which is not
    // in the table, comes back unchanged.
    for (const auto& c : cases)
        EXPECT_STREQ(TText::TranslateLabel(c.label, &table).CStr(), c.shown) << c.label;
}

TEST_F(TextWidgetTest, ZeroSizedTextIsReportedAndInert) {
    TText* text = MakeText(screen, "name='empty', label='hello', w=0, h=20");
    // A width of zero is enough to leave the widget without a graphic. The handlers and SetText
    // below must then do nothing: mouse events are not taken, and neither the label nor the new
    // text is kept.
    EXPECT_EQ(text->GetGraphic(), nullptr);
    EXPECT_NE(
        ReadLog().find("ERROR: Attempting to create text window of size(0,0): named 'empty', label 'hello'"),
        std::string::npos);
    EXPECT_FALSE(text->OnMouseDown(TPoint(0, 0)));
    EXPECT_FALSE(text->OnMouseMove(TPoint(0, 0)));
    text->SetText("other");
    EXPECT_TRUE(text->GetText().IsEmpty());
}

TEST_F(TextWidgetTest, LinksPressTheButtonsTheyName) {
    auto* dialog = PushDialog("dialog", TRect(0, 0, 400, 300));
    auto* ok = new FakeButton("ok", TRect(300, 0, 350, 20), &log);
    ok->log = &log;
    dialog->AddChild(ok, false);
    // An ordinary window with the name that the fourth link uses, to show that a name alone does
    // not make it pressable.
    Add(dialog, "plain", TRect(300, 50, 350, 70));
    TText* text = MakeText(dialog, std::string("w=200, h=120, ") + kLinks);
    // Drops whatever the setup logged, so the comparisons below see only the clicks.
    log.clear();

    // The press only remembers the link. The click goes to the button named by the link's id when
    // the release falls on the same link.
    EXPECT_TRUE(text->OnMouseDown(OnLine(0)));
    EXPECT_TRUE(text->OnMouseUp(OnLine(0)));
    EXPECT_EQ(log, (TLog{"ok:click"}));

    // Released over another link: nothing is pressed, but the release is taken.
    log.clear();
    EXPECT_TRUE(text->OnMouseDown(OnLine(0)));
    EXPECT_TRUE(text->OnMouseUp(OnLine(1)));
    EXPECT_TRUE(log.empty());

    // Link 2 names no window and link 3 a window that is not a button. Both presses and releases
    // are still taken, but each ends in an error line instead of a click.
    EXPECT_TRUE(text->OnMouseDown(OnLine(2)));
    EXPECT_TRUE(text->OnMouseUp(OnLine(2)));
    EXPECT_TRUE(text->OnMouseDown(OnLine(3)));
    EXPECT_TRUE(text->OnMouseUp(OnLine(3)));
    const std::string written = ReadLog();
    EXPECT_NE(written.find("ERROR: Command window missing not found"), std::string::npos);
    EXPECT_NE(written.find("ERROR: Command window plain not a derived class of TButton"), std::string::npos);
    EXPECT_TRUE(log.empty());

    // No link under the press: neither the press nor the release is taken.
    EXPECT_FALSE(text->OnMouseDown(OnLine(4)));
    EXPECT_FALSE(text->OnMouseUp(OnLine(4)));
}

TEST_F(TextWidgetTest, LeavingTheWindowOverALinkClearsTheHover) {
    auto* dialog = PushDialog("dialog", TRect(0, 0, 400, 300));
    // The text starts at 50, 50, so the point 60, 60 on the screen is 10, 10 in the window, on the
    // first line.
    TText* text = MakeText(dialog, std::string("x=50, y=50, w=200, h=120, ") + kLinks);
    Send(kEventMouseMove, 60, 60); // over "ok"
    EXPECT_STREQ(text->GetGraphic()->GetHoverLink().CStr(), "ok");
    Send(kEventMouseMove, 62, 61); // still over it
    EXPECT_STREQ(text->GetGraphic()->GetHoverLink().CStr(), "ok");
    Send(kEventMouseMove, 10, 10); // out of the window
    EXPECT_TRUE(text->GetGraphic()->GetHoverLink().IsEmpty());
    // Hovering makes the dialog track the text. Once the pointer has left, the tracking must have
    // ended too.
    EXPECT_FALSE(dialog->IsTracking(text));
}

TEST_F(TextWidgetTest, ScrollByFraction) {
    // Ten lines of 20 pixels in a box 70 high: three fit, the last page starts at line 7.
    TText* text =
        MakeText(screen, "w=100, h=70, label='a\\na\\na\\na\\na\\na\\na\\na\\na\\na', font={'T', 20}");
    // The doubled backslash reaches the description as an escape, which is read there as a line
    // feed, hence ten lines.
    ASSERT_EQ(text->GetGraphic()->GetLineCount(), 10);
    text->SetScroll(1.0f, 0);
    // A full scroll goes half a line past the start of the last page, 7 + 0.5, while a scroll of
    // zero stays exactly at the first line.
    EXPECT_FLOAT_EQ(text->GetGraphic()->GetFirstVisibleLine(), 7.5f);
    text->SetScroll(0.0f, 0);
    EXPECT_FLOAT_EQ(text->GetGraphic()->GetFirstVisibleLine(), 0.0f);
}

TEST_F(TextWidgetTest, ImageNamesScalesAndSizes) {
    // The options are appended after a "?", each with its own comma, and without options the name
    // stays as it is.
    EXPECT_STREQ(TImage::TextureName("a.png", true, true).CStr(), "a.png?alpha,mipmap,");
    EXPECT_STREQ(TImage::TextureName("a.png", false, true).CStr(), "a.png?mipmap,");
    EXPECT_STREQ(TImage::TextureName("a.png", true, false).CStr(), "a.png?alpha,");
    EXPECT_STREQ(TImage::TextureName("a.png", false, false).CStr(), "a.png");

    // The smaller of the two ratios is taken so that the whole image fits: 1024 / 512 = 2 against
    // 768 / 512 = 1.5 here, and 0.5 against 0.75 in the next case. An image without a size gives 1
    // instead of a division by zero.
    EXPECT_FLOAT_EQ(TImage::AutoScale(512, 512, 1024, 768), 1.5f);   // by height
    EXPECT_FLOAT_EQ(TImage::AutoScale(2048, 1024, 1024, 768), 0.5f); // by width
    EXPECT_FLOAT_EQ(TImage::AutoScale(0, 0, 1024, 768), 1.0f);

    int width = 0, height = 0;
    // The size is scaled first, to 150 by 75, and the sides are then swapped because the image is
    // turned.
    TImage::ScaledSize(100, 50, 1.5f, true, width, height);
    EXPECT_EQ(width, 75);
    EXPECT_EQ(height, 150);
    TImage::ScaledSize(3, 5, 0.5f, false, width, height); // 1.5 and 2.5 round up
    EXPECT_EQ(width, 2);
    EXPECT_EQ(height, 3);

    // Opaque until "alpha" says otherwise; made by the factory as an internal part.
    auto* image = static_cast<TImage*>(TImage::Create());
    screen->AddChild(image, false);
    EXPECT_TRUE(image->HasFlags(TWindow::kOpaqueCover | TWindow::kInternalPart));
    Description plain("w=20, h=10");
    image->Init(plain.Style());
    EXPECT_TRUE(image->HasFlags(TWindow::kOpaqueCover));
    EXPECT_EQ(image->GetWidth(), 20);
    // Made directly and without the internal part flag, unlike the one from the factory.
    auto* clear = new TImage(false);
    screen->AddChild(clear, false);
    Description withAlpha("w=20, h=10, alpha=true, hflip=true, vflip=true");
    clear->Init(withAlpha.Style());
    // The alpha field takes away the opaque cover flag, while the image above without that field
    // keeps it.
    EXPECT_FALSE(clear->HasFlags(TWindow::kOpaqueCover));
    EXPECT_FALSE(clear->HasFlags(TWindow::kInternalPart));
    EXPECT_EQ(clear->GetDrawFlags(), 0x13);

    // A texture sizes the window; turning it swaps the sides, turning it again is no change.
    image->SetImage(std::make_shared<textfonts::TPixelTexture>(100, 50), 1.5f);
    // 100 by 50 at a scale of 1.5. The 20 by 10 from the description no longer counts.
    EXPECT_EQ(image->GetWidth(), 150);
    EXPECT_EQ(image->GetHeight(), 75);
    image->SetRotate(true);
    EXPECT_EQ(image->GetWidth(), 75);
    EXPECT_EQ(image->GetHeight(), 150);
    image->SetRotate(true);
    EXPECT_EQ(image->GetWidth(), 75);
}

TEST_F(TextWidgetTest, LayeredWindowShowsOneLayer) {
    auto* layered = new TLayeredWindow(3);
    screen->AddChild(layered, false);
    // While layer -1 is selected, an added child goes into every layer. Otherwise it goes only
    // into the selected one, so the order of SelectLayer and Add matters here.
    layered->SelectLayer(-1);
    Probe* everywhere = Add(layered, "everywhere", TRect(0, 0, 10, 10));
    layered->SelectLayer(2);
    Probe* second = Add(layered, "second", TRect(0, 0, 10, 10));
    layered->SelectLayer(0);
    Probe* first = Add(layered, "first", TRect(0, 0, 10, 10));
    for (int layer = 0; layer < 3; ++layer)
        EXPECT_TRUE(InLayer(layered, layer, everywhere)) << layer;

    // Changing the layer shows the children in it and hides those that are only in others.
    layered->SelectLayer(2);
    EXPECT_TRUE(everywhere->IsShown());
    EXPECT_TRUE(second->IsShown());
    EXPECT_FALSE(first->IsShown());

    // Selecting the current layer again changes no flags.
    first->SetShown(true);
    // This is already the current layer, so "first", shown by hand, stays visible although it does
    // not belong here. The change to layer 1 further down hides it again.
    layered->SelectLayer(2);
    EXPECT_TRUE(first->IsShown());

    // Removing a child takes it out of each layer but does not destroy it. The test owns it from
    // here on and deletes it at the end.
    layered->RemoveChild(everywhere);
    for (int layer = 0; layer < 3; ++layer)
        EXPECT_FALSE(InLayer(layered, layer, everywhere)) << layer;
    layered->SelectLayer(1);
    EXPECT_FALSE(second->IsShown());
    EXPECT_FALSE(first->IsShown());
    delete everywhere;
}

} // namespace
} // namespace TS50::test
