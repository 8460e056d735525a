#pragma once

#include "core/base/str.h"
#include "core/system/XmlNesting.h"

#include <cstddef>
#include <string>

class TiXmlDocument;

namespace TS50 {

// The deepest element nesting any XML text is read with. The XML reader descends the element tree
// by recursion, one call per level, and so do the walks over what it made; a text nested deeper
// (a hundred thousand levels end the program) is refused before the reader sees it. The program's
// own files nest a few levels, the deepest bone chain of a COLLADA model a few hundred.
constexpr int kXmlMaxNesting = 512;

// The most attributes one element may have. The XML reader looks for each new attribute's name
// among the element's earlier ones (and so does a copy of the element), so an element's cost grows
// with the square of its attributes: 40,000 of them took seconds. A text holding an element with
// more is refused before the reader sees it. The program's own files and the models it reads give
// an element a dozen at most.
constexpr int kXmlMaxAttributes = 256;

// The bytes of an XML file as a text the XML reader walks safely. The reader steps over a whole
// UTF-8 sequence at a time on the word of its lead byte, so a lead byte near the end would carry
// it past the terminator. The text ends at the first zero byte (where the reader stops anyway),
// and a lead byte whose sequence would run past the end becomes "?".
std::string SafeXmlText(const char* bytes, size_t size);

// What became of a text handed to ReadXmlText.
enum class XmlRead {
    kParsed,
    // The reader reported an error; the document holds what it made before it.
    kMalformed,
    // Nested deeper than kXmlMaxNesting: the document gets nothing but the reader's general error
    // ("Error"), and the log says "XML: <name> refused: its elements nest deeper than
    // 512 levels".
    kTooDeep,
    // An element with more than kXmlMaxAttributes attributes: the document gets nothing but the
    // reader's general error, and the log says "XML: <name> refused: an element has more than 256
    // attributes".
    kTooManyAttributes,
};

// The one way the program hands XML to the reader: the bytes through SafeXmlText, refused unread
// when they nest too deep or an element has too many attributes. name says in the log what was
// refused (a file, or what the text is).
XmlRead ReadXmlText(TiXmlDocument& document, const char* bytes, size_t size, const str& name,
                    XmlEncoding encoding = XmlEncoding::kDetect);

// ReadXmlText in the reader's default encoding; false when the text did not parse.
bool ParseXmlText(TiXmlDocument& document, const char* bytes, size_t size, const str& name);

} // namespace TS50
