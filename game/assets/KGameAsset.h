#pragma once

#include "core/base/str.h"

namespace TS50 {

// When a record reads its media: at once, or only when it is first asked for
// (KGameLibrary::GetAsset) or the loading screen's walk passes its row.
enum class KMediaRead { kAtOnce, kWhenAsked };

// One entry of the game's asset library: its kind, its name (the key in the library) and the
// group of the list row that made it (empty for none). Subclasses hold the engine object.
class KGameAsset {
public:
    enum {
        kSound = 1,
        kMusic = 2,
        kImage = 3,
        kAnimation = 4,
        kMap = 5,
    };

    KGameAsset(int kind, const str& name);
    virtual ~KGameAsset();
    KGameAsset(const KGameAsset&) = delete;
    KGameAsset& operator=(const KGameAsset&) = delete;

    int GetKind() const { return m_kind; }
    void SetKind(int kind) { m_kind = kind; }
    const str& GetName() const { return m_name; }
    void SetName(const str& name) { m_name = name; }
    const str& GetGroup() const { return m_group; }
    void SetGroup(const str& group) { m_group = group; }

    // Looks the engine object up again by name and keeps it (the library's resource rebuild).
    virtual void Refresh() {}
    // True while the engine object is missing (its file was not there when the record was made, or
    // the record was made to read it when asked).
    virtual bool IsMissing() const { return false; }

private:
    int m_kind;
    str m_name;
    str m_group;
};

} // namespace TS50
