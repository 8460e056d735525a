#pragma once

#include <cstdint>
#include <memory>

namespace TS50 {

// A pausable millisecond clock on the platform time. Pausing a clock freezes everything timed
// by it. A new clock is paused, reads 0 and starts from 0 at its first Resume.
class TClock : public std::enable_shared_from_this<TClock> {
public:
    static const void* ClassId();
    static std::shared_ptr<TClock> Create();

    TClock() = default;
    virtual ~TClock() = default;

    virtual const char* GetClassName() const { return "TClock"; }
    virtual bool IsA(const void* classId) const { return classId == ClassId(); }
    virtual bool IsKindOf(const void* classId) const { return IsA(classId); }

    virtual void Resume();
    // Returns whether the clock was already paused.
    virtual bool Pause();
    // Back to 0, paused.
    virtual void Stop();
    virtual int GetTime() const;
    // Sets the current value; a paused clock stays paused.
    virtual void Reset(int value);

    bool IsPaused() const { return m_paused; }

private:
    bool m_paused = true;
    bool m_started = false;
    std::uint32_t m_platformAtReset = 0;
    int m_valueAtReset = 0;
    int m_valueWhenPaused = 0;
    int m_pausedDuration = 0;
    std::uint32_t m_platformAtPause = 0;
};

} // namespace TS50
