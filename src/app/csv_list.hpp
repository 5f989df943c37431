#pragma once
// The CSV list of a selection: UTF-8 with a byte-order mark, ";" between
// cells, a line feed after every line.

#include <string>
#include <vector>

#include "app/records.hpp"

namespace mf {

// The whole text of the list: heading, then one row per item in order.
std::string csv_text(const std::vector<Item>& items, const CsvText& text);

}  // namespace mf
