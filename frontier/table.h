// The joined table of a scorecomplexity and a scorecost result file: one row per partition
// line, its two scores, how many other rows beat it and whether it is on the frontier.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "dominance.hpp"
#include "text/results.h"

namespace frontier {

// The complexity that scorecomplexity writes when it found no complete derivation.
inline constexpr std::int64_t kNoDerivation = text::kNoDerivation;

// The header line of the table.
inline constexpr const char *kHeader = "line\tcomplexity\tsize\tcost\tbeaten_by\tfrontier\n";

struct Table {
  // One per row, in row order once loaded: x is the complexity and y the cost, NaN where the
  // table shows NA. count() sorts them (see dominance::count_points) and sets value to the
  // number of rows that beat the row (0 for a row with an NA); point(row) finds a row's.
  std::vector<dominance::Point> points;
  std::vector<std::int32_t> slot;  // after count(): the index in points of every row's point
  std::vector<std::int32_t> sizes;
  // Decimals to print the cost with, or kVerbatim for a row whose three values are kept in
  // verbatim as written (a form that printing the numbers would not give back).
  std::vector<std::uint8_t> cost_decimals;
  static constexpr std::uint8_t kVerbatim = 255;
  std::vector<std::pair<std::int32_t, std::string>> verbatim;  // in row order

  std::int64_t underived = 0;  // rows with complexity 999999
  std::int64_t unscored = 0;   // rows with a derivation but a cost that is not a finite number

  // After count(): the rows on the frontier (beaten by none, no NA), in increasing complexity
  // and, for equal complexity (then equal cost), increasing line.
  std::vector<std::int32_t> frontier;

  std::size_t rows() const { return points.size(); }
  const dominance::Point &point(std::size_t row) const {
    return slot.empty() ? points[row] : points[static_cast<std::size_t>(slot[row])];
  }
  static bool comparable(const dominance::Point &p) { return p.x == p.x && p.y == p.y; }
  bool comparable(std::size_t row) const { return comparable(point(row)); }
};

// Reads the two result files line by line into table. On a failure returns the message (with
// its line end): a file that cannot be read, a line that is not a result line, files of
// different lengths.
std::string load(const std::string &complexity_name, const std::string &cost_name, Table &table);

// Counts for every row the rows that beat it and finds the frontier.
void count(Table &table);

// Writes the header and every row (or only the frontier's rows, in their order) to out.
// Returns false when a write fails (errno tells why).
bool write(const Table &table, bool frontier_only, std::FILE *out);

// "partscore-frontier: cannot write <name>: <strerror of err>", with its line end.
std::string cannot_write(const std::string &name, int err);

}  // namespace frontier
