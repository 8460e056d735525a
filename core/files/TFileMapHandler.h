#pragma once

#include "core/base/str.h"

#include <memory>

namespace TS50 {

class TFileMapData;

// One mounted pack (".hvp"): its mapping and the path it was mounted from. The mounted packs form
// one process-wide list; a pack's position in it is the slot its members' locations name.
class TFileMapHandler {
public:
    virtual ~TFileMapHandler();

    // Mounts the packs of a folder (names containing ".hvp", in name order), each as "::" + folder
    // + "/" + name. The start-up scan calls it for the assets folder before indexing loose files.
    static void MountFolder(const str& diskFolder);

    // Reads a pack's table into the file index and maps it. A pack that does not open or carries
    // another magic is ignored; a damaged table is refused whole (logged). False in both cases.
    static bool Mount(const str& path);

    // The mapping of a slot (null when the slot is not listed); holders keep it alive.
    static std::shared_ptr<TFileMapData> GetMapping(int slot);

    const str& Path() const { return m_path; }

private:
    std::shared_ptr<TFileMapData> m_mapping;
    str m_path;
};

} // namespace TS50
