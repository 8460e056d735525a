#pragma once

namespace TS50 {

// How the XML reader is told to read a text: as it does by default (byte by byte, until a
// byte-order mark at the very start or a declaration at the top names UTF-8 or no encoding), or
// as UTF-8 throughout.
enum class XmlEncoding { kDetect, kUtf8 };

// How deep the XML reader's parse of the text nests elements: the deepest element's level, 1 for
// the root. It follows the reader's own rules (attribute quotes, comments, CDATA sections,
// declarations and the encoding a declaration names, character references, UTF-8 sequences), so
// that it counts what the reader would descend into, and stops where the reader would stop.
// Counting ends once it passes limit: the answer is then limit + 1.
int XmlNestingDepth(const char* text, int limit, XmlEncoding encoding);

} // namespace TS50
