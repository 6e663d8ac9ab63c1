// partscore-parallel's reading of a program's options on the input as an options file, given
// as "@prog.opt" and as the program's default options file "@@", which the input may name
// again (the nesting stops at the library's bound): the reading ends, a stopping option it
// reports is named with its word and the file, and the runner's own options are no tables.
#include <cstdio>
#include <string>
#include <vector>

#include "harness.h"
#include "options.h"
#include "parallel/chunks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string_view in(reinterpret_cast<const char *>(data), size);
  if (!fuzz::harmless(in, true) || !fuzz::in_private_folder()) return 0;
  if (FILE *fp = std::fopen("prog.opt", "wb")) {
    std::fwrite(in.data(), 1, in.size(), fp);
    std::fclose(fp);
  } else {
    fuzz::fail("prog.opt could not be written");
  }
  const std::vector<std::vector<std::string>> lines = {
      {"@@"}, {"@prog.opt", "--needfile=n.txt"}, {"--nhalf=1", "@", "prog.opt"}};
  for (const auto &args : lines) {
    const auto got = parallel::read_program_options("/bin/prog", args);
    // The command lines stop nothing: a stopper is in the file.
    if (got.stopper && (got.stopper->word.empty() || got.stopper->what.empty() ||
                        got.stopper->where != " (in @prog.opt)"))
      fuzz::fail("a stopper without its word or its file: '%s'%s", got.stopper->word.c_str(),
                 got.stopper->where.c_str());
    for (const auto &[option, name] : got.tables()) {
      if (option == "partfile" || option == "outfile")
        fuzz::fail("--%s taken as a table", option.c_str());
    }
  }
  fuzz::clear_private_folder();
  return 0;
}
