/*
 * Gives messages their construction and run-time type checks; IsKindOf goes through the virtual
 * IsA, so a subclass overriding just IsA changes both answers.
 */
#include "core/window/TMessage.h"

namespace TS50 {

TMessage::TMessage(int32_t kind, const str& command, TWindow* window)
    : m_kind(kind), m_command(command), m_window(window) {}

TMessage::~TMessage() = default;

TMessage* TMessage::Create() {
    return new TMessage();
}

TClassId TMessage::ClassId() {
    return ClassIdOf(&TMessage::Create);
}

const char* TMessage::GetTypeName() const {
    return "TMessage";
}

bool TMessage::IsA(TClassId id) const {
    return id == ClassId();
}

bool TMessage::IsKindOf(TClassId id) const {
    return IsA(id);
}

} // namespace TS50
