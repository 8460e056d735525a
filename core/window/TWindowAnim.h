#pragma once

#include "core/system/TAnimTask.h"

namespace TS50 {

class TWindow;

// A window's update task: each step is the window's Update. It ends once the window is gone.
class TWindowAnim : public TAnimTask {
public:
    explicit TWindowAnim(TWindow* window);
    ~TWindowAnim() override;

    bool Step() override;
    TWindow* GetWindow() const { return m_window; }
    // The window is being destroyed: the task ends at its next step.
    void ForgetWindow() { m_window = nullptr; }

private:
    TWindow* m_window;
};

} // namespace TS50
