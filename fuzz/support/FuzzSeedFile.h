#pragma once

#include <string>
#include <vector>

namespace TS50 {

// Writes the seed folder/name holding text, for the harnesses' seed programs. False when the file
// cannot be written.
bool WriteSeedFile(const std::string& folder, const std::string& name, const std::string& text);

// The documents of a harness that reads several from one input, joined by its separator (a line
// of four dashes).
std::string JoinedDocuments(const std::vector<std::string>& documents);

} // namespace TS50
