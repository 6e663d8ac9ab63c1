// partscore-partitions: checks that the lines of a partition file are partitions of the items
// into categories, and makes partitions: random ones (sample) or all of them (enumerate).
#include <cstdio>
#include <string>

#include "partitions/check.h"
#include "partitions/enumerate.h"
#include "partitions/files.h"
#include "partitions/parameters.h"
#include "partitions/sample.h"
#include "pipeline/startup.h"
#include "text/files.h"
#include "text/messages.h"

int main(int argc, char **argv) {
  if (!pipeline::start(partitions::kProgram)) return 1;
  partitions::Settings s;
  if (partitions::parameters_getps(&argc, &argv, s) != 0) return 1;
  // The result file must not be one of the inputs, which it would overwrite.
  if (s.mode != partitions::Mode::kCheck || s.fix) {
    const struct {
      const char *option;
      const std::string &name;
    } inputs[] = {{"partfile", s.partfile}, {"compexfile", s.compexfile}, {"needfile", s.needfile},
                  {"exclude", s.exclude},   {"attested", s.attested},     {"sizes-of", s.sizes_of}};
    for (const auto &in : inputs) {
      if (!in.name.empty() && text::same_file(s.outfile, in.name)) {
        std::fputs(
            text::names_same_file(partitions::kProgram, "outfile", in.option, in.name).c_str(),
            stderr);
        return 1;
      }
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
