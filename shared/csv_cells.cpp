/*
 * Puts one apostrophe before cells a spreadsheet would read as formulas, takes it off again, and
 * leaves other text as it is.
 */
#include "csv_cells.h"

namespace hwirodam {

namespace {

bool formula_lead(char c) {
    return c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r';
}

// Apostrophes, then a character that starts a formula.
bool formula_like(const std::string& text) {
    const size_t lead = text.find_first_not_of('\'');
    return lead != std::string::npos && formula_lead(text[lead]);
}

}  // namespace

std::string inert_cell(const std::string& field) {
    return formula_like(field) ? "'" + field : field;
}

// `'=1` gives `=1`; `'abc` stays whole, having no formula character.
std::string inert_cell_value(const std::string& cell) {
    return !cell.empty() && cell[0] == '\'' && formula_like(cell) ? cell.substr(1) : cell;
}

}  // namespace hwirodam
