// Cells of the CSV files a spreadsheet opens (the answers file and the
// page's downloads). No SDL: the records' readers on the content floor
// take the cells back with it.
#pragma once

#include <string>

namespace hwirodam {

// A field as a spreadsheet must take it: one that begins with =, +, -, @,
// tab or CR (a formula to Excel and LibreOffice), or with apostrophes before
// one of those, gets one more apostrophe before it, so that
// inert_cell_value gives back exactly what was written.
std::string inert_cell(const std::string& field);
std::string inert_cell_value(const std::string& cell);

}  // namespace hwirodam
