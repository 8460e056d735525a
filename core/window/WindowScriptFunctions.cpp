/*
 * Lets Lua window scripts build and change the window tree. Creation runs on the script's stack of
 * parents: GenericCreate adds a window to the current parent and pushes it, so that windows
 * created next land inside it, PostCreate finishes it once its children exist, and the script's
 * "PopWindow" takes it off. Some functions act on that creation parent and so depend on being
 * called during creation; others search by name from the top modal window. A missing window or
 * manager makes a call do nothing or answer a neutral value.
 */
#include "core/window/WindowScriptFunctions.h"

#include "core/base/TTraceLog.h"
#include "core/render/TRenderer.h"
#include "core/render/TTexture.h"
#include "core/script/LuaBind.h"
#include "core/script/TLuaFunction.h"
#include "core/script/TLuaTable.h"
#include "core/script/TWindowScript.h"
#include "core/sound/TSound.h"
#include "core/window/LuaMessageBox.h"
#include "core/window/TButton.h"
#include "core/window/TImage.h"
#include "core/window/TLayeredWindow.h"
#include "core/window/TLuaMessageWrapper.h"
#include "core/window/TModalWindow.h"
#include "core/window/TSlider.h"
#include "core/window/TText.h"
#include "core/window/TTextEdit.h"
#include "core/window/TTextGraphic.h"
#include "core/window/TWindow.h"
#include "core/window/TWindowManager.h"
#include "core/window/TWindowStyle.h"

#include <algorithm>

namespace TS50 {

namespace {

// Can be null, so callers test it unless a window they already hold came from the manager.
TWindowManager* Manager() {
    return TWindowManager::PeekInstance();
}

TModalWindow* TopModal() {
    return Manager() ? Manager()->GetTopModal() : nullptr;
}

TWindow* CreationParent(lua_State* L) {
    TWindowScript* script = TWindowScript::FromState(L);
    return script ? script->GetCreationParent() : nullptr;
}

// A window on the creation stack must not be destroyed, because later children would be added to a
// dead parent. The stack can hold the same window twice, since GenericCreate pushes the current
// parent again after a failure.
bool IsOnCreationStack(TWindowScript* script, const TWindow* window) {
    const auto& stack = script->GetCreationStack();
    return std::find(stack.begin(), stack.end(), window) != stack.end();
}

TWindow* FindInTopModal(const str& name) {
    TModalWindow* top = TopModal();
    return top ? top->FindChildWindow(name, -1) : nullptr;
}

// A style over the table at `index`; the wrapper must outlive the style.
struct StyleAt {
    // The comma expression pushes a copy of the table before the wrapper takes it from the top of
    // the stack, so the argument itself stays in place. The member order matters: style keeps a
    // reference to table, which has to be constructed first and destroyed last.
    StyleAt(lua_State* L, int index) : table((lua_pushvalue(L, index), L)), style(table) {}
    TLuaTable table;
    TWindowStyle style;
};

// Adds the window to the current parent, reads its properties and makes it the current
// parent. A parent that refuses it gets a plain window configured from the same table.
bool AddCreatedWindow(lua_State* L, TWindowScript* script, TWindow* window) {
    TWindow* parent = script->GetCreationParent();
    if (!parent) {
        // With no parent to take the window over, it is deleted here.
        delete window;
        return false;
    }
    if (!parent->AddChild(window, true)) {
        window->SetFlags(window->GetFlags() & ~(TWindow::kInitPending | TWindow::kPostInitPending));
        window = TWindow::Create();
        // The replacement is a fresh window, so it needs the same pending flags that GenericCreate
        // gave the first one.
        window->SetFlags(window->GetFlags() | TWindow::kInitPending | TWindow::kPostInitPending);
        if (!parent->AddChild(window, true)) return false;
    }
    // Index 1 is the description table, which GenericCreate has already checked.
    StyleAt style(L, 1);
    // Init runs when the window already has its parent, and before any child can be created into
    // it.
    window->Init(style.style);
    script->PushCreationParent(window);
    // Set after Init, so that the script sees the size the window has now, when it lays out the
    // children.
    script->SetGlobalNumber("gDialogWidth", window->GetWidth());
    script->SetGlobalNumber("gDialogHeight", window->GetHeight());
    return true;
}

// Once the argument check has passed, each path pushes exactly one creation parent, to match the
// one "PopWindow" that follows. If the stack is [dialog] and a child fails, it becomes [dialog,
// dialog] and the pop restores [dialog]; without the second entry the pop would remove the dialog,
// and the child's later siblings would go to the wrong window.
int GenericCreate(lua_State* L) {
    TWindowScript* script = TWindowScript::FromState(L);
    if (!script || !lua_istable(L, 1)) return 0;
    str typeName;
    {
        StyleAt style(L, 1);
        typeName = style.style.GetString("typename", str(""));
    }
    // An unknown class gives a null creator and ends in the same error branch as a class that
    // cannot be created.
    TWindowScript::TWindowCreator creator = script->FindWindowCreator(typeName);
    TWindow* window = creator ? creator() : nullptr;
    // A class that cannot be created answers its own tag.
    if (creator && reinterpret_cast<const void*>(creator) == static_cast<const void*>(window))
        window = nullptr;
    if (window) {
        window->SetFlags(window->GetFlags() | TWindow::kInitPending | TWindow::kPostInitPending);
        if (AddCreatedWindow(L, script, window)) return 0;
    } else {
        TraceLog(str::Format("ERROR: GenericCreate cannot create a window of class '%s'", typeName));
    }
    // Nothing was created: the current parent stands in, so that the "PopWindow" that ends
    // this table's creation pops it and not the window above.
    script->PushCreationParent(script->GetCreationParent());
    return 0;
}

// Has to run while the finished window is still the creation parent: after its children are
// created and before it is popped.
int PostCreate(lua_State* L) {
    TWindow* parent = CreationParent(L);
    if (!parent || !lua_istable(L, 1)) return 0;
    StyleAt style(L, 1);
    parent->PostChildrenInit(style.style);
    return 0;
}

int RegisterHotkey(lua_State* L) {
    const str key = LuaToStr(L, 1);
    // An empty key registers nothing.
    if (TModalWindow* top = TopModal(); top && !key.IsEmpty()) top->SetHotKey(key, LuaToStr(L, 2));
    return 0;
}

int SetPosition(lua_State* L) {
    TWindow* window = FindInTopModal(LuaToStr(L, 1));
    if (!window) return 0;
    int x = LuaBind::Arg<int>::Truncate(lua_tonumber(L, 2));
    int y = LuaBind::Arg<int>::Truncate(lua_tonumber(L, 3));
    int width = window->GetWidth();
    int height = window->GetHeight();
    TWindow* parent = window->GetParent();
    // The position is resolved against the parent's size, with 0 in place of a missing parent.
    // Only the position is applied afterwards; the window keeps its size.
    TWindow::ResolveAxis(x, width, parent ? parent->GetWidth() : 0, false, false, parent != nullptr);
    TWindow::ResolveAxis(y, height, parent ? parent->GetHeight() : 0, false, false, parent != nullptr);
    window->MoveTo(x, y);
    return 0;
}

int SetWindowName(lua_State* L) {
    // Renames the window being created into, not the top modal window.
    if (TWindow* parent = CreationParent(L)) parent->SetName(LuaToStr(L, 1));
    return 0;
}

int FillRect(lua_State* L) {
    TRenderer* renderer = TRenderer::PeekInstance();
    if (!renderer || !lua_istable(L, 1) || !lua_istable(L, 2)) return 0;
    int r[4];
    float colour[4];
    for (int i = 0; i < 4; ++i) {
        // Indexes 1 and 2 count from the bottom of the stack, so they stay valid while elements
        // are pushed above them. An element missing from either table reads as 0.
        lua_rawgeti(L, 1, i + 1);
        r[i] = LuaBind::Arg<int>::Truncate(lua_tonumber(L, -1));
        lua_rawgeti(L, 2, i + 1);
        colour[i] = static_cast<float>(lua_tonumber(L, -1));
        // Takes off both elements read in this round, so the stack is level for the next one.
        lua_pop(L, 2);
    }
    TRect rect(r[0], r[1], r[2], r[3]);
    if (TWindow* screen = Manager() ? Manager()->GetScreenWindow() : nullptr)
        rect = TRect::Intersect(rect, screen->GetScreenRect());
    // The clip rectangle has to be popped again below, or it would also cut whatever is drawn
    // after this call.
    renderer->PushClipRect(rect);
    renderer->FillRect(rect, TVec4(colour[0], colour[1], colour[2], colour[3]));
    renderer->PopClipRect();
    return 0;
}

int SetWindowVisible(lua_State* L) {
    const str name = LuaToStr(L, 1);
    const bool visible = lua_toboolean(L, 2) != 0;
    // Searches the top modal window first and then each ancestor; the nearest match wins and ends
    // the search. The script gets true when a window was found, even if its visibility did not
    // change.
    for (TWindow* w = TopModal(); w; w = w->GetParent()) {
        TWindow* found = w->FindChildWindow(name, -1);
        if (!found) continue;
        found->SetShown(visible);
        if (!visible && TModalWindow::IsButton(found)) found->OnMouseLeave();
        // Needs no test for null: a window was found, so TopModal had a manager to ask.
        Manager()->InvalidateScreen();
        lua_pushboolean(L, 1);
        return 1;
    }
    lua_pushboolean(L, 0);
    return 1;
}

int RealSetFocus(lua_State* L) {
    TWindow* parent = CreationParent(L);
    // The search covers only the creation parent. If there is none, or the name is not found, null
    // is passed on to SetFocus; the call is not skipped.
    if (Manager()) Manager()->SetFocus(parent ? parent->FindChildWindow(LuaToStr(L, 1), -1) : nullptr);
    return 0;
}

int UpdateWindow(lua_State*) {
    if (Manager()) Manager()->InvalidateScreen();
    return 0;
}

// Answers the new window's tag: its closed message carries the tag, so a wait for the answer
// (DoModal, DisplayDialog) ends when the window closes; the tag also closes it by name.
int PushModal(lua_State* L) {
    const str name = LuaToStr(L, 1);
    // Without a manager no window is made and the script gets its own name back, so the answer is
    // a string either way.
    str answer = name;
    if (Manager()) {
        auto* modal = new TModalWindow();
        modal->SetName(name);
        answer = modal->GetTag();
        Manager()->PushModal(modal);
    }
    LuaPush(L, answer);
    return 1;
}

// Empties the top modal window but does not close it, so the script can fill it again. Size and
// position return to 0 so that nothing of the old layout carries over.
int ClearModalChildren(lua_State*) {
    if (TModalWindow* top = TopModal()) {
        top->DeleteTasks();
        top->DeleteChildren();
        top->SetSize(0, 0);
        top->MoveTo(0, 0);
    }
    return 0;
}

int GetWindowDepth(lua_State* L) {
    int depth = 0;
    // Counts the top modal window itself and every ancestor: a modal window inside a modal window
    // inside the screen gives 3, no modal window gives 0.
    for (TWindow* w = TopModal(); w; w = w->GetParent())
        ++depth;
    lua_pushnumber(L, depth);
    return 1;
}

int DoPopModal(lua_State* L) {
    if (Manager()) Manager()->CloseModal(LuaToStr(L, 1));
    return 0;
}

int CreateNamedMessage(lua_State* L) {
    // The number is the message type, in the place where CreateCloseMessage passes kCloseWindow; a
    // missing number reads as 0.
    PushMessageBox(
        L, new TMessage(LuaBind::Arg<int32_t>::Truncate(lua_tonumber(L, 1)), LuaToStr(L, 2), nullptr));
    return 1;
}

int CreateCloseMessage(lua_State* L) {
    TWindow* parent = CreationParent(L);
    // The name is taken now, from the window being created into, so a script has to make this
    // message during creation and can post it later. Outside creation the name is empty.
    PushMessageBox(L, new TMessage(kCloseWindow, parent ? parent->GetName() : str(""), nullptr));
    return 1;
}

// Queues a message box from the script; anything else is refused.
void QueueScriptMessage(lua_State* L, TWindow* window, const char* function) {
    if (!IsMessageBox(L, 1)) {
        TraceLog(str::Format("ERROR: %s expects a message made by CreateNamedMessage or CreateCloseMessage",
                             function));
        return;
    }
    if (!Manager()) return;
    // The wrapper is built from the top of the stack, so the message is pushed there again and
    // argument 1 is left alone.
    lua_pushvalue(L, 1);
    auto* wrapper = new TLuaMessageWrapper(L);
    if (window) wrapper->SetWindow(window);
    Manager()->PostMessage(wrapper);
}

int PostMessage(lua_State* L) {
    QueueScriptMessage(L, nullptr, "PostMessage");
    return 0;
}

int PostMessageToParent(lua_State* L) {
    TModalWindow* top = TopModal();
    // If there is no modal window, or it has no parent, the target is null and the message is
    // posted as PostMessage would post it.
    QueueScriptMessage(L, top ? top->GetParent() : nullptr, "PostMessageToParent");
    return 0;
}

int DestroyWindow(lua_State* L) {
    TWindowScript* script = TWindowScript::FromState(L);
    TWindow* parent = script ? script->GetCreationParent() : nullptr;
    TWindow* window = parent ? parent->FindChildWindow(LuaToStr(L, 1), -1) : nullptr;
    // A window found here also proves that script is not null, which the creation stack test below
    // relies on.
    if (!window || !Manager()) return 0;
    // A window that windows are being created into stays until its creation ends.
    if (IsOnCreationStack(script, window)) {
        TraceLog(str::Format("ERROR: DestroyWindow refuses window '%s' while windows are created into it",
                             window->GetName()));
        return 0;
    }
    // Detached before it is handed over for destruction, so that searches through the parent no
    // longer find it.
    if (TWindow* owner = window->GetParent()) owner->RemoveChild(window);
    Manager()->SafeDestroyWindow(window);
    return 0;
}

int GetLabel(lua_State* L) {
    const str name = LuaToStr(L, 1);
    // No modal window answers an empty string, while a failed search answers a marker built from
    // the name: "Title" gives "Title_is_not_found".
    if (!TopModal()) {
        LuaPush(L, str(""));
        return 1;
    }
    TWindow* window = FindInTopModal(name);
    if (!window)
        LuaPush(L, str(name) += str("_is_not_found"));
    else if (TText* text = CheckedCast<TText>(window))
        LuaPush(L, text->GetText());
    else if (TButton* button = CheckedCast<TButton>(window))
        LuaPush(L, button->GetLabel());
    else
        LuaPush(L, str(name) += str("_is_not_a_TText_window_or_TButton"));
    return 1;
}

int SetLabel(lua_State* L) {
    TWindow* window = FindInTopModal(LuaToStr(L, 1));
    // A name that is missing, or belongs to neither a text nor a button, changes nothing and
    // reports nothing, unlike GetLabel.
    if (TText* text = CheckedCast<TText>(window))
        text->SetText(LuaToStr(L, 2));
    else if (TButton* button = CheckedCast<TButton>(window))
        button->SetLabel(LuaToStr(L, 2));
    return 0;
}

// The markup that shows a text as it is (a player's name in a label).
int EscapeMarkup(lua_State* L) {
    LuaPush(L, TTextGraphic::EscapeMarkup(LuaToStr(L, 1)));
    return 1;
}

int SetCommand(lua_State* L) {
    // The function is argument 2 and is copied to the top for the wrapper. The wrapper then has
    // one owner: the button's action if a button is found, otherwise this function, which deletes
    // it.
    lua_pushvalue(L, 2);
    auto* function = new TLuaFunction(L);
    if (TButton* button = CheckedCast<TButton>(FindInTopModal(LuaToStr(L, 1))))
        button->SetAction(new TButton::LuaAction(function));
    else
        delete function;
    return 0;
}

// The first button of that name in the top modal window or its ancestors' trees.
TButton* FindButtonUpward(const str& name) {
    // The first window of that name decides. If it is not a button the answer is null, and the
    // ancestors further up are not searched.
    for (TWindow* w = TopModal(); w; w = w->GetParent())
        if (TWindow* found = w->FindChildWindow(name, -1)) return CheckedCast<TButton>(found);
    return nullptr;
}

int GetButtonToggleState(lua_State* L) {
    TButton* button = FindButtonUpward(LuaToStr(L, 1));
    // A button that is not found reads as off.
    lua_pushboolean(L, button && button->IsOn() ? 1 : 0);
    return 1;
}

int SetButtonToggleState(lua_State* L) {
    const str name = LuaToStr(L, 1);
    const bool on = lua_toboolean(L, 2) != 0;
    // Does not stop at the first match as FindButtonUpward does: each level is searched and its
    // match set. The same button may be reached from several levels, which is harmless because the
    // state is set and not flipped.
    for (TWindow* w = TopModal(); w; w = w->GetParent())
        if (TButton* button = CheckedCast<TButton>(w->FindChildWindow(name, -1))) button->SetToggleState(on);
    return 0;
}

int SetBitmap(lua_State* L) {
    if (TImage* image = CheckedCast<TImage>(FindInTopModal(LuaToStr(L, 1))))
        image->SetImage(TTexture::Get(LuaToStr(L, 2)), static_cast<float>(lua_tonumber(L, 3)));
    return 0;
}

int ImageLoaded(lua_State* L) {
    TImage* image = CheckedCast<TImage>(FindInTopModal(LuaToStr(L, 1)));
    // Tells whether the image has a texture at all; a missing window, or one that is not an image,
    // answers false.
    lua_pushboolean(L, image && image->GetTexture() ? 1 : 0);
    return 1;
}

int DoSelectLayer(lua_State* L) {
    if (TLayeredWindow* layered = CheckedCast<TLayeredWindow>(CreationParent(L)))
        layered->SelectLayer(LuaBind::Arg<int>::Truncate(lua_tonumber(L, 1)));
    return 0;
}

int PlaySound(lua_State* L) {
    if (std::shared_ptr<TSound> sound = TSound::Get(LuaToStr(L, 1))) sound->Play(false, 0.0f);
    return 0;
}

int DoFitToChildren(lua_State* L) {
    // Measures the children present now, so a script calls it after creating them.
    if (TWindow* parent = CreationParent(L)) parent->FitToChildren();
    return 0;
}

} // namespace

void RegisterWindowScriptFunctions(TWindowScript& script) {
    script.RegisterFunction("PostCreate", &PostCreate);
    // The string is the name Lua sees; here and for "_SetBitmap" it differs from the C++
    // function's name.
    script.RegisterFunction("_RegisterHotkey", &RegisterHotkey);
    script.RegisterFunction("SetPosition", &SetPosition);
    script.RegisterFunction("SetWindowName", &SetWindowName);
    script.RegisterFunction("FillRect", &FillRect);
    script.RegisterFunction("SetWindowVisible", &SetWindowVisible);
    script.RegisterFunction("RealSetFocus", &RealSetFocus);
    script.RegisterFunction("UpdateWindow", &UpdateWindow);
    script.RegisterFunction("PushModal", &PushModal);
    script.RegisterFunction("ClearModalChildren", &ClearModalChildren);
    script.RegisterFunction("GetWindowDepth", &GetWindowDepth);
    script.RegisterFunction("DoPopModal", &DoPopModal);
    script.RegisterFunction("GenericCreate", &GenericCreate);
    script.RegisterFunction("CreateNamedMessage", &CreateNamedMessage);
    script.RegisterFunction("CreateCloseMessage", &CreateCloseMessage);
    script.RegisterFunction("PostMessage", &PostMessage);
    script.RegisterFunction("PostMessageToParent", &PostMessageToParent);
    script.RegisterFunction("DestroyWindow", &DestroyWindow);
    script.RegisterFunction("DoFitToChildren", &DoFitToChildren);
    script.RegisterFunction("GetLabel", &GetLabel);
    script.RegisterFunction("SetLabel", &SetLabel);
    script.RegisterFunction("EscapeMarkup", &EscapeMarkup);
    script.RegisterFunction("_SetBitmap", &SetBitmap);
    script.RegisterFunction("ImageLoaded", &ImageLoaded);
    script.RegisterFunction("DoSelectLayer", &DoSelectLayer);
    script.RegisterFunction("SetCommand", &SetCommand);
    script.RegisterFunction("PlaySound", &PlaySound);
    script.RegisterFunction("GetButtonToggleState", &GetButtonToggleState);
    script.RegisterFunction("SetButtonToggleState", &SetButtonToggleState);
    // The built-in classes; a class the game registered already keeps its own.
    const std::pair<const char*, TWindowScript::TWindowCreator> classes[] = {
        {"Slider", &TSlider::Create}, {"Bitmap", &TImage::Create},      {"Button", &TButton::Create},
        {"Text", &TText::Create},     {"TextEdit", &TTextEdit::Create}, {"Window", &TWindow::Create},
    };
    for (const auto& [name, creator] : classes)
        if (!script.FindWindowCreator(str(name))) script.RegisterWindowType(str(name), creator);
    CreateMessageMetatable(script.GetOwnState());
}

} // namespace TS50
