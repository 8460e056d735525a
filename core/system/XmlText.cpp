#include "core/system/XmlText.h"

#include "core/base/TTraceLog.h"

#include <cstring>
#include <tinyxml.h>

namespace TS50 {

namespace {

// Bytes the XML reader skips when it meets this byte in UTF-8 text.
size_t SequenceBytes(unsigned char lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

} // namespace

std::string SafeXmlText(const char* bytes, size_t size) {
    if (!bytes) return std::string();
    const void* zero = std::memchr(bytes, 0, size);
    std::string text(bytes, zero ? static_cast<const char*>(zero) - bytes : size);
    // Only the last three bytes can start a sequence longer than what is left.
    const size_t length = text.size();
    for (size_t i = length > 3 ? length - 3 : 0; i < length; ++i)
        if (i + SequenceBytes(static_cast<unsigned char>(text[i])) > length) text[i] = '?';
    return text;
}

XmlRead ReadXmlText(TiXmlDocument& document, const char* bytes, size_t size, const str& name,
                    XmlEncoding encoding) {
    const std::string text = SafeXmlText(bytes, size);
    const XmlShape shape = ProbeXmlShape(text.c_str(), kXmlMaxNesting, kXmlMaxAttributes, encoding);
    const bool tooDeep = shape.depth > kXmlMaxNesting;
    if (tooDeep || shape.attributes > kXmlMaxAttributes) {
        TraceLog(tooDeep ? str::Printf("XML: %s refused: its elements nest deeper than %d levels",
                                       name.CStr(), kXmlMaxNesting)
                         : str::Printf("XML: %s refused: an element has more than %d attributes", name.CStr(),
                                       kXmlMaxAttributes));
        document.ClearError();
        document.SetError(TiXmlBase::TIXML_ERROR, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        return tooDeep ? XmlRead::kTooDeep : XmlRead::kTooManyAttributes;
    }
    document.Parse(text.c_str(), nullptr,
                   encoding == XmlEncoding::kUtf8 ? TIXML_ENCODING_UTF8 : TIXML_DEFAULT_ENCODING);
    if (!document.Error()) return XmlRead::kParsed;
    // Told once, here, for every reader: a damaged file is never left out without a word.
    TraceLog(str::Printf("XML: %s is not readable XML (%s, line %d)", name.CStr(), document.ErrorDesc(),
                         document.ErrorRow()));
    return XmlRead::kMalformed;
}

bool ParseXmlText(TiXmlDocument& document, const char* bytes, size_t size, const str& name) {
    return ReadXmlText(document, bytes, size, name) == XmlRead::kParsed;
}

} // namespace TS50
