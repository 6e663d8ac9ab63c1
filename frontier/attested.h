// Attested systems: the file that names some partition lines, and the summary of where they
// lie against the frontier and the hypothetical (not named) rows.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "frontier/table.h"

namespace frontier {

// Reads a file of lines "LINE<TAB>NAME" or "LINE NAME" (the name runs to the end of the line,
// white space around it dropped; empty lines and lines beginning with # are skipped) naming
// lines of a partition file of rows lines. Returns "" and the (row from 0, name) pairs in file
// order, or the message of what is wrong (with the file and line, and its line end): a file
// that cannot be read, a line without a line number or a name, a name with a tab, a line
// number outside the partition file or named twice.
std::string read_attested(const std::string &file, std::size_t rows,
                          std::vector<std::pair<std::int32_t, std::string>> &names);

// The summary of the attested rows of a counted table, tab-separated with a header: per
// attested row its line, name, scores, beaten_by with its share of the scored rows, the gaps
// and distance, beaten_by_same_size, and the share of the hypothetical scored rows that it
// beats (NA where the row has no scores, or there is no hypothetical scored row).
std::string summary(const Table &table);

// The line of standard error that comes before the summary there.
std::string summary_heading(const Table &table);

}  // namespace frontier
