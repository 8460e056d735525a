/*
 * Keeps the path index in a sorted map, so entries sharing a folder prefix lie side by side and
 * Next can walk them with just the last key as its state. Find and the root getters return copies,
 * which stay valid after the lock is released. Find, Store, Erase and IsExcluded use the key as
 * given, while AddExclusions runs its names through ToKey, so callers of the others must
 * lower-case first.
 */
#include "core/files/TFileIndex.h"

#include "core/base/TMutexLock.h"

namespace TS50 {

TFileIndex& TFileIndex::GetInstance() {
    static TFileIndex instance;
    return instance;
}

std::string TFileIndex::Find(const std::string& key) {
    TMutexLock lock(m_indexLock);
    auto it = m_index.find(key);
    return it == m_index.end() ? std::string() : it->second;
}

void TFileIndex::Store(const std::string& key, const std::string& location) {
    TMutexLock lock(m_indexLock);
    m_index[key] = location;
}

void TFileIndex::Erase(const std::string& key) {
    TMutexLock lock(m_indexLock);
    m_index.erase(key);
}

void TFileIndex::Clear() {
    TMutexLock lock(m_indexLock);
    m_index.clear();
}

bool TFileIndex::Next(const std::string& folder, std::string& cursor, bool recursive) {
    TMutexLock lock(m_indexLock);
    // An empty cursor starts at the folder. Otherwise the walk resumes at the cursor, or at the
    // next key if that one was erased between calls.
    auto it = m_index.lower_bound(cursor.empty() ? folder : cursor);
    if (it != m_index.end() && it->first == cursor) ++it;
    // For folder "data" the slash search starts at index 5, so "data/a.txt" is kept and
    // "data/sub/a.txt" is skipped.
    if (!recursive) {
        // Skip entries in subfolders: keys with a "/" past the folder part.
        while (it != m_index.end() && it->first.size() > folder.size() + 1 &&
               it->first.find('/', folder.size() + 1) != std::string::npos)
            ++it;
    }
    // The skip above does not stop at the folder's end, so the prefix test has to follow it.
    if (it == m_index.end() || it->first.compare(0, folder.size(), folder) != 0) return false;
    cursor = it->first;
    return true;
}

bool TFileIndex::IsExcluded(const std::string& key) {
    TMutexLock lock(m_exclusionLock);
    return m_excluded.count(key) != 0;
}

void TFileIndex::AddExclusions(const char* text, uint32_t length) {
    TMutexLock lock(m_exclusionLock);
    auto isSeparator = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    uint32_t i = 0;
    while (i < length) {
        while (i < length && isSeparator(text[i]))
            ++i;
        uint32_t start = i;
        while (i < length && !isSeparator(text[i]))
            ++i;
        // Only separators were left, so there is no further token.
        if (i == start) break;
        std::string token = ToKey(std::string(text + start, i - start));
        // This token drops the names gathered so far: "A.txt -* B.txt" leaves just "b.txt".
        if (token == "-*")
            m_excluded.clear();
        else
            m_excluded.insert(token);
    }
}

void TFileIndex::ClearExclusions() {
    TMutexLock lock(m_exclusionLock);
    m_excluded.clear();
}

void TFileIndex::SetRoots(const std::string& user, const std::string& common, const std::string& desktop) {
    TMutexLock lock(m_indexLock);
    m_userRoot = user;
    m_commonRoot = common;
    m_desktopRoot = desktop;
}

std::string TFileIndex::UserRoot() {
    TMutexLock lock(m_indexLock);
    return m_userRoot;
}

std::string TFileIndex::CommonRoot() {
    TMutexLock lock(m_indexLock);
    return m_commonRoot;
}

std::string TFileIndex::DesktopRoot() {
    TMutexLock lock(m_indexLock);
    return m_desktopRoot;
}

std::string TFileIndex::ToKey(const std::string& path) {
    std::string key = path;
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return key;
}

} // namespace TS50
