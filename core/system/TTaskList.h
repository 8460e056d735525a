#pragma once

#include <list>

namespace TS50 {

class TTask;

// Runs its tasks once per pass and owns them: a task that finishes is deleted. Removals and
// deletions asked for during a pass take effect after it.
class TTaskList {
public:
    TTaskList() = default;
    TTaskList(const TTaskList&) = delete;
    TTaskList& operator=(const TTaskList&) = delete;
    ~TTaskList();

    // Appends; the list takes ownership.
    void AddTask(TTask* task);
    // Takes the task out without deleting it; false when it is not in the list.
    bool RemoveTask(TTask* task);
    // One pass: 0 update, 1 draw.
    void Update(int pass);
    void DeleteAll();

    bool Contains(const TTask* task) const;
    int Size() const { return static_cast<int>(m_tasks.size()); }
    bool IsUpdating() const { return m_updating; }

private:
    static bool Has(const std::list<TTask*>& list, const TTask* task);

    bool m_updating = false;
    std::list<TTask*> m_tasks;
    std::list<TTask*> m_removals;
    std::list<TTask*> m_deletions;
};

} // namespace TS50
