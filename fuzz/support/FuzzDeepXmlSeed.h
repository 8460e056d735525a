#pragma once

#include <string>

namespace TS50 {

// Writes the seed folder/name: before, then depth elements each opened inside the last (left
// open); the default, 200,000, is deep enough to overflow the XML reader's stack were it handed the
// text. For the seed programs of the harnesses of XML readers. False when the file cannot be
// written.
bool WriteDeepXmlSeed(const std::string& folder, const std::string& name = "deep-nesting",
                      const std::string& before = std::string(), int depth = 200000);

} // namespace TS50
