#pragma once

#include <atomic>

namespace TS50 {

// The one way the engine binds late: a slot for the implementation of an interface that a lower
// module calls and a higher module (or a test) provides. The program's composition root binds the
// slots once at start-up (platform/sdl/EngineWiring), tests bind what they drive; an object that
// lives only as long as its subsystem binds itself and unbinds when it goes. Until a slot is bound,
// Peek answers null and the caller skips what the implementation would have done. Any thread may
// peek; binding happens on the main thread while nothing else runs.
template <class T> class TSlot {
public:
    explicit TSlot(const char* name) : m_name(name) {}
    TSlot(const TSlot&) = delete;
    TSlot& operator=(const TSlot&) = delete;

    T* Peek() const { return m_bound.load(std::memory_order_acquire); }
    void Bind(T* implementation) { m_bound.store(implementation, std::memory_order_release); }
    // Unbinds only when the given implementation is still the bound one.
    void Unbind(T* implementation) { m_bound.compare_exchange_strong(implementation, nullptr); }
    bool IsBound() const { return Peek() != nullptr; }
    const char* Name() const { return m_name; }

private:
    const char* m_name;
    std::atomic<T*> m_bound{nullptr};
};

} // namespace TS50
