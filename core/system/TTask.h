#pragma once

namespace TS50 {

// Work that happens over time without a thread of its own, run by a TTaskList once per pass.
class TTask {
public:
    TTask() = default;
    TTask(const TTask&) = delete;
    TTask& operator=(const TTask&) = delete;
    virtual ~TTask() = default;

    // Whether the task runs in this pass (0 update, 1 draw).
    virtual bool IsReady(int pass) { return true; }
    // False when the task is finished; the list then removes and deletes it.
    virtual bool Run() = 0;
};

} // namespace TS50
