#include "core/model/TDaeSourceTable.h"

#include "core/base/TTraceLog.h"
#include "core/model/DaeValues.h"
#include "core/model/DaeXml.h"

namespace TS50 {

void TDaeSourceTable::Log(const str& text) const {
    TraceLog(str::Printf("TDaeImporter : %s: %s", m_documentName.CStr(), text.CStr()));
}

void TDaeSourceTable::ReportOutside(const TDaeFloatAccessor* accessor) const {
    if (accessor && accessor->TakeOutsideNote())
        Log(str::Printf("source %s is read beyond its rows or its data; those values read as 0",
                        accessor->GetSourceId().CStr()));
}

void TDaeSourceTable::ReportOutside(const TDaeNameAccessor* accessor) const {
    if (accessor && accessor->TakeOutsideNote())
        Log(str::Printf("source %s is read beyond its rows or its data; those names read as empty",
                        accessor->GetSourceId().CStr()));
}

bool TDaeSourceTable::ReadSource(const TiXmlElement* source) {
    bool result = true;
    if (const TiXmlElement* array = FirstChild(source, "float_array"))
        result = ReadFloatArray(array, 1.0f) && result;
    if (const TiXmlElement* array = FirstChild(source, "int_array")) result = ReadIntArray(array) && result;
    if (const TiXmlElement* array = FirstChild(source, "Name_array")) result = ReadNameArray(array) && result;
    if (const TiXmlElement* array = FirstChild(source, "IDREF_array"))
        result = ReadNameArray(array) && result;
    return ReadAccessor(source) && result;
}

void TDaeSourceTable::NoteLastArray(const str& id, const std::vector<float>* floats,
                                    const std::vector<int32_t>* ints, const std::vector<str>* names) {
    m_lastId = id;
    m_lastFloats = floats;
    m_lastInts = ints;
    m_lastNames = names;
}

size_t TDaeSourceTable::ArrayCount(const TiXmlElement* array, const str& id) const {
    int32_t count = 0;
    IntAttribute(array, "count", count);
    if (count >= 0) return static_cast<size_t>(count);
    Log(str::Printf("array %s has the count %d; it is read as empty", id.CStr(), count));
    return 0;
}

bool TDaeSourceTable::ReadFloatArray(const TiXmlElement* array, float scale) {
    const str id = AttributeText(array, "id");
    if (const auto found = m_floatArrays.find(id); found != m_floatArrays.end()) {
        NoteLastArray(id, &found->second, nullptr, nullptr);
        return true;
    }
    std::vector<float>& values = m_floatArrays[id];
    NoteLastArray(id, &values, nullptr, nullptr);
    const size_t count = ArrayCount(array, id);
    values = ParseFloatList(ElementText(array), count, scale);
    if (values.size() < count)
        Log(str::Printf("array %s holds %zu numbers where its count says %zu; it keeps those", id.CStr(),
                        values.size(), count));
    return true;
}

bool TDaeSourceTable::ReadIntArray(const TiXmlElement* array) {
    const str id = AttributeText(array, "id");
    if (const auto found = m_intArrays.find(id); found != m_intArrays.end()) {
        NoteLastArray(id, nullptr, &found->second, nullptr);
        return true;
    }
    std::vector<int32_t>& values = m_intArrays[id];
    NoteLastArray(id, nullptr, &values, nullptr);
    const size_t count = ArrayCount(array, id);
    values = ParseIntList(ElementText(array));
    if (values.size() > count) values.resize(count);
    if (values.size() < count)
        Log(str::Printf("array %s holds %zu integers where its count says %zu; it keeps those", id.CStr(),
                        values.size(), count));
    return true;
}

bool TDaeSourceTable::ReadNameArray(const TiXmlElement* array) {
    const str id = AttributeText(array, "id");
    if (const auto found = m_nameArrays.find(id); found != m_nameArrays.end()) {
        NoteLastArray(id, nullptr, nullptr, &found->second);
        return true;
    }
    std::vector<str>& values = m_nameArrays[id];
    NoteLastArray(id, nullptr, nullptr, &values);
    const size_t count = ArrayCount(array, id);
    if (ParseNameList(ElementText(array), count, values)) return true;
    Log(str::Printf("array %s holds %zu names where its count says %zu", id.CStr(), values.size(), count));
    return false;
}

template <class T>
bool TDaeSourceTable::BuildAccessor(const str& sourceId, const TiXmlElement* element,
                                    const std::vector<T>* array, std::map<str, TDaeAccessor<T>>& accessors) {
    int32_t count = 0, stride = 0, offset = 0;
    IntAttribute(element, "count", count);
    IntAttribute(element, "stride", stride);
    IntAttribute(element, "offset", offset);
    if (stride == 0) stride = 1;
    if (count < 0 || stride < 0 || offset < 0) {
        Log(str::Printf("source %s has the count %d, stride %d and offset %d; it is read as empty",
                        sourceId.CStr(), count, stride, offset));
        accessors.emplace(sourceId, TDaeAccessor<T>(sourceId, nullptr, 0, 1, 0));
        return false;
    }
    if (count == 0) {
        accessors.emplace(sourceId, TDaeAccessor<T>(sourceId, nullptr, 0, stride, offset));
        return true;
    }
    TDaeAccessor<T> accessor(sourceId, array, count, stride, offset);
    if (!array->empty()) {
        int position = 0;
        for (const TiXmlElement* param = FirstChild(element, "param"); param;
             param = NextSibling(param, "param")) {
            const int components = ComponentCount(AttributeText(param, "type"));
            const char* name = Attribute(param, "name");
            if (name && *name)
                for (int i = 0; i < components; ++i)
                    accessor.AddPosition(position + i);
            position += components;
        }
    }
    if (accessor.Rows() < count)
        Log(str::Printf("source %s announces %d rows, but its array holds %d", sourceId.CStr(), count,
                        accessor.Rows()));
    accessors.emplace(sourceId, std::move(accessor));
    return true;
}

bool TDaeSourceTable::ReadAccessor(const TiXmlElement* source) {
    const str sourceId = AttributeText(source, "id");
    if (m_floatAccessors.count(sourceId) || m_intAccessors.count(sourceId) || m_nameAccessors.count(sourceId))
        return true;
    const TiXmlElement* accessor = FirstChild(FirstChild(source, "technique_common"), "accessor");
    if (!accessor) return true;
    const str arrayId = RefToId(Attribute(accessor, "source"));
    if (const auto* floats = FindFloatArray(arrayId))
        return BuildAccessor(sourceId, accessor, floats, m_floatAccessors);
    if (const auto* ints = FindIntArray(arrayId))
        return BuildAccessor(sourceId, accessor, ints, m_intAccessors);
    if (const auto* names = FindNameArray(arrayId))
        return BuildAccessor(sourceId, accessor, names, m_nameAccessors);
    if (arrayId == sourceId) {
        // An accessor that names its own source reads the array read last.
        if (m_lastInts) return BuildAccessor(sourceId, accessor, m_lastInts, m_intAccessors);
        if (m_lastFloats) return BuildAccessor(sourceId, accessor, m_lastFloats, m_floatAccessors);
        if (m_lastNames) return BuildAccessor(sourceId, accessor, m_lastNames, m_nameAccessors);
    }
    Log(str::Printf("source %s reads an array %s that is not there", sourceId.CStr(), arrayId.CStr()));
    return false;
}

const std::vector<float>* TDaeSourceTable::FindFloatArray(const str& id) const {
    const auto found = m_floatArrays.find(id);
    return found == m_floatArrays.end() ? nullptr : &found->second;
}

const std::vector<int32_t>* TDaeSourceTable::FindIntArray(const str& id) const {
    const auto found = m_intArrays.find(id);
    return found == m_intArrays.end() ? nullptr : &found->second;
}

const std::vector<str>* TDaeSourceTable::FindNameArray(const str& id) const {
    const auto found = m_nameArrays.find(id);
    return found == m_nameArrays.end() ? nullptr : &found->second;
}

const TDaeFloatAccessor* TDaeSourceTable::FindFloatAccessor(const str& sourceId) const {
    const auto found = m_floatAccessors.find(sourceId);
    return found == m_floatAccessors.end() ? nullptr : &found->second;
}

const TDaeIntAccessor* TDaeSourceTable::FindIntAccessor(const str& sourceId) const {
    const auto found = m_intAccessors.find(sourceId);
    return found == m_intAccessors.end() ? nullptr : &found->second;
}

const TDaeNameAccessor* TDaeSourceTable::FindNameAccessor(const str& sourceId) const {
    const auto found = m_nameAccessors.find(sourceId);
    return found == m_nameAccessors.end() ? nullptr : &found->second;
}

const TDaeFloatAccessor* TDaeSourceTable::InputFloatAccessor(const TiXmlElement* input) const {
    return FindFloatAccessor(RefToId(Attribute(input, "source")));
}

const TDaeNameAccessor* TDaeSourceTable::InputNameAccessor(const TiXmlElement* input) const {
    return FindNameAccessor(RefToId(Attribute(input, "source")));
}

bool TDaeSourceTable::ReadMatrices(const TDaeFloatAccessor& accessor, float scale,
                                   std::vector<TMat4>& matrices) const {
    if (accessor.GetStride() == 16 && accessor.ParameterCount() == 0) return true;
    matrices.assign(static_cast<size_t>(accessor.MatrixRows()), TMat4());
    for (size_t i = 0; i < matrices.size(); ++i) {
        TMat4& matrix = matrices[i];
        for (int element = 0; element < 16; ++element)
            if (const float* value = accessor.Find(static_cast<int>(i), element))
                matrix[element / 4][element % 4] = *value;
        for (int row = 0; row < 3; ++row)
            matrix[row][3] *= scale;
    }
    ReportOutside(&accessor);
    return true;
}

} // namespace TS50
