// A plain text table with columns padded to their widest cell, for the demo's reports.
#pragma once

#include <string>
#include <vector>

namespace demo {

class TextTable {
public:
    explicit TextTable(std::vector<std::string> header);
    void addRow(std::vector<std::string> row);
    // The table, each line starting with `indent`; "(none)" under the header when it has no rows.
    std::string render(const std::string& indent) const;

private:
    std::vector<std::vector<std::string>> rows_;  // the header first
};

}  // namespace demo
