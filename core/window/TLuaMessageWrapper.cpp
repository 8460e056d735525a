/*
 * Copies kind, command and window out of a message boxed in a Lua value, once, at construction, so
 * a later change to the box does not show in the wrapper's getters.
 */
#include "core/window/TLuaMessageWrapper.h"

#include "core/window/LuaMessageBox.h"

namespace TS50 {

TLuaMessageWrapper::TLuaMessageWrapper(lua_State* L) : TMessage(), m_lua(L) {
    if (TMessage* boxed = GetBoxedMessage()) {
        SetKind(boxed->GetKind());
        SetCommand(boxed->GetCommand());
        SetWindow(boxed->GetWindow());
    }
}

TLuaMessageWrapper::~TLuaMessageWrapper() = default;

TClassId TLuaMessageWrapper::ClassId() {
    return ClassIdOf(&TLuaMessageWrapper::ClassId);
}

const char* TLuaMessageWrapper::GetTypeName() const {
    return "TLuaMessageWrapper";
}

bool TLuaMessageWrapper::IsA(TClassId id) const {
    return id == ClassId() || TMessage::IsA(id);
}

bool TLuaMessageWrapper::IsKindOf(TClassId id) const {
    // The qualified call bypasses the override above; a plain IsA(id) would accept the wrapper's
    // own id.
    return TMessage::IsA(id);
}

TMessage* TLuaMessageWrapper::GetBoxedMessage() const {
    return static_cast<TMessage*>(m_lua.GetUserData());
}

} // namespace TS50
