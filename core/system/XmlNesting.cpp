#include "core/system/XmlNesting.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace TS50 {

namespace {

// The XML reader's rules, as its parse applies them.

// Its white space: the C library's (in the process's locale, as the reader asks it), and line breaks.
bool IsWhite(char c) {
    return std::isspace(static_cast<unsigned char>(c)) || c == '\n' || c == '\r';
}

// Bytes from 127 up count as letters.
bool IsNameStart(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u < 127 ? std::isalpha(u) != 0 : true) || c == '_';
}

bool IsNameByte(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u < 127 ? std::isalnum(u) != 0 : true) || c == '_' || c == '-' || c == '.' || c == ':';
}

int LowerAscii(int c) {
    return c < 128 ? std::tolower(c) : c;
}

// Whether the text at p starts with tag (false at the text's end).
bool StartsWith(const char* p, const char* tag, bool ignoreCase = false) {
    if (!*p) return false;
    for (; *p && *tag; ++p, ++tag)
        if (ignoreCase
                ? LowerAscii(static_cast<unsigned char>(*p)) != LowerAscii(static_cast<unsigned char>(*tag))
                : *p != *tag)
            return false;
    return *tag == 0;
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    return (c >= 'a' && c <= 'f') ? c - 'a' + 10 : c - 'A' + 10;
}

// A character reference or entity at p ('&'): where the reader goes on, or null where it gives up.
// A numeric reference runs to the first ';' after it, and is good when the characters before that
// ';' back to its 'x' (or '#') are digits: whatever lies between is stepped over. When value is
// given, it receives the character as the reader keeps it byte by byte: a numeric reference's
// code cut to a byte, nothing for an '&' that starts no reference.
const char* Entity(const char* p, std::string* value) {
    if (p[1] == '#' && p[2]) {
        const bool hex = p[2] == 'x';
        if (hex && !p[3]) return nullptr;
        const char* end = std::strchr(p + (hex ? 3 : 2), ';');
        if (!end) return nullptr;
        unsigned long code = 0;
        unsigned scale = 1;
        for (const char* q = end - 1; *q != (hex ? 'x' : '#'); --q) {
            if (!(hex ? IsHexDigit(*q) : (*q >= '0' && *q <= '9'))) return nullptr;
            code += scale * static_cast<unsigned>(DigitValue(*q));
            scale *= hex ? 16 : 10;
        }
        if (value) value->push_back(static_cast<char>(code));
        return end + 1;
    }
    static constexpr std::pair<const char*, char> kEntities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    for (const auto& [entity, character] : kEntities) {
        if (std::strncmp(p, entity, std::strlen(entity)) == 0) {
            if (value) value->push_back(character);
            return p + std::strlen(entity);
        }
    }
    return p + 1;
}

// Whether the encoding a declaration names makes the reader read UTF-8: none, or one that starts
// with "UTF-8" or "UTF8" in any case. The reader sees the name up to its first zero byte.
bool NamesUtf8(const std::string& encoding) {
    const char* name = encoding.c_str();
    return !*name || StartsWith(name, "utf-8", true) || StartsWith(name, "utf8", true);
}

struct TOpenElement {
    const char* name;
    size_t length;
};

// The walk over one text, in the way the reader steps over characters at the time: one byte at a
// time, or a whole UTF-8 sequence from its lead byte.
class TShapeProbe {
public:
    TShapeProbe(const char* text, int maxDepth, int maxAttributes, XmlEncoding encoding)
        : m_text(text), m_maxDepth(maxDepth), m_maxAttributes(maxAttributes) {
        const auto* u = reinterpret_cast<const unsigned char*>(text);
        // Told nothing, the reader reads byte by byte, unless the text starts with a byte-order mark.
        m_utf8 = encoding == XmlEncoding::kUtf8 || (u[0] == 0xEF && u[1] == 0xBB && u[2] == 0xBF);
        m_encodingKnown = m_utf8;
    }

    XmlShape Shape() {
        const char* p = SkipWhite(m_text);
        while (p && *p) {
            if (*p != '<') {
                // Text ends the document; inside an element it runs to the next '<'.
                if (m_open.empty()) break;
                p = ContentText(p);
                continue;
            }
            if (!m_open.empty() && p[1] == '/') {
                // The innermost element's end tag: "</", its name, white space and '>'.
                const TOpenElement element = m_open.back();
                m_open.pop_back();
                if (std::strncmp(p + 2, element.name, element.length) != 0) break;
                p = SkipWhite(p + 2 + element.length);
                if (*p != '>') break;
                p = SkipWhite(p + 1);
                continue;
            }
            if (StartsWith(p, "<?xml", true)) {
                // The first declaration at the top tells a reader that was told nothing the encoding.
                const bool tells = m_open.empty() && !m_encodingKnown;
                std::string encoding;
                p = Declaration(p, tells ? &encoding : nullptr);
                if (tells) {
                    m_encodingKnown = true;
                    m_utf8 = NamesUtf8(encoding);
                }
            } else if (StartsWith(p, "<!--")) {
                p = Comment(p);
            } else if (StartsWith(p, "<![CDATA[")) {
                p = Cdata(p);
            } else if (StartsWith(p, "<!") || !IsNameStart(p[1])) {
                p = Unknown(p);
            } else {
                // The reader descends into the element before it reads its name.
                m_shape.depth = std::max(m_shape.depth, static_cast<int>(m_open.size()) + 1);
                if (m_shape.depth > m_maxDepth) {
                    m_shape.depth = m_maxDepth + 1;
                    return m_shape;
                }
                // White space, and in UTF-8 byte-order marks, may stand between '<' and the name.
                const char* name = SkipWhite(p + 1);
                p = Name(name);
                if (!p || !*p) break;
                m_open.push_back({name, static_cast<size_t>(p - name)});
                // Attributes up to "/>" (an empty element) or '>' (its content follows).
                for (int attributes = 0;;) {
                    p = SkipWhite(p);
                    if (!*p) return m_shape;
                    if (*p == '/') {
                        if (p[1] != '>') return m_shape;
                        m_open.pop_back();
                        p += 2;
                        break;
                    }
                    if (*p == '>') {
                        ++p;
                        break;
                    }
                    p = AttributePair(p, nullptr);
                    if (!p || !*p) return m_shape;
                    // The reader keeps it, after looking for its name among the earlier ones.
                    m_shape.attributes = std::max(m_shape.attributes, ++attributes);
                    if (attributes > m_maxAttributes) {
                        m_shape.attributes = m_maxAttributes + 1;
                        return m_shape;
                    }
                }
            }
            if (p) p = SkipWhite(p);
        }
        return m_shape;
    }

private:
    // Bytes the reader steps over for a lead byte (1 for bytes that lead no sequence, and for every
    // byte when it reads byte by byte).
    int SequenceBytes(unsigned char lead) const {
        if (!m_utf8) return 1;
        if (lead >= 0xC2 && lead <= 0xDF) return 2;
        if (lead >= 0xE0 && lead <= 0xEF) return 3;
        if (lead >= 0xF0 && lead <= 0xF4) return 4;
        return 1;
    }

    // White space, with the byte-order marks the reader takes for white space in UTF-8 text.
    const char* SkipWhite(const char* p) const {
        while (*p) {
            const auto* u = reinterpret_cast<const unsigned char*>(p);
            if (m_utf8 && u[0] == 0xEF &&
                ((u[1] == 0xBB && u[2] == 0xBF) || (u[1] == 0xBF && (u[2] == 0xBE || u[2] == 0xBF)))) {
                p += 3;
                continue;
            }
            if (!IsWhite(*p)) break;
            ++p;
        }
        return p;
    }

    // One character of text (a UTF-8 sequence, whatever bytes follow its lead, or a reference).
    // A sequence cut by the text's end ends at the end (the reader would read past it: texts are
    // made safe for it first, see SafeXmlText).
    const char* NextChar(const char* p, std::string* value) const {
        const int bytes = SequenceBytes(static_cast<unsigned char>(*p));
        if (bytes > 1) {
            for (int i = 1; i < bytes; ++i)
                if (!p[i]) return p + i;
            return p + bytes;
        }
        if (*p == '&') return Entity(p, value);
        if (value) value->push_back(*p);
        return p + 1;
    }

    // Text up to and past a closing character (an attribute's quote): where the reader goes on, or
    // null.
    const char* QuotedText(const char* p, char end, std::string* value) const {
        while (p && *p && *p != end)
            p = NextChar(p, value);
        if (!p || !*p) return nullptr;
        ++p;
        return *p ? p : nullptr;
    }

    // An element's text up to its next '<' (white space stepped over byte by byte): the '<', or null.
    const char* ContentText(const char* p) const {
        p = SkipWhite(p);
        while (p && *p && *p != '<')
            p = IsWhite(*p) ? p + 1 : NextChar(p, nullptr);
        if (!p || !*p || !p[1]) return nullptr;
        return p;
    }

    static const char* Name(const char* p) {
        if (!IsNameStart(*p)) return nullptr;
        while (*p && IsNameByte(*p))
            ++p;
        return p;
    }

    // name = value, the value quoted or not: where the reader goes on, or null. When value is
    // given, it receives the value as the reader keeps it.
    const char* AttributePair(const char* p, std::string* value) const {
        p = Name(SkipWhite(p));
        if (!p || !*p) return nullptr;
        p = SkipWhite(p);
        if (*p != '=') return nullptr;
        p = SkipWhite(p + 1);
        if (!*p) return nullptr;
        if (value) value->clear();
        if (*p == '\'' || *p == '"') return QuotedText(p + 1, *p, value);
        for (; *p && !IsWhite(*p) && *p != '/' && *p != '>'; ++p) {
            if (*p == '\'' || *p == '"') return nullptr;
            if (value) value->push_back(*p);
        }
        return p;
    }

    // "<?xml" to its '>': the reader reads the version, encoding and standalone pairs as attributes
    // and steps over anything else up to white space or '>'. When encoding is given, it receives
    // the value of the last encoding pair.
    const char* Declaration(const char* p, std::string* encoding) const {
        p += 5;
        while (*p) {
            if (*p == '>') return p + 1;
            p = SkipWhite(p);
            if (!*p) return nullptr;
            if (StartsWith(p, "version", true) || StartsWith(p, "standalone", true)) {
                p = AttributePair(p, nullptr);
                if (!p) return nullptr;
            } else if (StartsWith(p, "encoding", true)) {
                p = AttributePair(p, encoding);
                if (!p) return nullptr;
            } else {
                while (*p && *p != '>' && !IsWhite(*p))
                    ++p;
            }
        }
        return nullptr;
    }

    static const char* Comment(const char* p) {
        for (p += 4; *p && !StartsWith(p, "-->"); ++p) {
        }
        return *p ? p + 3 : p;
    }

    static const char* Cdata(const char* p) {
        for (p += 9; *p && !StartsWith(p, "]]>"); ++p) {
        }
        if (!*p) return nullptr;
        p += 3;
        return *p ? p : nullptr;
    }

    // Any other "<...>": up to and past the first '>'.
    static const char* Unknown(const char* p) {
        for (++p; *p && *p != '>'; ++p) {
        }
        return *p ? p + 1 : p;
    }

    const char* m_text;
    int m_maxDepth;
    int m_maxAttributes;
    XmlShape m_shape;
    bool m_utf8 = false;
    // Whether the reader still waits for a declaration to tell it the encoding.
    bool m_encodingKnown = false;
    std::vector<TOpenElement> m_open;
};

} // namespace

XmlShape ProbeXmlShape(const char* text, int maxDepth, int maxAttributes, XmlEncoding encoding) {
    if (!text) return XmlShape();
    return TShapeProbe(text, maxDepth, maxAttributes, encoding).Shape();
}

int XmlNestingDepth(const char* text, int limit, XmlEncoding encoding) {
    return ProbeXmlShape(text, limit, std::numeric_limits<int>::max(), encoding).depth;
}

} // namespace TS50
