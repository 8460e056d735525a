#pragma once

#include "core/base/TMutex.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace TS50 {

// The process-wide map from lower-case engine paths to locations, the exclusion set and the folder
// roots behind the path prefixes. Every member takes the lock it needs; the index lock is
// recursive, so a caller may hold it across several calls.
class TFileIndex {
public:
    static TFileIndex& GetInstance();

    TMutex& IndexLock() { return m_indexLock; }

    // The stored location, empty when absent.
    std::string Find(const std::string& key);
    void Store(const std::string& key, const std::string& location);
    void Erase(const std::string& key);
    void Clear();
    // One step of a key-order walk (see FindFiles).
    bool Next(const std::string& folder, std::string& cursor, bool recursive);

    bool IsExcluded(const std::string& key);
    void AddExclusions(const char* text, uint32_t length);
    void ClearExclusions();

    void SetRoots(const std::string& user, const std::string& common, const std::string& desktop);
    std::string UserRoot();
    std::string CommonRoot();
    std::string DesktopRoot();

    // ASCII lower-case, as index keys are spelled.
    static std::string ToKey(const std::string& path);

private:
    TMutex m_indexLock;
    TMutex m_exclusionLock;
    std::map<std::string, std::string> m_index;
    std::set<std::string> m_excluded;
    std::string m_userRoot;
    std::string m_commonRoot;
    std::string m_desktopRoot;
};

} // namespace TS50
