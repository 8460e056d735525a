#pragma once

namespace TS50 {

// How the XML reader is told to read a text: as it does by default (byte by byte, until a
// byte-order mark at the very start or a declaration at the top names UTF-8 or no encoding), or
// as UTF-8 throughout.
enum class XmlEncoding { kDetect, kUtf8 };

// What the XML reader's parse of a text would make, counted by one pass over the text that
// follows the reader's own rules (attribute quotes, comments, CDATA sections, declarations and the
// encoding a declaration names, character references, UTF-8 sequences) and stops where the reader
// would stop.
struct XmlShape {
    // The deepest element's level, 1 for the root.
    int depth = 0;
    // The most attributes the reader gives one element. It checks each new attribute of an element
    // against every earlier one, so an element's cost grows with the square of this.
    int attributes = 0;
};

// The shape of the text. Counting ends once the depth passes maxDepth (the depth is then maxDepth
// + 1) or an element's attributes pass maxAttributes (the attributes are then maxAttributes + 1).
XmlShape ProbeXmlShape(const char* text, int maxDepth, int maxAttributes, XmlEncoding encoding);

// How deep the XML reader's parse of the text nests elements (ProbeXmlShape's depth, whatever the
// attributes): counting ends once it passes limit, the answer is then limit + 1.
int XmlNestingDepth(const char* text, int limit, XmlEncoding encoding);

} // namespace TS50
