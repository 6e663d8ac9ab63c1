// A straightforward loader of the five scorecomplexity tables, kept as the benchmark's
// baseline: formatted input ("%d" groups with fscanf), fgets and strtok for the dependency
// file, and five malloc'd arrays per concept.
#pragma once

#include <string>
#include <vector>

namespace reference {

struct BaselineFiles {
  std::string enumind, cxc, dep, cx, rmat;
};

struct BaselineTables {
  std::vector<int> enumind, nder, recip, recipmark;  // one entry per concept
  std::vector<int *> ncomp, comp1, comp2, cx, cxc;   // one array per concept
  BaselineTables() = default;
  BaselineTables(const BaselineTables &) = delete;
  BaselineTables &operator=(const BaselineTables &) = delete;
  ~BaselineTables() { release(); }
  void release();
};

// Loads the tables; false when a file cannot be opened. Entries that name a concept or a
// derivation out of range are skipped, so no input writes out of bounds.
bool baseline_load(const BaselineFiles &files, BaselineTables &t);

}  // namespace reference
