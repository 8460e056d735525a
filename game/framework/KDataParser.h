#pragma once

#include "core/base/str.h"

#include <memory>
#include <vector>

namespace TS50 {

// Reads the game's comma-separated tables into rows of text fields, and writes rows back.
// The dialect: a line is at most 2,047 bytes (a longer one goes on as the next line); a line
// whose first character is "*" is a comment; carriage returns are dropped; a field that starts
// with a double quote before the next comma runs to the first quote directly followed by a
// comma, with its quotes removed; white space is kept. Fields are never converted.
class KDataParser {
public:
    using Row = std::vector<str>;
    using Rows = std::vector<Row>;

    static constexpr int kLineBufferSize = 2048;

    KDataParser();
    virtual ~KDataParser();

    // Appends one row per data line of the file; a file that does not open adds nothing.
    void ReadFile(const str& path);
    // Shared: callers see the rows that later reads append.
    const std::shared_ptr<Rows>& GetRows() const { return m_rows; }

    // The fields of one line without its line end; an empty line has none.
    static Row SplitLine(const str& line);
    // The fields joined by "," without any quoting.
    static str JoinFields(const Row& row);
    // Writes each row as its joined fields and a line feed. Answers whether the file was
    // written whole.
    static bool WriteFile(const str& path, const Rows& rows);

private:
    std::shared_ptr<Rows> m_rows;
};

} // namespace TS50
