// Parameter record of scorecost.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "pipeline/startup.h"

namespace cost {

// Size of each file-name field. The Options library copies a file name straight into the field
// (at most 160 characters), so the fields are fixed arrays.
inline constexpr int kNameField = 800;

struct CostParams {
  char outfile[kNameField] = {};     // result file, one "%f\n" line per partition
  char partfile[kNameField] = {};    // partition file
  char compexfile[kNameField] = {};  // members of every category, one line each
  char needfile[kNameField] = {};    // need probability of every item
  int32_t nhalf = 0;                 // items 1..nhalf form the first family tree
};

// The file options of scorecost, naming the fields of ps, in the order of their registration;
// ps must outlive them.
inline std::array<pipeline::FileOption, 4> file_options(const CostParams &ps) {
  return {{
      {"outfile", ps.outfile, "output file", nullptr},
      {"partfile", ps.partfile, "partitions", nullptr},
      {"compexfile", ps.compexfile, "compexfile", "compexfile"},
      {"needfile", ps.needfile, "needprobs", "needprobs"},
  }};
}
// Where the table files are among them.
inline constexpr size_t kCompexFile = 2, kNeedFile = 3;
// The table files in the order the loader reads them.
inline std::array<pipeline::FileOption, 2> table_files(const CostParams &ps) {
  const std::array<pipeline::FileOption, 4> f = file_options(ps);
  return {f[kNeedFile], f[kCompexFile]};
}

// Gives every field of ps its initial value, registers the five options, processes the command
// line into ps and releases the option registry. Returns the exit status: 0, or 1 after the
// message about a word that is not an option.
[[nodiscard]] int parameters_getps(int *argc, char ***argv, CostParams &ps);

}  // namespace cost
