/*
 * Walks the tasks in list order and deletes those whose Run reports the end. During a pass,
 * removals and deletions are only noted in side lists, so the walk's next entry stays valid.
 * Update settles both lists once the walk is over.
 */
#include "core/system/TTaskList.h"

#include "core/system/TTask.h"

#include <algorithm>
#include <iterator>

namespace TS50 {

TTaskList::~TTaskList() {
    DeleteAll();
}

bool TTaskList::Has(const std::list<TTask*>& list, const TTask* task) {
    return std::find(list.begin(), list.end(), task) != list.end();
}

bool TTaskList::Contains(const TTask* task) const {
    return Has(m_tasks, task);
}

void TTaskList::AddTask(TTask* task) {
    if (task) m_tasks.push_back(task);
}

bool TTaskList::RemoveTask(TTask* task) {
    auto it = std::find(m_tasks.begin(), m_tasks.end(), task);
    if (it == m_tasks.end()) return false;
    if (m_updating) {
        // Contains and Size still count the task until the pass ends.
        if (!Has(m_removals, task)) m_removals.push_back(task);
    } else {
        m_tasks.erase(it);
    }
    return true;
}

void TTaskList::Update(int pass) {
    m_updating = true;
    for (auto it = m_tasks.begin(); it != m_tasks.end();) {
        // Stepping on first lets the current entry be erased. A task appended by Run still gets
        // its turn in this pass, unless the last entry appended it.
        auto current = it++;
        TTask* task = *current;
        if (Has(m_removals, task)) continue;
        if (!task->IsReady(pass) || task->Run()) continue;
        m_tasks.erase(current);
        // Run may have called DeleteAll, which noted this very task; left there, it would be
        // deleted twice.
        m_deletions.remove(task);
        m_removals.remove(task);
        delete task;
    }
    m_updating = false;

    std::list<TTask*> removals;
    removals.swap(m_removals);
    for (TTask* task : removals)
        RemoveTask(task);

    std::list<TTask*> deletions;
    deletions.swap(m_deletions);
    for (TTask* task : deletions)
        delete task;
}

void TTaskList::DeleteAll() {
    if (m_updating) {
        for (TTask* task : m_tasks) {
            if (!Has(m_removals, task)) m_removals.push_back(task);
            if (!Has(m_deletions, task)) m_deletions.push_back(task);
        }
        return;
    }
    // Taken out first, so that a task's destructor finds the list consistent.
    std::list<TTask*> tasks;
    tasks.swap(m_tasks);
    for (TTask* task : tasks)
        delete task;
}

} // namespace TS50
