#pragma once

#include "core/system/XmlNesting.h"

#include <string>

namespace TS50 {

// Hands a text made by SafeXmlText to the XML reader as the program would, unless the shape probe
// says it nests deeper than kXmlMaxNesting or holds an element of more than kXmlMaxAttributes
// attributes, and aborts when the reader went deeper, or gave an element more attributes, than the
// probe counted. The XML reader is not built with the sanitizers, so it reads from a copy that
// ends right before an unreadable page: a read past the text's end faults.
void CheckXmlNestingProbe(const std::string& text, XmlEncoding encoding);

} // namespace TS50
