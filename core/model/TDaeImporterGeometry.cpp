// The geometry pass of the COLLADA import: every primitive element of every geometry becomes one
// plain mesh, its per-input indices de-indexed into one vertex list with 16-bit indices. Polygons
// ("polylist", "polygons") and "linestrips" are not read: each such element is named in the log,
// and a document whose geometry holds nothing else fails.
#include "core/base/TColor.h"
#include "core/model/DaeValues.h"
#include "core/model/DaeXml.h"
#include "core/model/TDaeImporter.h"
#include "core/model/TMeshImpl.h"
#include "core/render/TGfxTypes.h"

#include <algorithm>
#include <array>
#include <climits>
#include <tinyxml.h>

namespace TS50 {

namespace {

// Fills the place of an input that a vertex does not have, in the keys BuildVertices compares.
constexpr int32_t kAbsent = INT32_MIN;
// 16-bit indices reach this many vertices.
constexpr size_t kMaxVertices = 65536;

// The primitive elements of a mesh that the import does not read.
const char* const kUnreadPrimitives[] = {"polylist", "polygons", "linestrips"};

// A component of an accessor's row; 0 for a parameter it does not have.
float Component(const TDaeFloatAccessor* accessor, int32_t row, int parameter) {
    // Testing the parameter here keeps a source with fewer parameters, such as two-component
    // positions, from being noted as an outside fetch. A row out of range still reaches the
    // accessor and is noted.
    if (!accessor || parameter >= accessor->ParameterCount()) return 0.0f;
    return accessor->GetFloat(row, parameter);
}

} // namespace

bool TDaeImporter::ReadGeometries() {
    bool result = true;
    const TiXmlElement* library = FirstChild(m_root, "library_geometries");
    for (const TiXmlElement* geometry = FirstChild(library, "geometry"); geometry;
         geometry = NextSibling(geometry, "geometry"))
        result = ReadGeometry(geometry) && result;
    // A document whose geometry is all in elements left unread imported nothing: that is no success.
    if (m_unreadPrimitives > 0 && m_meshes.IsEmpty()) {
        m_sources.Log("its geometry made no mesh");
        return false;
    }
    return result;
}

bool TDaeImporter::ReadGeometry(const TiXmlElement* geometry) {
    bool result = true;
    const str id = AttributeText(geometry, "id");
    for (const TiXmlElement* mesh = FirstChild(geometry, "mesh"); mesh; mesh = NextSibling(mesh, "mesh"))
        result = ReadMesh(id, mesh) && result;
    return result;
}

bool TDaeImporter::ReadMesh(const str& geometryId, const TiXmlElement* mesh) {
    bool result = true;
    // The sources come first because the inputs below are resolved to the accessors read here. A
    // source that fails makes the result false, but the primitives are still read.
    for (const TiXmlElement* source = FirstChild(mesh, "source"); source;
         source = NextSibling(source, "source"))
        result = m_sources.ReadSource(source) && result;
    const TDaeFloatAccessor* positions = FindPositionAccessor(mesh);
    static const struct {
        const char* element;
        int primitiveType;
    } kPrimitives[] = {
        {"triangles", Gfx::PT_TRIANGLELIST},  {"trifans", Gfx::PT_TRIANGLEFAN},
        {"tristrips", Gfx::PT_TRIANGLESTRIP}, {"lines", Gfx::PT_LINELIST},
        {"linestrip", Gfx::PT_LINESTRIP},
    };
    // Meshes are made kind by kind in the table's order, not in document order: a "lines" element
    // written before a "triangles" element still yields the later mesh.
    for (const auto& kind : kPrimitives)
        for (const TiXmlElement* primitive = FirstChild(mesh, kind.element); primitive;
             primitive = NextSibling(primitive, kind.element))
            result = ReadPrimitive(geometryId, positions, primitive, kind.primitiveType) && result;
    for (const char* unread : kUnreadPrimitives)
        for (const TiXmlElement* primitive = FirstChild(mesh, unread); primitive;
             primitive = NextSibling(primitive, unread)) {
            m_sources.Log(str::Printf("geometry %s: a %s element is not read; it makes no mesh",
                                      geometryId.CStr(), unread));
            // Counted for ReadGeometries, which fails the pass only if no mesh at all was made; an
            // unread element beside a readable one does not make the result false.
            ++m_unreadPrimitives;
        }
    return result;
}

const TDaeFloatAccessor* TDaeImporter::FindPositionAccessor(const TiXmlElement* mesh) const {
    // With several POSITION inputs the last one decides, even if it resolves to no accessor. A
    // null result does not stop the primitives: their vertices then keep the initial position.
    const TDaeFloatAccessor* found = nullptr;
    for (const TiXmlElement* vertices = FirstChild(mesh, "vertices"); vertices;
         vertices = NextSibling(vertices, "vertices"))
        for (const TiXmlElement* input = FirstChild(vertices, "input"); input;
             input = NextSibling(input, "input"))
            if (AttributeText(input, "semantic") == "POSITION") found = m_sources.InputFloatAccessor(input);
    return found;
}

bool TDaeImporter::ReadPrimitive(const str& geometryId, const TDaeFloatAccessor* positions,
                                 const TiXmlElement* primitive, int primitiveType) {
    const str material = AttributeText(primitive, "material");
    TPrimitiveInputs inputs;
    int largestOffset = -1;
    for (const TiXmlElement* input = FirstChild(primitive, "input"); input;
         input = NextSibling(input, "input")) {
        const str semantic = AttributeText(input, "semantic");
        const int32_t offset = ParseIntValue(Attribute(input, "offset"));
        int32_t set = 0;
        IntAttribute(input, "set", set);
        // INT32_MAX is refused too, because the stride is the largest offset plus one and would
        // overflow.
        if (offset < 0 || offset >= INT32_MAX) {
            m_sources.Log(str::Printf("geometry %s: input %s has the offset %d; the primitive is left out",
                                      geometryId.CStr(), semantic.CStr(), offset));
            return false;
        }
        // Every input has its index in each vertex's group, whatever the reader makes of it.
        largestOffset = std::max(largestOffset, offset);
        const TInput read{m_sources.InputFloatAccessor(input), offset};
        if (semantic == "VERTEX") {
            inputs.hasVertex = true;
            inputs.vertexOffset = offset;
        } else if (semantic == "TEXCOORD") {
            // Sets are kept in ascending order, from which BuildVertices takes the lowest usable
            // one; a repeated set replaces the earlier input.
            inputs.texCoords[set] = read;
        } else if (semantic == "NORMAL") {
            // Only set 0 or below counts for normals and colours, as a vertex holds one of each;
            // among several the last wins.
            if (set <= 0) inputs.normal = read;
        } else if (semantic == "COLOR") {
            if (set <= 0) inputs.colour = read;
        }
    }
    // Offsets 0, 1 and 2 give groups of 3 indices, and so do offsets 0 and 2 alone. No input at
    // all leaves -1, hence a stride of 0, which is refused before anything divides by it.
    inputs.stride = largestOffset + 1;
    if (inputs.stride == 0) {
        m_sources.Log(
            str::Printf("geometry %s: a primitive has no inputs; it is left out", geometryId.CStr()));
        return false;
    }

    int32_t count = 0;
    IntAttribute(primitive, "count", count);
    std::vector<int32_t> indices = ParseIntList(ElementText(FirstChild(primitive, "p")));
    // Lists of triangles and lines announce their count; a strip or fan has its indices in its "p".
    const int perPrimitive = primitiveType == Gfx::PT_TRIANGLELIST ? 3
                             : primitiveType == Gfx::PT_LINELIST   ? 2
                                                                   : 0;
    // A strip or fan with a single "p" keeps its own primitive type and its indices as they are.
    const bool strips = primitiveType == Gfx::PT_TRIANGLESTRIP || primitiveType == Gfx::PT_TRIANGLEFAN;
    if (strips && NextSibling(FirstChild(primitive, "p"), "p")) {
        // Several strips or fans, one in each "p": their triangles, as one list.
        indices = StripTriangles(primitive, inputs.stride, primitiveType == Gfx::PT_TRIANGLEFAN);
        primitiveType = Gfx::PT_TRIANGLELIST;
    } else if (perPrimitive) {
        // Below 2^64 whatever the attributes say: both factors are below 2^31.
        const uint64_t expected =
            uint64_t(inputs.stride) * uint64_t(std::max(count, 0)) * uint64_t(perPrimitive);
        // The count wins over a longer list. For triangles with stride 2 and count 4, 2 * 4 * 3 =
        // 24 indices are expected, so a list of 30 is cut to 24; a count of 0 or below leaves
        // nothing, and the primitive fails further down.
        if (indices.size() > expected) indices.resize(static_cast<size_t>(expected));
        if (indices.size() < expected)
            m_sources.Log(
                str::Printf("geometry %s: a primitive holds %zu indices where its count asks for %llu; it "
                            "keeps the whole %s those make",
                            geometryId.CStr(), indices.size(), static_cast<unsigned long long>(expected),
                            perPrimitive == 3 ? "triangles" : "lines"));
    }
    // Partial groups go first, then groups that complete no triangle or line: 20 indices at stride
    // 2 are 10 groups, of which 9 stay, making 3 triangles from 18 indices. Triangles made from
    // several strips skip the second step, since perPrimitive was set from the original type, but
    // they already come in threes.
    size_t groups = indices.size() / static_cast<size_t>(inputs.stride);
    if (perPrimitive) groups -= groups % static_cast<size_t>(perPrimitive);
    indices.resize(groups * static_cast<size_t>(inputs.stride));
    if (indices.empty()) {
        m_sources.Log(
            str::Printf("geometry %s: a primitive has no indices; it makes no mesh", geometryId.CStr()));
        return false;
    }
    return BuildPrimitiveMesh(geometryId, material, positions, inputs, indices, primitiveType);
}

// Four corners 0 1 2 3 become the triangles 0 1 2 and 2 1 3 as a strip, and 0 1 2 and 0 2 3 as a
// fan. Each "p" starts afresh, so no triangle joins two strips. The stride must be above 0, which
// ReadPrimitive has checked.
std::vector<int32_t> TDaeImporter::StripTriangles(const TiXmlElement* primitive, int stride, bool fans) {
    const size_t width = static_cast<size_t>(stride);
    std::vector<int32_t> triangles;
    for (const TiXmlElement* p = FirstChild(primitive, "p"); p; p = NextSibling(p, "p")) {
        const std::vector<int32_t> strip = ParseIntList(ElementText(p));
        // Indices that do not fill a last group are dropped, and a "p" with fewer than three
        // corners adds nothing.
        const size_t corners = strip.size() / width;
        auto corner = [&](size_t at) {
            // The whole group is copied, so each corner keeps the indices of all its inputs
            // together.
            triangles.insert(triangles.end(), strip.begin() + static_cast<ptrdiff_t>(at * width),
                             strip.begin() + static_cast<ptrdiff_t>((at + 1) * width));
        };
        for (size_t i = 2; i < corners; ++i) {
            if (fans) {
                corner(0), corner(i - 1), corner(i);
            } else if (i % 2 == 0) {
                corner(i - 2), corner(i - 1), corner(i);
            } else {
                // Every other triangle of a strip turns the other way; swapped, all face alike.
                corner(i - 1), corner(i - 2), corner(i);
            }
        }
    }
    return triangles;
}

bool TDaeImporter::BuildPrimitiveMesh(const str& geometryId, const str& material,
                                      const TDaeFloatAccessor* positions, const TPrimitiveInputs& inputs,
                                      const std::vector<int32_t>& indices, int primitiveType) {
    // A normal wins over a colour: the lit layout has no colour.
    const bool coloured = inputs.colour.accessor && !inputs.normal.accessor;
    std::vector<uint16_t> out;
    TPositionMap positionMap;
    std::shared_ptr<TMeshImpl> mesh;
    // A primitive with neither normals nor colours takes the lit layout too, with its normals left
    // as initialised.
    if (coloured) {
        std::vector<TColorVertex> vertices;
        if (!BuildColourVertices(indices, positions, inputs, vertices, out, positionMap)) return false;
        mesh = TMeshImpl::Create(geometryId, std::move(vertices), std::move(out), primitiveType);
    } else {
        std::vector<TLitVertex> vertices;
        if (!BuildNormalVertices(indices, positions, inputs, vertices, out, positionMap)) return false;
        mesh = TMeshImpl::Create(geometryId, std::move(vertices), std::move(out), primitiveType);
    }
    // Nothing has been registered or listed up to here, so a refused mesh leaves no trace in the
    // importer's maps.
    if (!mesh) return false;
    // The mesh keeps the geometry's id as its own name.
    RegisterUnique(geometryId, mesh);
    // Keeps, for this mesh, which of its vertices came from each position index of the document, a
    // link that the de-indexed vertices no longer show.
    m_positionMaps[mesh] = std::move(positionMap);
    // Each primitive adds an entry under the geometry's id, so a geometry with three readable
    // primitives is later instanced as three meshes, each with its own material name.
    m_geometryMeshes[geometryId].push_back(TDaeMeshInstance{mesh, material, str(), str()});
    m_meshes.PushBack(mesh);
    return true;
}

// COLLADA gives each input its own index, while the mesh has one index per vertex. Each distinct
// combination of position, second input and texture coordinate index therefore becomes one vertex,
// and a repeated combination reuses it: two triangles sharing an edge, with equal indices along
// it, give 6 indices but 4 vertices. The second input is the normal or the colour, and fill writes
// it into the layout at hand.
template <class TVertex, class TFill>
bool TDaeImporter::BuildVertices(const std::vector<int32_t>& indices, const TDaeFloatAccessor* positions,
                                 const TPrimitiveInputs& inputs, const TInput& second,
                                 std::vector<TVertex>& vertices, std::vector<uint16_t>& out,
                                 TPositionMap& positionMap, TFill fill) {
    // The vertex has room for one texture coordinate, so the lowest set that has an accessor is
    // used and the others are ignored.
    const TInput* texCoord = nullptr;
    for (const auto& [set, input] : inputs.texCoords)
        if (input.accessor) {
            texCoord = &input;
            break;
        }
    const size_t stride = static_cast<size_t>(inputs.stride);
    std::map<std::array<int32_t, 3>, uint16_t> made;
    out.reserve(indices.size() / stride);
    for (size_t group = 0; group + stride <= indices.size(); group += stride) {
        auto at = [&](int offset) { return indices[group + static_cast<size_t>(offset)]; };
        // The key holds indices, not values. One position with two normal indices gives two
        // vertices, which keeps hard edges, and equal values stored at different indices are not
        // merged. Inputs the vertex does not use are left out, so they split nothing.
        const std::array<int32_t, 3> key = {
            inputs.hasVertex && positions ? at(inputs.vertexOffset) : kAbsent,
            second.accessor ? at(second.offset) : kAbsent,
            texCoord ? at(texCoord->offset) : kAbsent,
        };
        const auto found = made.find(key);
        if (found != made.end()) {
            out.push_back(found->second);
            continue;
        }
        // Reached only for a new combination: a primitive may have far more than 65536 indices as
        // long as its distinct vertices fit. The last one allowed gets index 65535, so the cast
        // below loses nothing.
        if (vertices.size() >= kMaxVertices) {
            m_sources.Log(
                str::Printf("a primitive makes more than %zu vertices, beyond its 16-bit indices; it makes "
                            "no mesh",
                            kMaxVertices));
            return false;
        }
        const auto index = static_cast<uint16_t>(vertices.size());
        made.emplace(key, index);
        // A position index can lead to several vertices, split by normal, colour or texture
        // coordinate. Without positions all of them gather under kAbsent.
        positionMap[key[0]].push_back(index);
        TVertex vertex{};
        if (key[0] != kAbsent) {
            // Positions alone are scaled by the document's unit: with a meter value of 0.01, a
            // coordinate of 250 becomes 2.5. An index outside the source reads as 0, and the
            // vertex is still made, so the triangles keep their corners.
            vertex.x = Component(positions, key[0], 0) * m_unitScale;
            vertex.y = Component(positions, key[0], 1) * m_unitScale;
            vertex.z = Component(positions, key[0], 2) * m_unitScale;
        }
        if (key[1] != kAbsent) fill(vertex, key[1]);
        if (texCoord) {
            const TDaeFloatAccessor* uv = texCoord->accessor;
            vertex.u = Component(uv, key[2], 0);
            // COLLADA measures v from the bottom of the image, so it is flipped here: 0.25 becomes
            // 0.75. A source with one parameter gives 0, while a row outside the source reads as 0
            // and so ends up as 1.
            vertex.v = uv->ParameterCount() > 1 ? 1.0f - uv->GetFloat(key[2], 1) : 0.0f;
        }
        vertices.push_back(vertex);
        out.push_back(index);
    }
    // The accessors only note an outside fetch during the loop, so reporting here is done once per
    // primitive instead of once per vertex. Positions and the second input may be null at this
    // point.
    m_sources.ReportOutside(positions);
    m_sources.ReportOutside(second.accessor);
    if (texCoord) m_sources.ReportOutside(texCoord->accessor);
    return true;
}

bool TDaeImporter::BuildNormalVertices(const std::vector<int32_t>& indices,
                                       const TDaeFloatAccessor* positions, const TPrimitiveInputs& inputs,
                                       std::vector<TLitVertex>& vertices, std::vector<uint16_t>& out,
                                       TPositionMap& positionMap) {
    const TDaeFloatAccessor* normals = inputs.normal.accessor;
    // The normals go in as the second input, so their index takes part in telling vertices apart.
    // They are copied as read, neither scaled nor normalised.
    return BuildVertices(indices, positions, inputs, inputs.normal, vertices, out, positionMap,
                         [normals](TLitVertex& vertex, int32_t row) {
                             vertex.nx = Component(normals, row, 0);
                             vertex.ny = Component(normals, row, 1);
                             vertex.nz = Component(normals, row, 2);
                         });
}

bool TDaeImporter::BuildColourVertices(const std::vector<int32_t>& indices,
                                       const TDaeFloatAccessor* positions, const TPrimitiveInputs& inputs,
                                       std::vector<TColorVertex>& vertices, std::vector<uint16_t>& out,
                                       TPositionMap& positionMap) {
    const TDaeFloatAccessor* colours = inputs.colour.accessor;
    // Works like the normal variant, with the colour index in the key's second place. The three
    // components are packed into one value per vertex, and a fourth parameter of the source is not
    // read.
    return BuildVertices(indices, positions, inputs, inputs.colour, vertices, out, positionMap,
                         [colours](TColorVertex& vertex, int32_t row) {
                             // No alpha: the packed colour's alpha is 0.
                             vertex.color =
                                 TColor(TVec4(Component(colours, row, 0), Component(colours, row, 1),
                                              Component(colours, row, 2), 0.0f))
                                     .argb;
                         });
}

// The copies share the meshes with the stored instances, so instancing a geometry again makes no
// new mesh.
bool TDaeImporter::GetGeometryMeshes(TInstances& out, const str& geometryId) {
    const auto found = m_geometryMeshes.find(geometryId);
    if (found == m_geometryMeshes.end()) return false;
    // A spent budget still answers true with nothing appended, because false is kept for an
    // unknown id. The geometry's instances are taken all together or not at all.
    if (!TakeInstances(found->second.size())) return true;
    out.insert(out.end(), found->second.begin(), found->second.end());
    return true;
}

} // namespace TS50
