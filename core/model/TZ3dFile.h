#pragma once

#include "core/base/str.h"
#include "core/model/TContainerFileImpl.h"

#include <mutex>

namespace TsProtoBuf {
class Z3dFile;
}

namespace TS50 {

// A container read from the engine's own ".z3d" format: one Z3dFile message, read whole and
// parsed in one call, whose scene messages become the container's objects. A file that cannot be
// read, or is damaged, truncated or incomplete, or whose load would take more memory than its size
// allows (Z3dLoadAllowance, measured before anything is parsed), is refused whole (load state 2,
// nothing built or registered) with a trace-log line saying why. Of the records built, those refused
// say why in the log, up to kZ3dMostRecordLines lines a file and one line counting the rest. A
// container reads its file once.
class TZ3dFile : public TContainerFileImpl {
public:
    explicit TZ3dFile(const str& fileName) : m_fileName(fileName) {}

    static const void* ClassId();

    const char* GetClassName() const override { return "TZ3dFile"; }
    bool IsA(TClassId id) const override { return id == &TZ3dFile::ClassId || TContainerFileImpl::IsA(id); }
    bool IsKindOf(TClassId id) const override { return IsA(id); }

    // Reads the file into the collections (on the loader's thread for a queued load); sets the
    // load state, last, and answers whether it is 1.
    bool DoLoad() override;
    const str& GetFileName() const override { return m_fileName; }

private:
    bool Read();
    void Build(const TsProtoBuf::Z3dFile& file);

    str m_fileName;
    std::mutex m_readLock;
    int m_readResult = 0; // the load state the one read left, under m_readLock
};

} // namespace TS50
