#pragma once

#include "core/base/TVec4.h"
#include "core/base/str.h"

#include <cstdint>
#include <tinyxml.h>

namespace TS50 {

// The element operations the COLLADA reader makes on its document, each safe on a null element
// (which has no children, attributes or text).

// The first child element of that name, and the next sibling element of that name.
inline const TiXmlElement* FirstChild(const TiXmlElement* element, const char* name) {
    return element ? element->FirstChildElement(name) : nullptr;
}
inline const TiXmlElement* NextSibling(const TiXmlElement* element, const char* name) {
    return element ? element->NextSiblingElement(name) : nullptr;
}
// The attribute's text, or null when it is absent.
inline const char* Attribute(const TiXmlElement* element, const char* name) {
    return element ? element->Attribute(name) : nullptr;
}
// The attribute's text as a str (empty when absent).
inline str AttributeText(const TiXmlElement* element, const char* name) {
    return str(Attribute(element, name));
}
// The element's text (its first child's, when that is text), or null.
inline const char* ElementText(const TiXmlElement* element) {
    return element ? element->GetText() : nullptr;
}
// The integer attribute read as atoi reads it (held at the limits of 32 bits) into value; value is
// left unchanged when the attribute is absent. Whether it was there.
bool IntAttribute(const TiXmlElement* element, const char* name, int32_t& value);
// A reference ("#id" in a url, source or target, or in a skeleton's text) as the id it names: the
// text without its first character, whatever that is.
str RefToId(const char* reference);
// (red, green, blue, alpha) from the numbers of the element's "color" child; missing ones are 0.
TVec4 ReadColor(const TiXmlElement* element);
// The number in the element's "float" child; 0 without one.
float ReadFloatChild(const TiXmlElement* element);

} // namespace TS50
