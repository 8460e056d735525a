#include "game/framework/KTinyXmlAux.h"

#include "core/base/TTraceLog.h"
#include "core/files/FilePaths.h"
#include "core/files/TFile.h"
#include "core/system/XmlText.h"

#include <algorithm>
#include <map>
#include <string_view>
#include <vector>

namespace TS50 {

using KTinyXmlAux::kMaxMergedBytes;
using KTinyXmlAux::sDocumentData;
using KTinyXmlAux::sMergedSize;

namespace {

// What identifies a file on the include chain: the location it resolves to, so that two
// spellings of one file are one file; the lower-cased path when it resolves to nothing.
str FileIdentity(const str& path) {
    str location = ResolvePath(path, true);
    if (location.IsEmpty()) {
        location = path;
        location.ToLower();
    }
    return location;
}

// What a node and everything below it add to a merged document: for each node and attribute the
// reader's object and its text (every node is charged as an element, the largest kind).
void AddSize(const TiXmlNode& node, sMergedSize& size) {
    ++size.nodes;
    size.bytes += sizeof(TiXmlElement) + node.ValueStr().size();
    if (const TiXmlElement* element = node.ToElement())
        for (const TiXmlAttribute* attribute = element->FirstAttribute(); attribute;
             attribute = attribute->Next())
            size.bytes +=
                sizeof(TiXmlAttribute) + attribute->NameTStr().size() + attribute->ValueStr().size();
    for (const TiXmlNode* child = node.FirstChild(); child; child = child->NextSibling())
        AddSize(*child, size);
}

// Marks the merged document named name refused, with a log line saying why the first time.
void Refuse(sMergedSize& merged, const char* name, const str& why) {
    if (!merged.refused) TraceLog(str::Printf("XML: %s refused: %s", name, why.CStr()));
    merged.refused = true;
}

// Whether bytes more keep the merged document named name within the byte bound; when they would
// not, it is refused.
bool Fits(sMergedSize& merged, size_t bytes, const char* name) {
    if (!merged.refused && merged.bytes + bytes > kMaxMergedBytes)
        Refuse(merged, name,
               str::Printf("with its includes and link nodes it would hold more than %zu bytes",
                           kMaxMergedBytes));
    return !merged.refused;
}

// Adds what node holds to the size of the merged document named name; false, with the document
// refused, when that passes the byte bound.
bool Charge(sMergedSize& merged, const TiXmlNode& node, const char* name) {
    sMergedSize size;
    AddSize(node, size);
    if (!Fits(merged, size.bytes, name)) return false;
    merged.nodes += size.nodes;
    merged.bytes += size.bytes;
    return true;
}

// Reads and parses the file, charged to the merged document named name; false when it could not
// be read, did not parse or passed the byte bound. The reader's objects for a text take more than
// the text, so that a file whose bytes alone would pass the bound is refused before it is parsed.
bool ReadDocument(sDocumentData& data, sMergedSize& merged, const char* name) {
    TFile file;
    if (!file.Open(data.fileName, kFileRead)) {
        data.document.SetError(TiXmlBase::TIXML_ERROR_OPENING_FILE, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        return false;
    }
    if (!Fits(merged, file.GetLength(), name)) return false;
    std::vector<char> bytes(file.GetLength());
    bytes.resize(file.Read(bytes.data(), static_cast<uint32_t>(bytes.size())));
    return ParseXmlText(data.document, bytes.data(), bytes.size(), data.fileName) &&
           Charge(merged, data.document, name);
}

// A document refused for going past a bound keeps nothing: it reads as a file that failed to
// parse.
void DropRefused(sDocumentData& data) {
    data.root = nullptr;
    data.included.clear();
    data.document.Clear();
    data.document.ClearError();
    data.document.SetError(TiXmlBase::TIXML_ERROR, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
}

std::shared_ptr<sDocumentData> LoadFile(const str& folder, const str& name, sDocumentData* top,
                                        const std::vector<str>& chain) {
    auto data = std::make_shared<sDocumentData>();
    data->fileName = folder + name;
    data->document.SetValue(data->fileName.CStr());
    data->includeChain = chain;
    data->includeChain.push_back(FileIdentity(data->fileName));
    // The document whose bounds the file counts against: an include counts before it is read.
    sDocumentData& merging = top ? *top : *data;
    sMergedSize& merged = merging.merged;
    if (top && !merged.refused && ++merged.files > KTinyXmlAux::kMaxIncludedFiles)
        Refuse(merged, merging.fileName.CStr(),
               str::Printf("its includes would load more than %zu files", KTinyXmlAux::kMaxIncludedFiles));
    if (merged.refused || !ReadDocument(*data, merged, merging.fileName.CStr())) {
        // A refused include fails as an include does; a refused top document keeps nothing.
        if (top && merged.refused)
            data->document.SetError(TiXmlBase::TIXML_ERROR, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        else if (merged.refused)
            DropRefused(*data);
        return data;
    }
    data->root = data->document.FirstChildElement();
    if (!data->root) return data;
    XmlMergeIncludes(*data, folder, &merging);
    if (!top && merged.refused) DropRefused(*data);
    return data;
}

// The element levels from the document down to the node, the root element being at 1.
int LevelOf(const TiXmlNode* node) {
    int level = 0;
    for (; node; node = node->Parent())
        if (node->ToElement()) ++level;
    return level;
}

// The element levels of the deepest branch from the node down (0 for a node that is no element).
int ElementHeight(const TiXmlNode* node) {
    if (!node->ToElement()) return 0;
    int deepest = 0;
    for (const TiXmlElement* child = node->FirstChildElement(); child; child = child->NextSiblingElement())
        deepest = std::max(deepest, ElementHeight(child));
    return deepest + 1;
}

// Resolves the link nodes of one document, its copies counted against the merged document's
// bounds: past them it stops. Each copy remembers the blocks it descends from (its lineage): a link
// to one of them, or to a block it sits in, would copy itself again.
class LinkResolver {
public:
    LinkResolver(TiXmlElement* root, sMergedSize& merged)
        : m_root(root), m_name(root->GetDocument() ? root->GetDocument()->Value() : ""), m_merged(merged) {}

    TiXmlNode* Resolve(TiXmlNode* node) {
        if (m_merged.refused) return nullptr;
        bool copied = false;
        TiXmlElement* element = node->ToElement();
        if (element && std::string_view(element->Value()) == "linkNode") copied = Expand(element);

        std::vector<TiXmlNode*> expanded;
        for (TiXmlElement* child = node->FirstChildElement(); child; child = child->NextSiblingElement())
            if (Resolve(child) == child) expanded.push_back(child);
        for (TiXmlNode* child : expanded)
            node->RemoveChild(child);
        return copied ? node : nullptr;
    }

private:
    using Lineage = std::vector<const TiXmlNode*>;

    bool Expand(TiXmlElement* link) {
        const char* id = link->Attribute("id");
        TiXmlElement* target = m_root->FirstChildElement(id ? id : "");
        TiXmlNode* parent = link->Parent();
        if (!target || !parent) return false;

        auto lineage = std::make_shared<Lineage>(LineageOf(link));
        if (std::find(lineage->begin(), lineage->end(), target) != lineage->end()) {
            TraceLog(
                str::Printf("XML: linkNode \"%s\" in %s would copy itself without end; refused", id, m_name));
            return false;
        }
        lineage->push_back(target);

        // Copies inside copies must not nest deeper than a file may: what walks the tree (copies,
        // look-ups, the document's end) descends by recursion.
        if (LevelOf(parent) + ElementHeight(target) - 1 > kXmlMaxNesting) {
            TraceLog(
                str::Printf("XML: linkNode \"%s\" in %s would nest elements deeper than %d levels; refused",
                            id, m_name, kXmlMaxNesting));
            return false;
        }

        bool copied = false;
        for (const TiXmlNode* child = target->FirstChild(); child; child = child->NextSibling()) {
            if (!Charge(m_merged, *child, m_name)) break;
            if (TiXmlNode* copy = parent->InsertEndChild(*child)) m_lineages[copy] = lineage;
            copied = true;
        }
        return copied;
    }

    // The blocks the link sits in and those its copies came from.
    Lineage LineageOf(const TiXmlNode* link) const {
        Lineage lineage;
        for (const TiXmlNode* at = link; at && at != m_root; at = at->Parent()) {
            if (at != link) lineage.push_back(at);
            auto found = m_lineages.find(at);
            if (found != m_lineages.end())
                lineage.insert(lineage.end(), found->second->begin(), found->second->end());
        }
        return lineage;
    }

    TiXmlElement* m_root;
    // The document's name (its file), for the log.
    const char* m_name;
    sMergedSize& m_merged;
    std::map<const TiXmlNode*, std::shared_ptr<const Lineage>> m_lineages;
};

} // namespace

std::shared_ptr<sDocumentData> XmlExpandIncludes(const str& folder, const str& name, sDocumentData* top,
                                                 bool resolveLinks) {
    std::shared_ptr<sDocumentData> data = XmlLoadFile(folder, name, top);
    str message;
    if (resolveLinks && data->root && !XmlGetLoadError(*data, message)) {
        LinkResolver(data->root, (top ? *top : *data).merged).Resolve(data->root);
        if (!top && data->merged.refused) DropRefused(*data);
    }
    return data;
}

std::shared_ptr<sDocumentData> XmlLoadFile(const str& folder, const str& name, sDocumentData* top) {
    return LoadFile(folder, name, top, top ? top->includeChain : std::vector<str>());
}

bool XmlMergeIncludes(sDocumentData& document, const str& folder, sDocumentData* top) {
    if (!document.root) return true;
    if (TiXmlElement* includes = document.root->FirstChildElement("includes")) {
        for (TiXmlElement* entry = includes->FirstChildElement(); entry;
             entry = entry->NextSiblingElement()) {
            const char* text = entry->GetText();
            const str name = str(text ? text : "") + ".xml";
            const str identity = FileIdentity(folder + name);
            const auto& chain = document.includeChain;
            if (std::find(chain.begin(), chain.end(), identity) != chain.end()) {
                TraceLog(str::Printf("XML: %s includes %s, which is already being loaded; include refused",
                                     document.fileName.CStr(), (folder + name).CStr()));
                continue;
            }
            std::shared_ptr<sDocumentData> included = LoadFile(folder, name, top, chain);
            document.included.push_back(included);
            if (included->document.Error()) return false;
        }
        document.root->RemoveChild(includes);
    }
    if (top && top != &document && top->root)
        for (const TiXmlElement* child = document.root->FirstChildElement(); child;
             child = child->NextSiblingElement()) {
            if (!Charge(top->merged, *child, top->fileName.CStr())) break;
            top->root->InsertEndChild(*child);
        }
    return true;
}

TiXmlNode* XmlResolveLinkNodes(TiXmlNode* node, TiXmlElement* root) {
    if (!node || !root) return nullptr;
    sMergedSize copies;
    return LinkResolver(root, copies).Resolve(node);
}

bool XmlGetLoadError(const sDocumentData& document, str& message) {
    if (document.document.Error()) {
        message = str(document.document.ErrorDesc()) + " on " + document.fileName;
        return true;
    }
    for (const auto& included : document.included)
        if (XmlGetLoadError(*included, message)) return true;
    return false;
}

int XmlGetChildInt(const TiXmlElement* element, const char* name, int whenMissing, int whenEmpty) {
    const TiXmlElement* child = element ? element->FirstChildElement(name) : nullptr;
    if (!child) return whenMissing;
    const TiXmlNode* first = child->FirstChild();
    const TiXmlText* text = first ? first->ToText() : nullptr;
    if (!text || !*text->Value()) return whenEmpty;
    return str(text->Value()).ToInt();
}

str XmlGetChildText(const TiXmlElement* element, const char* name, const str& fallback) {
    const TiXmlElement* child = element ? element->FirstChildElement(name) : nullptr;
    if (!child) return fallback;
    const char* text = child->GetText();
    return str(text ? text : "");
}

str XmlGetAttributeStr(const TiXmlElement* element, const char* name, const str& fallback) {
    const char* value = element ? element->Attribute(name) : nullptr;
    return value && *value ? str(value) : fallback;
}

} // namespace TS50
