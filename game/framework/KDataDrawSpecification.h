#pragma once

#include "core/base/TVec4.h"
#include "core/base/str.h"

#include <map>
#include <memory>

class TiXmlDocument;

namespace TS50 {

class KEntityDisplay;

// The process-wide store of draw specifications: placement values (position, rotation, scale,
// flip, layer, alpha, tint, registration point) that a display entity whose name equals the
// specification's id takes on. They are read from "drawspecification.xml" and the files it
// includes; the level editor writes moved positions back into the same files.
class KDataDrawSpecification {
public:
    struct sSpecification {
        int positionX = 0;
        int positionY = 0;
        bool absolute = true;
        float rotation = 0; // degrees, whole
        float shearX = 0;
        float shearY = 0;
        float scaleX = 1;
        float scaleY = 1;
        bool horizontalFlip = false;
        int layer = 1;
        float alpha = 1;
        TVec4 tint{1, 1, 1, 1};
        bool hasRegistrationPoint = false;
        int registrationX = 0;
        int registrationY = 0;
    };

    KDataDrawSpecification();
    virtual ~KDataDrawSpecification();
    KDataDrawSpecification(const KDataDrawSpecification&) = delete;
    KDataDrawSpecification& operator=(const KDataDrawSpecification&) = delete;

    static std::shared_ptr<KDataDrawSpecification> GetInstance();

    // Loads a file (a path below the asset root) with its includes and link nodes. Without
    // reload, does nothing once anything is loaded; with reload, forgets everything first. The
    // first definition of an id wins, so a file's own definitions beat those of its includes.
    void LoadFile(const str& path, bool reload);
    bool HasSpecification(const str& id) const;
    // A copy of the record; for an id the store lacks, the defaults with the tint (0, 0, 0, 0).
    sSpecification GetSpecification(const str& id) const;
    // Lets the entity and its whole subtree take their specifications again.
    void ApplyToTree(const std::shared_ptr<KEntityDisplay>& entity);

    // Writes the positions of the subtree's entities that carry an applied specification into
    // the file (below "assets/") and the files its "includes" name: every element of an id in
    // the first file, in include order and then the file itself, that has it. An id no file has
    // gets a new "specification" element in the file itself. Names that are absolute or climb
    // out of the asset folder are refused.
    void SaveFiles(const str& fileName, const std::shared_ptr<KEntityDisplay>& entity);
    // One file of a save; creation adds the ids that no element matched.
    void SaveFile(const str& name, bool creation, const std::shared_ptr<KEntityDisplay>& entity);
    // Updates the document from the subtree; false when the document has no root to write into.
    bool WriteEntity(TiXmlDocument& document, bool creation, KEntityDisplay& entity);

private:
    std::map<str, sSpecification> m_specifications;
    // The ids written during the current save.
    std::map<str, bool> m_saved;
};

} // namespace TS50
