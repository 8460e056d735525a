#pragma once

namespace TS50 {

// The engine's run-time type tag: a unique function address per class. Creatable classes use
// their creation function, the others their own ClassId function.
using TClassId = const void* (*)();

// The tag of a function's address (creation functions and ClassId functions alike).
template <class F> TClassId ClassIdOf(F* function) {
    return reinterpret_cast<TClassId>(function);
}

// A checked downcast: the object when it is not null and is a T, else null.
template <class T, class U> T* CheckedCast(U* object) {
    return object && object->IsA(T::ClassId()) ? static_cast<T*>(object) : nullptr;
}

} // namespace TS50
