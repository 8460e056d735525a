#pragma once

#include "core/base/str.h"
#include "core/online/TGameStateValue.h"

#include <memory>
#include <vector>

namespace TS50 {

// A named block of usage-metrics values, written as one record, in the order they were added.
class TStatusBlock {
public:
    explicit TStatusBlock(const str& name = str()) : m_name(name) {}
    virtual ~TStatusBlock() = default;

    const str& GetName() const { return m_name; }
    void SetName(const str& name) { m_name = name; }
    void Add(std::shared_ptr<TGameStateValue> value) { m_values.push_back(std::move(value)); }
    const std::vector<std::shared_ptr<TGameStateValue>>& GetValues() const { return m_values; }

private:
    str m_name;
    std::vector<std::shared_ptr<TGameStateValue>> m_values;
};

} // namespace TS50
