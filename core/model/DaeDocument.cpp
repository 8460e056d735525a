/*
 * Checks the size first, so an oversized document never reaches the XML reader, then turns the
 * reader's two limit results into a reason.
 */
#include "core/model/DaeDocument.h"

#include "core/system/XmlText.h"

namespace TS50 {

bool ParseDaeDocument(const char* bytes, size_t size, const str& name, TiXmlDocument& document, str& why) {
    if (size > kDaeMaxFileBytes) {
        why = str::Printf("it is larger than %zu bytes", kDaeMaxFileBytes);
        return false;
    }
    switch (ReadXmlText(document, bytes, size, name, XmlEncoding::kUtf8)) {
    case XmlRead::kTooDeep:
        why = str::Printf("its elements nest deeper than %d levels", kDaeMaxNesting);
        return false;
    case XmlRead::kTooManyAttributes:
        why = str::Printf("an element has more than %d attributes", kXmlMaxAttributes);
        return false;
    // Other results, parse errors included, are accepted and leave why unchanged.
    default:
        return true;
    }
}

} // namespace TS50
