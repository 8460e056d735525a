/*
 * Reads typed values (integers, ids, colours, floats) out of COLLADA elements by passing their
 * text to the shared parsers.
 */
#include "core/model/DaeXml.h"

#include "core/model/DaeValues.h"

#include <vector>

namespace TS50 {

bool IntAttribute(const TiXmlElement* element, const char* name, int32_t& value) {
    const char* text = Attribute(element, name);
    if (!text) return false;
    value = ParseIntValue(text);
    return true;
}

str RefToId(const char* reference) {
    const str text(reference);
    // "#Hull" gives "Hull"; null or empty text is returned before Substr, so no character is cut
    // from nothing.
    return text.IsEmpty() ? text : text.Substr(1);
}

TVec4 ReadColor(const TiXmlElement* element) {
    TVec4 color;
    const std::vector<float> values = ParseFloatList(ElementText(FirstChild(element, "color")), 4, 1.0f);
    // Components the list does not reach keep what TVec4's default constructor gave them.
    for (size_t i = 0; i < values.size(); ++i)
        color[static_cast<int>(i)] = values[i];
    return color;
}

float ReadFloatChild(const TiXmlElement* element) {
    return ParseFloatValue(ElementText(FirstChild(element, "float")));
}

} // namespace TS50
