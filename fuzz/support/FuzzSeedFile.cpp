/*
 * Joins documents into one seed text and writes seeds in binary, so line ends stay as given.
 */
#include "fuzz/support/FuzzSeedFile.h"

#include <fstream>

namespace TS50 {

bool WriteSeedFile(const std::string& folder, const std::string& name, const std::string& text) {
    std::ofstream file(folder + "/" + name, std::ios::binary);
    file << text;
    return bool(file.flush());
}

std::string JoinedDocuments(const std::vector<std::string>& documents) {
    std::string text;
    // The separator goes only between documents, so a single one comes back unchanged.
    for (size_t i = 0; i < documents.size(); ++i)
        text += (i ? "\n----\n" : "") + documents[i];
    return text;
}

} // namespace TS50
