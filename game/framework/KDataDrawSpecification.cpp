/*
 * Keeps placement records by id, fills them from XML and writes entity positions back to XML.
 * LoadFile turns elements into records through ReadSpecification; ApplyToTree then has the
 * entities of a subtree take theirs. A save runs the other way: SaveFiles goes through the
 * included files and then the main one, SaveFile loads, updates and rewrites one document, and
 * WriteEntity walks the entities. The ids in m_saved link these passes, so that an id written to
 * one file is skipped in the next. Saving does not change the records in memory.
 */
#include "game/framework/KDataDrawSpecification.h"

#include "core/base/TTraceLog.h"
#include "core/files/FilePaths.h"
#include "core/files/TFile.h"
#include "core/system/XmlText.h"
#include "game/framework/KEntityDisplay.h"
#include "game/framework/KTinyXmlAux.h"

#include <cmath>
#include <limits>
#include <set>
#include <string_view>
#include <tinyxml.h>
#include <vector>

namespace TS50 {

namespace {

bool IsNamed(const TiXmlElement* element, const char* name) {
    return element && std::string_view(element->Value()) == name;
}

// The element's first child element of that name; null when there is none.
const TiXmlElement* Child(const TiXmlElement* element, const char* name) {
    return element->FirstChildElement(name);
}

str TextOf(const TiXmlElement* element) {
    const char* text = element->GetText();
    return str(text ? text : "");
}

// Starts from the struct's defaults and overwrites only the values the element has a child for, so
// a missing child keeps its default.
KDataDrawSpecification::sSpecification ReadSpecification(const TiXmlElement* element) {
    KDataDrawSpecification::sSpecification spec;
    auto readInt = [&](const char* name, int& out) {
        if (const TiXmlElement* child = Child(element, name)) out = TextOf(child).ToInt();
    };
    auto readFloat = [&](const char* name, float& out) {
        if (const TiXmlElement* child = Child(element, name)) out = TextOf(child).ToFloat();
    };
    auto readFlag = [&](const char* name, bool& out) {
        // A positive number sets the flag; zero or a negative number clears it, even where the
        // default is true.
        if (const TiXmlElement* child = Child(element, name)) out = TextOf(child).ToInt() > 0;
    };
    readInt("position_x", spec.positionX);
    readInt("position_y", spec.positionY);
    readFlag("absolute", spec.absolute);
    if (const TiXmlElement* child = Child(element, "rotation"))
        spec.rotation = static_cast<float>(TextOf(child).ToInt());
    readFloat("shearfactorx", spec.shearX);
    readFloat("shearfactory", spec.shearY);
    readFloat("scalex", spec.scaleX);
    readFloat("scaley", spec.scaleY);
    readFlag("horizontalflip", spec.horizontalFlip);
    readInt("layer", spec.layer);
    readFloat("alpha", spec.alpha);
    const TiXmlElement* r = Child(element, "tintR");
    const TiXmlElement* g = Child(element, "tintG");
    const TiXmlElement* b = Child(element, "tintB");
    const TiXmlElement* a = Child(element, "tintA");
    // The tint is taken only as a whole: if one of the four parts is missing, it stays (1, 1, 1,
    // 1).
    if (r && g && b && a)
        spec.tint = TVec4(TextOf(r).ToFloat(), TextOf(g).ToFloat(), TextOf(b).ToFloat(), TextOf(a).ToFloat());
    // One coordinate is enough to give a registration point; the other then stays 0.
    spec.hasRegistrationPoint = Child(element, "regpointX") || Child(element, "regpointY");
    readInt("regpointX", spec.registrationX);
    readInt("regpointY", spec.registrationY);
    return spec;
}

// A name below the asset folder: no prefix, not absolute, no ".." step out of it.
bool IsAssetRelative(const str& name) {
    const std::string_view text(name.CStr());
    if (text.empty() || text.front() == '/' || text.front() == '\\') return false;
    if (text.find(':') != std::string_view::npos) return false;
    size_t start = 0;
    // Either slash ends a part: "ui/../x" splits into "ui", ".." and "x" and is refused, while
    // "a..b" is a single part and passes. After the last part, end is the text's size, so start
    // moves beyond it and the loop stops.
    while (start <= text.size()) {
        size_t end = text.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = text.size();
        if (text.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

bool LoadAssetDocument(const str& name, TiXmlDocument& document) {
    TFile file;
    if (!file.Open("assets/" + name, kFileRead)) return false;
    std::vector<char> bytes(file.GetLength());
    // Cut to the bytes really read, so that a short read does not hand the parser the zero filling
    // behind them.
    bytes.resize(file.Read(bytes.data(), static_cast<uint32_t>(bytes.size())));
    return ParseXmlText(document, bytes.data(), bytes.size(), "assets/" + name);
}

// Drops the fraction toward zero (-3.7 gives -3) and clamps what an int cannot hold, because
// casting such a float is undefined. The comparison is made in double, since the largest int has
// no exact float value.
int TruncateToInt(float value) {
    if (std::isnan(value)) return 0;
    const double truncated = std::trunc(static_cast<double>(value));
    if (truncated <= std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    if (truncated >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    return static_cast<int>(truncated);
}

void SetChildText(TiXmlElement* element, const char* name, int value) {
    TiXmlElement* child = element->FirstChildElement(name);
    if (!child) child = element->LinkEndChild(new TiXmlElement(name))->ToElement();
    // Clearing first makes the new number replace the old text instead of following it. The linked
    // nodes belong to their parent, which deletes them.
    child->Clear();
    child->LinkEndChild(new TiXmlText(str::Printf("%d", value).CStr()));
}

} // namespace

KDataDrawSpecification::KDataDrawSpecification() = default;

KDataDrawSpecification::~KDataDrawSpecification() = default;

std::shared_ptr<KDataDrawSpecification> KDataDrawSpecification::GetInstance() {
    static std::shared_ptr<KDataDrawSpecification> instance = std::make_shared<KDataDrawSpecification>();
    return instance;
}

void KDataDrawSpecification::LoadFile(const str& path, bool reload) {
    if (!m_specifications.empty() && !reload) return;
    if (reload) m_specifications.clear();
    std::shared_ptr<KTinyXmlAux::sDocumentData> data = XmlExpandIncludes("", path, nullptr, true);
    if (data->document.Error() || !data->root) return;
    const TiXmlElement* first = data->root;
    // A "version" root only wraps the specifications, so reading starts at its first child.
    // Without that wrapper the root is itself a specification, and its siblings are read after it.
    if (IsNamed(data->root, "version")) first = data->root->FirstChildElement();
    for (const TiXmlElement* element = first; element; element = element->NextSiblingElement()) {
        const char* id = element->Attribute("id");
        // emplace leaves an id that is already stored untouched. An element without an id is filed
        // under the empty name.
        m_specifications.emplace(str(id ? id : ""), ReadSpecification(element));
    }
}

bool KDataDrawSpecification::HasSpecification(const str& id) const {
    return m_specifications.count(id) != 0;
}

KDataDrawSpecification::sSpecification KDataDrawSpecification::GetSpecification(const str& id) const {
    auto found = m_specifications.find(id);
    if (found != m_specifications.end()) return found->second;
    sSpecification missing;
    missing.tint = TVec4(0, 0, 0, 0);
    return missing;
}

void KDataDrawSpecification::ApplyToTree(const std::shared_ptr<KEntityDisplay>& entity) {
    if (!entity) return;
    entity->ApplyOwnDrawSpec();
    // The copy keeps the children alive and the loop valid even if applying a specification
    // changes the node's child map.
    std::vector<std::shared_ptr<KEntityDisplay>> children;
    for (const auto& entry : *entity->GetChildren())
        children.push_back(entry.second);
    for (const auto& child : children)
        ApplyToTree(child);
}

void KDataDrawSpecification::SaveFiles(const str& fileName, const std::shared_ptr<KEntityDisplay>& entity) {
    if (!IsAssetRelative(fileName)) {
        TraceLog(str::Printf("Draw specifications: refusing to save to \"%s\"", fileName.CStr()));
        return;
    }
    TiXmlDocument document;
    if (!LoadAssetDocument(fileName, document)) return;
    const TiXmlElement* root = document.RootElement();
    // A file named twice is saved once: saving it again would write what the first save did, and
    // a file naming a large one many times would have it read as often.
    std::set<str> included;
    if (IsNamed(root, "version"))
        if (const TiXmlElement* includes = root->FirstChildElement("includes"))
            for (const TiXmlElement* entry = includes->FirstChildElement(); entry;
                 entry = entry->NextSiblingElement()) {
                // The entries name files without their extension: "menu" stands for "menu.xml".
                const str name = TextOf(entry) + ".xml";
                if (included.insert(name).second) SaveFile(name, false, entity);
            }
    // The main file comes last and is the only one with creation on: by then m_saved holds the ids
    // found in the includes, so a new element is added only for an id that none of them has.
    SaveFile(fileName, true, entity);
    m_saved.clear();
}

void KDataDrawSpecification::SaveFile(const str& name, bool creation,
                                      const std::shared_ptr<KEntityDisplay>& entity) {
    if (!IsAssetRelative(name)) {
        TraceLog(str::Printf("Draw specifications: refusing to save to \"%s\"", name.CStr()));
        return;
    }
    TiXmlDocument document;
    if (!entity || !LoadAssetDocument(name, document)) return;
    WriteEntity(document, creation, *entity);
    TiXmlPrinter printer;
    document.Accept(&printer);
    // Written where it was read from: the loose file the asset index names (a file inside a pack
    // cannot be written).
    const str location = ResolvePath("assets/" + name, true);
    if (location.IsEmpty() || location.CStr()[0] == '@' || location.CStr()[0] == '&') return;
    // The file is opened for writing only after the document has been parsed, updated and printed
    // in full, so one that fails to load stays as it was.
    TFile file;
    if (!file.Open("::" + location, kFileWrite)) return;
    const uint32_t size = static_cast<uint32_t>(printer.Size());
    if (file.Write(printer.CStr(), size) != size)
        TraceLog(str::Printf("Draw specifications: writing %s failed", location.CStr()));
}

bool KDataDrawSpecification::WriteEntity(TiXmlDocument& document, bool creation, KEntityDisplay& entity) {
    const str name = entity.GetName();
    // Unnamed entities and those without an applied specification are passed over, but their
    // children are still visited. When several entities share a name, the first one written
    // decides the position, as m_saved then holds the id.
    if (!name.IsEmpty() && entity.HasDrawSpec() && !m_saved.count(name)) {
        TiXmlElement* root = document.RootElement();
        if (!root) return false;
        const TVec2 position = entity.GetPosition();
        const int x = TruncateToInt(position.x), y = TruncateToInt(position.y);
        const bool version = IsNamed(root, "version");
        bool matched = false;
        // Starts where LoadFile does: at the wrapper's children, or at the root itself when there
        // is no wrapper. The loop goes on after a match, so duplicates of an id within one
        // document get the same position.
        for (TiXmlElement* candidate = version ? root->FirstChildElement() : root; candidate;
             candidate = candidate->NextSiblingElement()) {
            const char* id = candidate->Attribute("id");
            if (!id || str(id) != name) continue;
            SetChildText(candidate, "position_x", x);
            SetChildText(candidate, "position_y", y);
            matched = true;
        }
        // A new element needs the "version" wrapper to hang under. Without it, or with creation
        // off, the id stays out of m_saved and a later file can still take it.
        if (!matched && creation && version) {
            auto* spec = new TiXmlElement("specification");
            spec->SetAttribute("id", name.CStr());
            SetChildText(spec, "position_x", x);
            SetChildText(spec, "position_y", y);
            root->LinkEndChild(spec);
            matched = true;
        }
        if (matched) m_saved[name] = true;
    }
    std::vector<std::shared_ptr<KEntityDisplay>> children;
    for (const auto& entry : *entity.GetChildren())
        children.push_back(entry.second);
    for (const auto& child : children)
        if (!WriteEntity(document, creation, *child)) return false;
    return true;
}

} // namespace TS50
