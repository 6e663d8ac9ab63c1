// partscore-partitions: checks that the lines of a partition file are partitions of the items
// into categories, and makes partitions: random ones (sample) or all of them (enumerate).
#include <string>
#include <vector>

#include "partitions/check.h"
#include "partitions/enumerate.h"
#include "partitions/files.h"
#include "partitions/parameters.h"
#include "partitions/sample.h"
#include "pipeline/startup.h"

int main(int argc, char **argv) {
  if (!pipeline::start(partitions::kProgram)) return 1;
  partitions::Settings s = partitions::parameters_getps(&argc, &argv);
  // The result file must not be one of the inputs, which it would overwrite.
  const bool writes = s.mode != partitions::Mode::kCheck || s.fix;
  if (writes) {
    struct Input {
      const char *option;
      std::string &name;
    } inputs[] = {{"compexfile", s.compexfile},
                  {"needfile", s.needfile},
                  {"exclude", s.exclude},
                  {"attested", s.attested},
                  {"sizes-of", s.sizes_of}};
    std::vector<pipeline::FileOption> files;
    for (const Input &in : inputs) {
      if (!in.name.empty()) files.push_back({in.option, in.name.data(), "", nullptr});
    }
    std::vector<const pipeline::FileOption *> tables;
    for (const pipeline::FileOption &f : files) tables.push_back(&f);
    if (pipeline::refuse_same_file(partitions::kProgram, s.partfile.c_str(), s.outfile.c_str(),
                                   tables)) {
      return 1;
    }
  }
  switch (s.mode) {
    case partitions::Mode::kCheck:
      return partitions::check(s);
    case partitions::Mode::kSample:
      return partitions::sample(s);
    case partitions::Mode::kEnumerate:
      return partitions::enumerate(s);
  }
  return 1;
}
