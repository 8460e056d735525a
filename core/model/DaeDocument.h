#pragma once

#include "core/base/str.h"
#include "core/system/XmlText.h"

#include <cstddef>

class TiXmlDocument;

namespace TS50 {

// The limits a COLLADA document is read within: its size, and how deep its elements may nest (the XML
// reader and the import both descend the element tree by recursion, one call per level).
constexpr size_t kDaeMaxFileBytes = 64u << 20;
constexpr int kDaeMaxNesting = kXmlMaxNesting;

// Parses the bytes of the document name into document (UTF-8 mode). False, with the reason in why,
// when the document is refused unread: larger than kDaeMaxFileBytes, nesting deeper than
// kDaeMaxNesting or holding an element of more than kXmlMaxAttributes attributes. A parse error is
// no refusal: the document then holds what the reader made of it.
bool ParseDaeDocument(const char* bytes, size_t size, const str& name, TiXmlDocument& document, str& why);

} // namespace TS50
