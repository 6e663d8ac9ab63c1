// Parameter record of scorecost.
#pragma once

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

// The parameters of the run, filled by parameters_getps.
extern CostParams ps;

// The file options of scorecost in the order of their registration.
inline constexpr pipeline::FileOption kFileOptions[] = {
    {"outfile", ps.outfile, "output file", nullptr},
    {"partfile", ps.partfile, "partitions", nullptr},
    {"compexfile", ps.compexfile, "compexfile", "compexfile"},
    {"needfile", ps.needfile, "needprobs", "needprobs"},
};
inline constexpr const pipeline::FileOption &kCompexFile = kFileOptions[2],
                                            &kNeedFile = kFileOptions[3];
// The table files in the order the loader reads them.
inline constexpr const pipeline::FileOption *kTableFiles[] = {&kNeedFile, &kCompexFile};

// Gives every field of ps its initial value, registers the five options, processes the command
// line into ps and releases the option registry.
void parameters_getps(int *argc, char ***argv);

}  // namespace cost
