#include "game/framework/KTinyXmlAux.h"

#include "core/base/TTraceLog.h"
#include "core/files/FilePaths.h"
#include "core/files/TFile.h"
#include "core/system/XmlText.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace TS50 {

using KTinyXmlAux::kMaxMergedBytes;
using KTinyXmlAux::kWorkLineageEntry;
using KTinyXmlAux::kWorkLogLine;
using KTinyXmlAux::kWorkVisit;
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

// Whether work more keeps the merged document named name within its budget; when it would not, it is
// refused.
bool Work(sMergedSize& merged, size_t work, const char* name) {
    if (!merged.refused && merged.work + work > merged.workBudget)
        Refuse(merged, name,
               str::Printf("reading it would take more than %zu steps of work (%zu a byte of its files, and "
                           "%zu)",
                           merged.workBudget, KTinyXmlAux::kWorkPerByte, KTinyXmlAux::kWorkAllowance));
    if (!merged.refused) merged.work += work;
    return !merged.refused;
}

// Whether bytes more keep the merged document named name within the byte bound and its budget of
// work (the memory is work too); when they would not, it is refused.
bool Fits(sMergedSize& merged, size_t bytes, const char* name) {
    if (!merged.refused && merged.bytes + bytes > kMaxMergedBytes)
        Refuse(merged, name,
               str::Printf("with its includes and link nodes it would hold more than %zu bytes",
                           kMaxMergedBytes));
    return Work(merged, bytes, name);
}

// Adds what node holds to the size of the merged document named name; false, with the document
// refused, when that passes the byte bound or the budget.
bool Charge(sMergedSize& merged, const TiXmlNode& node, const char* name) {
    sMergedSize size;
    AddSize(node, size);
    if (!Fits(merged, size.bytes, name)) return false;
    merged.nodes += size.nodes;
    merged.bytes += size.bytes;
    return true;
}

// A log line, charged as work; false, with nothing logged, when the document is refused.
bool Log(sMergedSize& merged, const char* name, const str& line) {
    if (!Work(merged, kWorkLogLine, name)) return false;
    TraceLog(line);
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
    const size_t length = file.GetLength();
    const str identity = FileIdentity(data.fileName);
    auto& budgeted = merged.filesBudgeted;
    if (std::find(budgeted.begin(), budgeted.end(), identity) == budgeted.end()) {
        budgeted.push_back(identity);
        merged.workBudget += KTinyXmlAux::kWorkPerByte * length;
    }
    // Its bytes are read (charged as work), and held while it is parsed.
    if (!Fits(merged, length, name)) return false;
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

// Resolves the link nodes of one document, each step charged to the merged document's budget and
// its copies to its bounds: past them it stops. Each copy remembers the blocks it descends from (its
// lineage): a link to one of them, or to a block it sits in, would copy itself again. A lineage is
// shared, each one entry on top of the one it extends, so that a chain of copies inside copies
// costs one entry a copy.
class LinkResolver {
public:
    LinkResolver(TiXmlElement* root, sMergedSize& merged)
        : m_root(root), m_name(root->GetDocument() ? root->GetDocument()->Value() : ""), m_merged(merged) {}

    ~LinkResolver() {
        if (m_refusedLinks > KTinyXmlAux::kLoggedRefusals && !m_merged.refused)
            TraceLog(str::Printf("XML: %zu more link nodes in %s refused",
                                 m_refusedLinks - KTinyXmlAux::kLoggedRefusals, m_name));
    }

    // Resolves the node and everything below it.
    TiXmlNode* Resolve(TiXmlNode* node) {
        if (node == m_root) return Resolve(node, nullptr, 1);
        // The blocks the node sits in, from its parent up to the root's child.
        std::vector<const TiXmlNode*> above;
        for (const TiXmlNode* at = node->Parent(); at && at != m_root; at = at->Parent())
            above.push_back(at);
        if (!Work(m_merged, kWorkVisit * above.size(), m_name)) return nullptr;
        LineagePtr inside;
        for (auto at = above.rbegin(); at != above.rend(); ++at)
            inside = std::make_shared<const sLineage>(sLineage{*at, inside});
        return Resolve(node, inside, LevelOf(node));
    }

private:
    // One block a node descends from, on top of those it extends.
    struct sLineage;
    using LineagePtr = std::shared_ptr<const sLineage>;
    struct sLineage {
        const TiXmlNode* block;
        LineagePtr up;
    };

    // inside: the blocks the node sits in and those its enclosing copies came from; level: its
    // element level, the root's being 1.
    TiXmlNode* Resolve(TiXmlNode* node, const LineagePtr& inside, int level) {
        if (!Work(m_merged, kWorkVisit, m_name)) return nullptr;
        // A copy's own lineage holds the blocks around it and more.
        const auto own = m_lineages.find(node);
        const LineagePtr& lineage = own != m_lineages.end() ? own->second : inside;
        bool copied = false;
        TiXmlElement* element = node->ToElement();
        if (element && std::string_view(element->Value()) == "linkNode")
            copied = Expand(element, lineage, level);

        const LineagePtr below = node == m_root || !node->ToElement()
                                     ? lineage
                                     : std::make_shared<const sLineage>(sLineage{node, lineage});
        std::vector<TiXmlNode*> expanded;
        for (TiXmlElement* child = node->FirstChildElement(); child; child = child->NextSiblingElement()) {
            if (Resolve(child, below, level + 1) == child) expanded.push_back(child);
            if (m_merged.refused) return nullptr;
            if (node == m_root) m_done.insert(child);
        }
        for (TiXmlNode* child : expanded)
            node->RemoveChild(child);
        return copied ? node : nullptr;
    }

    // The root's first child element named id, through an index of the root's children.
    TiXmlElement* Block(const char* id) {
        if (!m_indexed) {
            m_indexed = true;
            for (TiXmlElement* child = m_root->FirstChildElement(); child;
                 child = child->NextSiblingElement())
                if (!Index(child)) return nullptr;
        }
        const auto found = m_blocks.find(std::string_view(id));
        return found == m_blocks.end() ? nullptr : found->second;
    }

    bool Index(TiXmlElement* child) {
        if (!Work(m_merged, kWorkVisit + child->ValueStr().size(), m_name)) return false;
        m_blocks.emplace(child->ValueStr(), child);
        return true;
    }

    // The element levels of the deepest branch from the node down (0 for a node that is no element),
    // each node visited charged; -1 when the work is refused. Counted no further than limit.
    int ElementHeight(const TiXmlNode* node, int limit) {
        if (!node->ToElement()) return 0;
        if (!Work(m_merged, kWorkVisit, m_name)) return -1;
        if (limit <= 1) return 1;
        int deepest = 0;
        for (const TiXmlElement* child = node->FirstChildElement(); child && deepest < limit - 1;
             child = child->NextSiblingElement()) {
            const int height = ElementHeight(child, limit - 1);
            if (height < 0) return -1;
            deepest = std::max(deepest, height);
        }
        return deepest + 1;
    }

    // The height of a block, counted once it can change no more (its own links resolved).
    int BlockHeight(const TiXmlElement* block, int limit) {
        if (!m_done.count(block)) return ElementHeight(block, limit);
        auto found = m_heights.find(block);
        if (found == m_heights.end()) {
            const int height = ElementHeight(block, kXmlMaxNesting + 1);
            if (height < 0) return -1;
            found = m_heights.emplace(block, height).first;
        }
        return found->second;
    }

    // A link node refused: the first few logged, the rest counted.
    void RefuseLink(const str& line) {
        if (++m_refusedLinks <= KTinyXmlAux::kLoggedRefusals) Log(m_merged, m_name, line);
    }

    bool Expand(TiXmlElement* link, const LineagePtr& lineage, int level) {
        const char* id = link->Attribute("id");
        TiXmlNode* parent = link->Parent();
        TiXmlElement* target = parent ? Block(id ? id : "") : nullptr;
        if (!target) return false;

        // The blocks the link sits in (the root's child among them) and those its copies came from.
        for (const sLineage* at = lineage.get(); at; at = at->up.get()) {
            if (!Work(m_merged, kWorkLineageEntry, m_name)) return false;
            if (at->block == target) {
                RefuseLink(str::Printf("XML: linkNode \"%s\" in %s would copy itself without end; refused",
                                       id, m_name));
                return false;
            }
        }

        // Copies inside copies must not nest deeper than a file may: what walks the tree (copies,
        // look-ups, the document's end) descends by recursion.
        const int room = kXmlMaxNesting - (level - 1) + 1;
        const int height = BlockHeight(target, room + 1);
        if (height < 0) return false;
        if (height > room) {
            RefuseLink(
                str::Printf("XML: linkNode \"%s\" in %s would nest elements deeper than %d levels; refused",
                            id, m_name, kXmlMaxNesting));
            return false;
        }

        const auto copies = std::make_shared<const sLineage>(sLineage{target, lineage});
        bool copied = false;
        for (const TiXmlNode* child = target->FirstChild(); child; child = child->NextSibling()) {
            if (!Charge(m_merged, *child, m_name) || !Work(m_merged, KTinyXmlAux::kWorkCopy, m_name)) break;
            TiXmlNode* copy = parent->InsertEndChild(*child);
            if (!copy) continue;
            m_lineages[copy] = copies;
            copied = true;
            if (parent == m_root && copy->ToElement() && !Index(copy->ToElement())) break;
        }
        return copied;
    }

    TiXmlElement* m_root;
    // The document's name (its file), for the log.
    const char* m_name;
    sMergedSize& m_merged;
    // Where each copy came from.
    std::unordered_map<const TiXmlNode*, LineagePtr> m_lineages;
    // The root's first child of each name, once indexed.
    bool m_indexed = false;
    std::unordered_map<std::string_view, TiXmlElement*> m_blocks;
    // The root's children whose links are resolved, and the heights of those that were linked to.
    std::unordered_set<const TiXmlNode*> m_done;
    std::unordered_map<const TiXmlNode*, int> m_heights;
    size_t m_refusedLinks = 0;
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
    sDocumentData& merging = top ? *top : document;
    if (TiXmlElement* includes = document.root->FirstChildElement("includes")) {
        size_t refused = 0;
        for (TiXmlElement* entry = includes->FirstChildElement(); entry;
             entry = entry->NextSiblingElement()) {
            const char* text = entry->GetText();
            const str name = str(text ? text : "") + ".xml";
            if (!Work(merging.merged, KTinyXmlAux::kWorkVisit + static_cast<size_t>(name.ByteLength()),
                      merging.fileName.CStr()))
                return false;
            const str identity = FileIdentity(folder + name);
            const auto& chain = document.includeChain;
            if (std::find(chain.begin(), chain.end(), identity) != chain.end()) {
                // The first few are logged one by one, the rest counted.
                if (++refused <= KTinyXmlAux::kLoggedRefusals &&
                    !Log(merging.merged, merging.fileName.CStr(),
                         str::Printf("XML: %s includes %s, which is already being loaded; include refused",
                                     document.fileName.CStr(), (folder + name).CStr())))
                    return false;
                continue;
            }
            std::shared_ptr<sDocumentData> included = LoadFile(folder, name, top, chain);
            document.included.push_back(included);
            if (included->document.Error()) return false;
        }
        if (refused > KTinyXmlAux::kLoggedRefusals)
            TraceLog(str::Printf("XML: %zu more includes in %s refused",
                                 refused - KTinyXmlAux::kLoggedRefusals, document.fileName.CStr()));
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
    // On its own, the budget is the root's tree's size as a merged document counts it.
    sMergedSize copies;
    AddSize(*root, copies);
    copies.workBudget += KTinyXmlAux::kWorkPerByte * copies.bytes;
    copies.nodes = copies.bytes = 0;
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
