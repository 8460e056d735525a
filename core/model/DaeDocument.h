#pragma once

#include "core/base/str.h"

#include <cstddef>
#include <string>

class TiXmlDocument;

namespace TS50 {

// The limits a COLLADA document is read within: its size, and how deep its elements may nest (the XML
// reader and the import both descend the element tree by recursion, one call per level).
constexpr size_t kDaeMaxFileBytes = 64u << 20;
constexpr int kDaeMaxNesting = 512;

// The bytes of a document as the text the XML reader is given: up to the first zero byte (where the
// reader stops anyway), followed by four more zero bytes. The reader steps over a whole UTF-8
// sequence from its lead byte, so a lead byte near the end would carry it past the text's end; it
// now lands on one of those zeros.
std::string PrepareXmlText(const char* bytes, size_t size);

// How deep the XML reader's parse of the text (UTF-8 mode) nests elements: the deepest element's
// level, 1 for the root. It follows the reader's own rules (attribute quotes, comments, CDATA
// sections, declarations, character references and UTF-8 sequences), so that it counts what the
// reader would descend into, and stops where the reader would stop. Counting ends once it passes
// limit: the answer is then limit + 1.
int XmlNestingDepth(const char* text, int limit);

// Parses the bytes of a document into document (UTF-8 mode). False, with the reason in why, when the
// document is refused unread: larger than kDaeMaxFileBytes or nesting deeper than kDaeMaxNesting. A
// parse error is no refusal: the document then holds what the reader made of it.
bool ParseDaeDocument(const char* bytes, size_t size, TiXmlDocument& document, str& why);

} // namespace TS50
