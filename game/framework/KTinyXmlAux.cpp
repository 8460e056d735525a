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

using KTinyXmlAux::sDocumentData;

namespace {

// Copies made for link nodes, over the whole document: a file whose links fan out (a block
// linking ten copies of a block linking ten copies...) stops here instead of filling memory.
constexpr size_t kMaxLinkedNodes = 100000;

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

void ReadDocument(sDocumentData& data) {
    TFile file;
    if (!file.Open(data.fileName, kFileRead)) {
        data.document.SetError(TiXmlBase::TIXML_ERROR_OPENING_FILE, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        return;
    }
    std::vector<char> bytes(file.GetLength());
    bytes.resize(file.Read(bytes.data(), static_cast<uint32_t>(bytes.size())));
    ParseXmlText(data.document, bytes.data(), bytes.size(), data.fileName);
}

size_t CountNodes(const TiXmlNode* node) {
    size_t count = 1;
    for (const TiXmlNode* child = node->FirstChild(); child; child = child->NextSibling())
        count += CountNodes(child);
    return count;
}

// Marks an include as failed for going past what the top document may merge; the first such
// include of the top document is logged.
void RefuseInclude(sDocumentData& top, sDocumentData& data, const char* bound, size_t limit) {
    if (!top.includesRefused)
        TraceLog(str::Printf("XML: %s merges more than %zu %s from its includes; %s and every later include "
                             "refused",
                             top.fileName.CStr(), limit, bound, data.fileName.CStr()));
    top.includesRefused = true;
    data.document.SetError(TiXmlBase::TIXML_ERROR, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
}

std::shared_ptr<sDocumentData> LoadFile(const str& folder, const str& name, sDocumentData* top,
                                        const std::vector<str>& chain) {
    auto data = std::make_shared<sDocumentData>();
    data->fileName = folder + name;
    data->document.SetValue(data->fileName.CStr());
    data->includeChain = chain;
    data->includeChain.push_back(FileIdentity(data->fileName));
    // An include counts against the top document's bounds before it is read, and its nodes
    // before they are merged.
    if (top && (top->includesRefused || ++top->includedFiles > KTinyXmlAux::kMaxIncludedFiles)) {
        RefuseInclude(*top, *data, "files", KTinyXmlAux::kMaxIncludedFiles);
        return data;
    }
    ReadDocument(*data);
    if (data->document.Error()) return data;
    if (top) {
        top->includedNodes += CountNodes(&data->document);
        if (top->includedNodes > KTinyXmlAux::kMaxIncludedNodes) {
            RefuseInclude(*top, *data, "nodes", KTinyXmlAux::kMaxIncludedNodes);
            return data;
        }
    }
    data->root = data->document.FirstChildElement();
    if (!data->root) return data;
    XmlMergeIncludes(*data, folder, top ? top : data.get());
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

// Resolves the link nodes of one document. Each copy remembers the blocks it descends from
// (its lineage): a link to one of them, or to a block it sits in, would copy itself again.
class LinkResolver {
public:
    explicit LinkResolver(TiXmlElement* root) : m_root(root) {}

    TiXmlNode* Resolve(TiXmlNode* node) {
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
            TraceLog(str::Printf("XML: linkNode \"%s\" in %s would copy itself without end; refused", id,
                                 m_root->GetDocument()->Value()));
            return false;
        }
        lineage->push_back(target);

        // Copies inside copies must not nest deeper than a file may: what walks the tree (copies,
        // look-ups, the document's end) descends by recursion.
        if (LevelOf(parent) + ElementHeight(target) - 1 > kXmlMaxNesting) {
            TraceLog(
                str::Printf("XML: linkNode \"%s\" in %s would nest elements deeper than %d levels; refused",
                            id, m_root->GetDocument()->Value(), kXmlMaxNesting));
            return false;
        }

        bool copied = false;
        for (const TiXmlNode* child = target->FirstChild(); child; child = child->NextSibling()) {
            const size_t nodes = CountNodes(child);
            if (m_copied + nodes > kMaxLinkedNodes) {
                if (!m_overflowLogged)
                    TraceLog(
                        str::Printf("XML: link nodes in %s copy more than %zu nodes; the rest is refused",
                                    m_root->GetDocument()->Value(), kMaxLinkedNodes));
                m_overflowLogged = true;
                break;
            }
            m_copied += nodes;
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
    std::map<const TiXmlNode*, std::shared_ptr<const Lineage>> m_lineages;
    size_t m_copied = 0;
    bool m_overflowLogged = false;
};

} // namespace

std::shared_ptr<sDocumentData> XmlExpandIncludes(const str& folder, const str& name, sDocumentData* top,
                                                 bool resolveLinks) {
    std::shared_ptr<sDocumentData> data = XmlLoadFile(folder, name, top);
    str message;
    if (resolveLinks && data->root && !XmlGetLoadError(*data, message))
        XmlResolveLinkNodes(data->root, data->root);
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
             child = child->NextSiblingElement())
            top->root->InsertEndChild(*child);
    return true;
}

TiXmlNode* XmlResolveLinkNodes(TiXmlNode* node, TiXmlElement* root) {
    if (!node || !root) return nullptr;
    return LinkResolver(root).Resolve(node);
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
