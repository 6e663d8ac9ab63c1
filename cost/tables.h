// Need probabilities and category tables of scorecost, their loader and the cost of a partition.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "cost/params.h"
#include "load/tableload.h"

namespace cost {

// The tables of one run. Items are numbered by their position in the need file (from 1),
// categories by the lines of the compex file (from 1); entry 0 of every table is unused.
struct CostData {
  // need[k] is the need probability of item k; need[0] is 0 and stands for every item number
  // that has no need value.
  std::vector<double> need{0.0};
  // Members of all categories, one category after the other: category c holds
  // items[first[c]] .. items[first[c + 1] - 1], in file order, duplicates kept. An item number
  // without a need value is stored as 0.
  std::vector<int32_t> items;
  std::vector<size_t> first{0, 0};
  // needsum[c][0] and needsum[c][1]: the need of the members of category c in the first tree
  // (item number at most nhalf) and in the second tree.
  std::vector<std::array<double, 2>> needsum{{0.0, 0.0}};
  int32_t nhalf = 0;

  // Number of categories loaded; valid category numbers are 1..ncategories().
  long ncategories() const { return static_cast<long>(first.size()) - 2; }
  bool hascategory(int64_t c) const { return c >= 1 && c <= ncategories(); }
  int32_t nmembers(long c) const { return static_cast<int32_t>(first[c + 1] - first[c]); }
  std::span<const int32_t> members(long c) const {
    return {items.data() + first[c], items.data() + first[c + 1]};
  }
};

// Reads the need values of fp into need[1], need[2], ... as "%lf" reads them, until the end of
// the file or the first text that is not a number. Messages name the file as file ("needfile
// <name>"): a warning where the reading stops at text that is not a number, and one for the
// first value that is negative, infinite or NaN.
void readneed(FILE *fp, CostData *data, const std::string &file = "needfile");

// Loads the members of every category from fp, one category per line of any length, and sums
// their need per tree; need and nhalf must be set. An item number with no need value (below 1 or
// beyond the values read) is kept as 0 and counts with need 0; after the reading, each such item is
// reported once, at its first line, with the number of its occurrences. The first token that is not
// a number is reported too. Messages name the file as file ("compexfile <name>").
void readcompex(FILE *fp, CostData *data, const std::string &file = "compexfile");

// Fills data from the files named in ps, on the run's worker threads (pipeline::threads), nhalf
// included, and returns the exit status: 0, or 1 after a file that cannot be opened or read
// ("couldn't read needprobs: ...", "couldn't read compexfile: ...") or tables that do not fit
// into memory ("ERROR: malloc failed", without a line end), each reported on standard error.
[[nodiscard]] int readcomponentdata(CostData *data, const CostParams &ps);

// readcomponentdata on the given number of threads: 1 reads the files one after the other; more
// read regular files side by side in chunks of about chunk bytes (a pipe on one thread), with
// the same tables, messages and exit status. The messages go to sink.
[[nodiscard]] int loadcosttables(CostData *data, const CostParams &ps, int threads,
                                 size_t chunk = size_t{1} << 18,
                                 const load::Sink &sink = load::to_stderr);

// The cost in bits of the partition made of the given categories, visited in order (a category
// given twice counts twice): the sum over their members h of positive need p of
// -p * log2(p / S), S being the category's need sum in the tree of h. A category number that
// names no category counts as a category without members.
double scorepartitioncost(std::span<const int64_t> categories, const CostData &data);

}  // namespace cost
