#include "core/model/DaeDocument.h"

#include "core/system/XmlText.h"

namespace TS50 {

bool ParseDaeDocument(const char* bytes, size_t size, const str& name, TiXmlDocument& document, str& why) {
    if (size > kDaeMaxFileBytes) {
        why = str::Printf("it is larger than %zu bytes", kDaeMaxFileBytes);
        return false;
    }
    if (ReadXmlText(document, bytes, size, name, XmlEncoding::kUtf8) == XmlRead::kTooDeep) {
        why = str::Printf("its elements nest deeper than %d levels", kDaeMaxNesting);
        return false;
    }
    return true;
}

} // namespace TS50
