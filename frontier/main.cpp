// partscore-frontier: joins a scorecomplexity and a scorecost result file of the same
// partition file into one table, counts for every row the rows that beat it on both scores,
// marks the frontier and draws it.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "frontier/params.h"
#include "frontier/plot.h"
#include "frontier/table.h"
#include "text/files.h"
#include "text/messages.h"

namespace {

// Writes the message; the status of a run that ends with it.
int fail(const std::string &message) {
  std::fputs(message.c_str(), stderr);
  return 1;
}

// Settings that cannot work are refused before any file is read or written: their message, or
// empty.
std::string check(const frontier::Params &ps) {
  constexpr const char *kProgram = "partscore-frontier";
  if (ps.complexity.empty()) return text::no_option_given(kProgram, "complexity");
  if (ps.cost.empty()) return text::no_option_given(kProgram, "cost");
  if (ps.outfile.empty()) return text::outfile_empty(kProgram);
  if (ps.complexity == "-" && ps.cost == "-") {
    return text::both_standard_input(kProgram, "complexity", "cost");
  }
  const struct {
    const char *option;
    const std::string &name;
  } inputs[] = {{"complexity", ps.complexity}, {"cost", ps.cost}};
  for (const auto &in : inputs) {
    if (text::same_file(ps.outfile, in.name)) {
      return text::names_same_file(kProgram, "outfile", in.option, in.name);
    }
    if (!ps.plot.empty() && ps.plot != "-" && text::same_file(ps.plot, in.name)) {
      return text::names_same_file(kProgram, "plot", in.option, in.name);
    }
  }
  if (!ps.plot.empty()) {
    if (frontier::picture_format(ps.plot) == frontier::PictureFormat::kNone) {
      return text::picture_name(kProgram, ps.plot);
    }
    if (!frontier::gnuplot_found()) return text::needs_gnuplot(kProgram);
  } else if (ps.logcost) {
    return text::logcost_needs_plot(kProgram);
  }
  return {};
}

}  // namespace

int main(int argc, char **argv) {
  const frontier::Params ps = frontier::parameters_getps(&argc, &argv);
  if (const std::string refused = check(ps); !refused.empty()) return fail(refused);

  frontier::Table table;
  try {
    const std::string error = frontier::load(ps.complexity, ps.cost, table);
    if (!error.empty()) return fail(error);
    frontier::count(table);
  } catch (const std::bad_alloc &) {
    return fail(std::string(text::kOutOfMemory) + "\n");
  }

  // The table is written only once both files have been read whole, so a bad input leaves an
  // older table as it was.
  const bool to_stdout = ps.outfile == "-";
  std::FILE *out = to_stdout ? stdout : std::fopen(ps.outfile.c_str(), "w");
  if (out == nullptr) {
    return fail(frontier::cannot_write(ps.outfile, errno));
  }
  bool written = frontier::write(table, ps.frontier_only, out);
  const int write_errno = errno;
  if (!to_stdout && std::fclose(out) != 0) written = false;
  if (!written) {
    return fail(frontier::cannot_write(to_stdout ? std::string("standard output") : ps.outfile,
                                       write_errno != 0 ? write_errno : EIO));
  }

  if (!ps.plot.empty()) {
    const std::string error =
        frontier::draw(table, ps.plot, frontier::picture_format(ps.plot), ps.logcost);
    if (!error.empty()) return fail(error);
  }
  return 0;
}
