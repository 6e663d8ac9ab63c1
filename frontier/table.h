// The joined table of a scorecomplexity and a scorecost result file: one row per partition
// line, its two scores, how many other rows beat it, whether it is on the frontier, how far it
// lies from the frontier, how many rows of its size beat it, and the names of attested rows.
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

// The header line of the table, without the columns that only some tables have (name,
// proven) and without its line end.
inline constexpr const char *kHeader =
    "line\tcomplexity\tsize\tcost\tbeaten_by\tfrontier\tcost_gap\tcomplexity_gap\tdistance"
    "\tbeaten_by_same_size";

// How far a scored row lies from the frontier (see staircase.h).
struct RowGaps {
  std::int32_t cost_row;        // the row whose cost the cost gap is measured from
  std::int32_t complexity_row;  // the row whose complexity the complexity gap is from
  double distance;
};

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
  static constexpr std::uint8_t kShortest = 254;               // printed in its shortest form
  std::vector<std::pair<std::int32_t, std::string>> verbatim;  // in row order

  // From a complexity file of three columns: 1 where the row's complexity is the proven
  // lowest, 0 where not; empty for a file of two columns.
  std::vector<std::uint8_t> proven;
  // The attested rows and their names, in row order (set by attach_names).
  std::vector<std::pair<std::int32_t, std::string>> names;

  std::int64_t underived = 0;  // rows with complexity 999999
  std::int64_t unscored = 0;   // rows with a derivation but a cost that is not a finite number

  // After count(): the rows on the frontier (beaten by none, no NA), in increasing complexity
  // and, for equal complexity (then equal cost), increasing line.
  std::vector<std::int32_t> frontier;
  // After count(): for every row the rows of the same size that beat it (0 for a row with an
  // NA).
  std::vector<std::int32_t> same_size;
  // After count(): the gaps of every comparable point, in the order of points.
  std::vector<RowGaps> gaps;

  std::size_t rows() const { return points.size(); }
  const dominance::Point &point(std::size_t row) const {
    return slot.empty() ? points[row] : points[static_cast<std::size_t>(slot[row])];
  }
  // After count(), for a comparable row.
  const RowGaps &gaps_of(std::size_t row) const {
    return gaps[slot.empty() ? row : static_cast<std::size_t>(slot[row])];
  }
  static bool comparable(const dominance::Point &p) { return p.x == p.x && p.y == p.y; }
  bool comparable(std::size_t row) const { return comparable(point(row)); }
};

// Reads the two result files line by line into table. On a failure returns the message (with
// its line end): a file that cannot be read, a line that is not a result line, files of
// different lengths.
std::string load(const std::string &complexity_name, const std::string &cost_name, Table &table);

// A table from columns instead of files (row r: complexity[r], size[r], cost[r]; NaN where
// a score is missing, as is a complexity of 999999 or a cost that is not finite). Costs are
// printed in their shortest form.
Table from_columns(const std::vector<double> &complexity, const std::vector<std::int32_t> &size,
                   const std::vector<double> &cost);

// Marks rows with names: (row from 0, name) pairs in any order. Returns "" or what is wrong
// (a row outside the table or given twice), without a line end.
std::string attach_names(Table &table, std::vector<std::pair<std::int32_t, std::string>> names);

// Counts for every row the rows that beat it (and those of its size that beat it) and finds
// the frontier, in O(m log m) for m rows, on at most threads threads (the result is the same
// for any number).
void count(Table &table, int threads = 1);

struct WriteOptions {
  bool frontier_only = false;  // only the frontier's rows, in its order
  bool attested_only = false;  // only the rows with names
  bool csv = false;            // comma-separated, names quoted as RFC 4180 asks
  int threads = 1;             // threads that format the rows (the text is the same)
};

// Writes the header and the rows that options ask for to out. Returns false when a write
// fails (errno tells why).
bool write(const Table &table, const WriteOptions &options, std::FILE *out);

// "partscore-frontier: cannot write <name>: <strerror of err>", with its line end.
std::string cannot_write(const std::string &name, int err);

}  // namespace frontier
