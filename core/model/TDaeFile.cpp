/*
 * Turns a COLLADA file on disk into the container's cameras, models, meshes and animations. DoLoad
 * serialises the work with a lock and keeps the outcome, and Import does the reading: open, check
 * the size, parse, check the root, run the importer, take over its lists and register them. A
 * failure before the importer runs leaves kNotLoaded as the kept outcome, which is what allows a
 * later attempt.
 */
#include "core/model/TDaeFile.h"

#include "core/base/TTraceLog.h"
#include "core/files/TFile.h"
#include "core/model/DaeDocument.h"
#include "core/model/TDaeImporter.h"

#include <cstring>
#include <tinyxml.h>
#include <vector>

namespace TS50 {

const void* TDaeFile::ClassId() {
    return reinterpret_cast<const void*>(&TDaeFile::ClassId);
}

bool TDaeFile::DoLoad() {
    if (GetLoadState() != kNotLoaded) return GetLoadState() == kLoaded;
    std::lock_guard<std::mutex> lock(m_readLock);
    // A thread that waited on the lock finds the kept result of a finished import and takes it, so
    // the lists are not filled twice.
    if (m_importResult == kNotLoaded) m_importResult = Import();
    // Nothing imported: failed now, and read again when a new load is asked for.
    const int state = m_importResult == kNotLoaded ? kLoadFailed : m_importResult;
    // Set after the lists are filled and registered, because whoever sees the new state may use
    // them at once.
    SetLoadState(state);
    return state == kLoaded;
}

int TDaeFile::Import() {
    const char* name = m_fileName.CStr();
    if (m_fileName.IsEmpty()) {
        TraceLog("TDaeFile : a container without a file name cannot be read");
        return kNotLoaded;
    }
    TFile file;
    if (!file.Open(m_fileName, kFileRead)) {
        TraceLog(str::Printf("TDaeFile : %s could not be opened", name));
        return kNotLoaded;
    }
    const uint32_t length = file.GetLength();
    // Tested before the buffer is allocated, so the file's length cannot ask for more memory than
    // the limit.
    if (length > kDaeMaxFileBytes) {
        TraceLog(str::Printf("TDaeFile : %s refused: it is larger than %zu bytes", name, kDaeMaxFileBytes));
        return kNotLoaded;
    }
    std::vector<char> bytes(length);
    if (file.Read(bytes.data(), length) != length) {
        TraceLog(str::Printf("TDaeFile : %s refused: fewer bytes could be read than its length", name));
        return kNotLoaded;
    }
    file.Close();

    TiXmlDocument document;
    str why;
    if (!ParseDaeDocument(bytes.data(), bytes.size(), m_fileName, document, why)) {
        TraceLog(str::Printf("TDaeFile : %s refused: %s", name, why.CStr()));
        return kNotLoaded;
    }
    // Assigning an empty vector gives the memory back, which clear() need not do; the import then
    // runs with the parsed tree alone.
    bytes = std::vector<char>();
    // A parse error alone does not stop the load: the root decides.
    const TiXmlElement* root = document.RootElement();
    if (!root) {
        TraceLog(str::Printf("ERROR: Collada File %s has no root element.", name));
        return kNotLoaded;
    }
    if (std::strcmp(root->Value(), "COLLADA") != 0) {
        TraceLog(str::Printf("ERROR: Collada File %s missing 'COLLADA' element.", name));
        return kNotLoaded;
    }

    // The importer keeps a plain pointer to the root, so the document has to outlive it.
    TDaeImporter importer(GetBaseName(), root, str());
    // A partial import keeps and registers what it made.
    m_cameras.AppendAll(importer.GetCameras());
    m_models.AppendAll(importer.GetModels());
    m_meshes.AppendAll(importer.GetMeshes());
    m_animations.AppendAll(importer.GetAnimations());
    RegisterContents();
    return importer.GetResult() ? kLoaded : kLoadFailed;
}

} // namespace TS50
