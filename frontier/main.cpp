// partscore-frontier: joins a scorecomplexity and a scorecost result file of the same
// partition file into one table, counts for every row the rows that beat it on both scores,
// marks the frontier and draws it.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "frontier/params.h"
#include "frontier/plot.h"
#include "frontier/table.h"
#include "text/messages.h"

namespace {

[[noreturn]] void fail(const std::string &message) {
  std::fputs(message.c_str(), stderr);
  std::exit(1);
}

// Whether a and b name one existing file (also through a link or another path).
bool same_file(const std::string &a, const std::string &b) {
  struct stat sa, sb;
  return a != "-" && b != "-" && stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 &&
         sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Settings that cannot work are refused before any file is read or written.
void check(const frontier::Params &ps) {
  if (ps.complexity.empty()) {
    fail(
        "partscore-frontier: no --complexity given (partscore-frontier --help lists the "
        "options)\n");
  }
  if (ps.cost.empty()) {
    fail("partscore-frontier: no --cost given (partscore-frontier --help lists the options)\n");
  }
  if (ps.outfile.empty()) fail("partscore-frontier: --outfile is empty (- is standard output)\n");
  if (ps.complexity == "-" && ps.cost == "-") {
    fail("partscore-frontier: --complexity and --cost cannot both be standard input\n");
  }
  const struct {
    const char *option;
    const std::string &name;
  } inputs[] = {{"complexity", ps.complexity}, {"cost", ps.cost}};
  for (const auto &in : inputs) {
    if (same_file(ps.outfile, in.name)) {
      fail("partscore-frontier: --outfile names the same file as --" + std::string(in.option) +
           " (" + in.name + ")\n");
    }
    if (!ps.plot.empty() && same_file(ps.plot, in.name)) {
      fail("partscore-frontier: --plot names the same file as --" + std::string(in.option) + " (" +
           in.name + ")\n");
    }
  }
  if (!ps.plot.empty()) {
    if (frontier::picture_format(ps.plot) == frontier::PictureFormat::kNone) {
      fail("partscore-frontier: --plot=" + ps.plot +
           ": the name must end in .png, .svg or .pdf (the picture's format)\n");
    }
    if (!frontier::gnuplot_found()) {
      fail(
          "partscore-frontier: --plot needs gnuplot, which is not on the PATH (Debian package "
          "gnuplot-nox)\n");
    }
  } else if (ps.logcost) {
    fail("partscore-frontier: --logcost is for the picture: give --plot too\n");
  }
}

}  // namespace

int main(int argc, char **argv) {
  const frontier::Params ps = frontier::parameters_getps(&argc, &argv);
  check(ps);

  frontier::Table table;
  try {
    const std::string error = frontier::load(ps.complexity, ps.cost, table);
    if (!error.empty()) fail(error);
    frontier::count(table);
  } catch (const std::bad_alloc &) {
    fail(std::string(text::kOutOfMemory) + "\n");
  }

  // The table is written only once both files have been read whole, so a bad input leaves an
  // older table as it was.
  const bool to_stdout = ps.outfile == "-";
  std::FILE *out = to_stdout ? stdout : std::fopen(ps.outfile.c_str(), "w");
  if (out == nullptr) {
    fail(frontier::cannot_write(ps.outfile, errno));
  }
  bool written = frontier::write(table, ps.frontier_only, out);
  const int write_errno = errno;
  if (!to_stdout && std::fclose(out) != 0) written = false;
  if (!written) {
    fail(frontier::cannot_write(to_stdout ? std::string("standard output") : ps.outfile,
                                write_errno != 0 ? write_errno : EIO));
  }

  if (!ps.plot.empty()) {
    const std::string error =
        frontier::draw(table, ps.plot, frontier::picture_format(ps.plot), ps.logcost);
    if (!error.empty()) fail(error);
  }
  return 0;
}
