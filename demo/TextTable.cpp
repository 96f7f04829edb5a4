/*
 * Keeps the header and the rows in one list and renders them in two passes: first the widest
 * display width of each column over all rows, header included, then each line with every cell but
 * the last padded to its column's width plus two spaces, trailing spaces trimmed.
 */
#include "demo/TextTable.h"

#include <algorithm>

namespace demo {

namespace {
// Columns are measured in characters, not bytes, so accented titles line up.
std::size_t displayWidth(const std::string& text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        // Counts every byte except UTF-8 continuation bytes (10xxxxxx), so "é", two bytes, counts
        // as one.
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}
}  // namespace

TextTable::TextTable(std::vector<std::string> header) { rows_.push_back(std::move(header)); }

void TextTable::addRow(std::vector<std::string> row) {
    // Extra cells are dropped and missing ones become empty strings.
    row.resize(rows_.front().size());
    rows_.push_back(std::move(row));
}

std::string TextTable::render(const std::string& indent) const {
    std::vector<std::size_t> widths(rows_.front().size(), 0);
    for (const auto& row : rows_) {
        for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], displayWidth(row[i]));
    }
    std::string out;
    for (const auto& row : rows_) {
        std::string line = indent;
        for (std::size_t i = 0; i < row.size(); ++i) {
            line += row[i];
            // With a column width of 5, a cell "ab" gets 5 - 2 + 2 = 5 spaces after it.
            if (i + 1 < row.size()) line += std::string(widths[i] - displayWidth(row[i]) + 2, ' ');
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out += line + "\n";
    }
    if (rows_.size() == 1) out += indent + "(none)\n";
    return out;
}

}  // namespace demo
