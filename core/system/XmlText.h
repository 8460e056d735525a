#pragma once

#include <cstddef>
#include <string>

class TiXmlDocument;

namespace TS50 {

// The bytes of an XML file as a text the XML reader walks safely. The reader steps over a whole
// UTF-8 sequence at a time on the word of its lead byte, so a lead byte near the end would carry
// it past the terminator. The text ends at the first zero byte (where the reader stops anyway),
// and a lead byte whose sequence would run past the end becomes "?".
std::string SafeXmlText(const char* bytes, size_t size);

// Parses the bytes into the document through SafeXmlText; false when the reader reports an error.
bool ParseXmlText(TiXmlDocument& document, const char* bytes, size_t size);

} // namespace TS50
