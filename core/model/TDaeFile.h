#pragma once

#include "core/base/str.h"
#include "core/model/TContainerFileImpl.h"

#include <mutex>

namespace TS50 {

// A container read from a COLLADA 1.4 ".dae" document: the document is parsed (within the limits of
// DaeDocument.h), its root checked to be "COLLADA", and one import (TDaeImporter) builds its meshes,
// skinned meshes, models and animations, which are registered like a .z3d file's. A partial import
// keeps and registers what it made, with load state 2. A file that cannot be read, is refused or is
// no COLLADA document fails (state 2) with a trace-log line, having made nothing; a new load request
// reads it again. Once an import has run, the container answers from it.
class TDaeFile : public TContainerFileImpl {
public:
    explicit TDaeFile(const str& fileName) : m_fileName(fileName) {}

    static const void* ClassId();

    const char* GetClassName() const override { return "TDaeFile"; }
    bool IsA(TClassId id) const override { return id == &TDaeFile::ClassId || TContainerFileImpl::IsA(id); }
    bool IsKindOf(TClassId id) const override { return IsA(id); }

    // Reads and imports the document (on the loader's thread for a queued load); sets the load
    // state, last, and answers whether it is 1.
    bool DoLoad() override;
    const str& GetFileName() const override { return m_fileName; }

private:
    // The state the import left, or kNotLoaded when there was none to run.
    int Import();

    str m_fileName;
    std::mutex m_readLock;
    int m_importResult = kNotLoaded; // under m_readLock
};

} // namespace TS50
