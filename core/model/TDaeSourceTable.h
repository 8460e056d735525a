#pragma once

#include "core/base/TMat4.h"
#include "core/base/str.h"
#include "core/model/TDaeAccessor.h"

#include <cstdint>
#include <map>
#include <vector>

class TiXmlElement;

namespace TS50 {

// The data-carrying part of one COLLADA document, read source by source: its typed arrays by id
// ("float_array", "int_array", "Name_array" and "IDREF_array", the last two as names) and each
// source's accessor by the source's id. Entries are made once and never removed, and accessors refer
// to the arrays held here (a map keeps them in place). Lists whose text holds fewer values than their
// count keep the values they hold; accessors that reach past their data read zeros (see
// TDaeAccessor); each such disagreement is written to the trace log, naming the document.
class TDaeSourceTable {
public:
    // The document's name, for the trace log.
    explicit TDaeSourceTable(const str& documentName) : m_documentName(documentName) {}

    // The source's first float array (scale 1), int array, Name array and IDREF array, in that
    // order, then its accessor; false when a name list ran short or the accessor names nothing.
    bool ReadSource(const TiXmlElement* source);
    bool ReadFloatArray(const TiXmlElement* array, float scale);
    bool ReadIntArray(const TiXmlElement* array);
    bool ReadNameArray(const TiXmlElement* array);
    // The source's accessor ("technique_common/accessor"), once per source id.
    bool ReadAccessor(const TiXmlElement* source);

    const std::vector<float>* FindFloatArray(const str& id) const;
    const std::vector<int32_t>* FindIntArray(const str& id) const;
    const std::vector<str>* FindNameArray(const str& id) const;
    const TDaeFloatAccessor* FindFloatAccessor(const str& sourceId) const;
    const TDaeIntAccessor* FindIntAccessor(const str& sourceId) const;
    const TDaeNameAccessor* FindNameAccessor(const str& sourceId) const;
    // The accessor an "input" element's "source" reference names, or null.
    const TDaeFloatAccessor* InputFloatAccessor(const TiXmlElement* input) const;
    const TDaeNameAccessor* InputNameAccessor(const TiXmlElement* input) const;

    // Fills matrices with the accessor's rows as matrices (TDaeAccessor::MatrixRows of them;
    // parameter 4r + c is element [r][c]), the elements in column 3 of rows 0 to 2 times scale; an
    // element the accessor cannot give keeps the identity's value. An accessor of stride 16 without
    // parameters leaves matrices as they are.
    bool ReadMatrices(const TDaeFloatAccessor& accessor, float scale, std::vector<TMat4>& matrices) const;

    // Logs a line about the document: "TDaeImporter : <document>: <text>".
    void Log(const str& text) const;
    // Logs once that the accessor was read outside its data, when it was since the last check.
    void ReportOutside(const TDaeFloatAccessor* accessor) const;
    void ReportOutside(const TDaeNameAccessor* accessor) const;

private:
    // The array read last: its id and the one reference of its kind.
    void NoteLastArray(const str& id, const std::vector<float>* floats, const std::vector<int32_t>* ints,
                       const std::vector<str>* names);
    template <class T>
    bool BuildAccessor(const str& sourceId, const TiXmlElement* element, const std::vector<T>* array,
                       std::map<str, TDaeAccessor<T>>& accessors);
    // count as an array's "count" attribute gives it (0 when absent or negative, which is logged).
    size_t ArrayCount(const TiXmlElement* array, const str& id) const;

    str m_documentName;
    std::map<str, std::vector<float>> m_floatArrays;
    std::map<str, std::vector<int32_t>> m_intArrays;
    std::map<str, std::vector<str>> m_nameArrays;
    std::map<str, TDaeFloatAccessor> m_floatAccessors;
    std::map<str, TDaeIntAccessor> m_intAccessors;
    std::map<str, TDaeNameAccessor> m_nameAccessors;
    str m_lastId;
    const std::vector<float>* m_lastFloats = nullptr;
    const std::vector<int32_t>* m_lastInts = nullptr;
    const std::vector<str>* m_lastNames = nullptr;
};

} // namespace TS50
