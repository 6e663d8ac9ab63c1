// partscore-frontier: joins a scorecomplexity and a scorecost result file of the same
// partition file into one table, counts for every row the rows that beat it on both scores,
// marks the frontier and draws it.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string>

#include "frontier/output.h"
#include "frontier/params.h"
#include "frontier/plot.h"
#include "frontier/table.h"
#include "text/messages.h"

namespace {

[[noreturn]] void fail(const std::string &message) {
  frontier::remove_temporaries();
  std::fputs(message.c_str(), stderr);
  std::exit(1);
}

std::string display(const std::string &name) {
  return name == "-" ? "standard input" : name;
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
    if (frontier::same_target(ps.outfile, in.name)) {
      fail("partscore-frontier: --outfile names the same file as --" + std::string(in.option) +
           " (" + in.name + ")\n");
    }
    if (!ps.plot.empty() && frontier::same_target(ps.plot, in.name)) {
      fail("partscore-frontier: --plot names the same file as --" + std::string(in.option) + " (" +
           in.name + ")\n");
    }
  }
  if (!ps.plot.empty() && frontier::same_target(ps.plot, ps.outfile)) {
    fail("partscore-frontier: --plot names the same file as --outfile (" + ps.plot + ")\n");
  }
  if (ps.plot_timeout < 0) {
    fail("partscore-frontier: --plot-timeout=" + std::to_string(ps.plot_timeout) +
         ": the seconds gnuplot may take cannot be negative (0: no bound)\n");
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

// Writes the table to out (standard output when out is "-" and written through); "" or the
// message of a failure.
std::string write_table(const frontier::Table &table, bool frontier_only, frontier::Output &out) {
  const bool to_stdout = out.name() == "-";
  std::FILE *fp = nullptr;
  if (to_stdout) {
    fp = stdout;
  } else if (out.through()) {
    fp = std::fopen(out.path().c_str(), "w");
  } else {
    const int fd = out.create();
    fp = fd < 0 ? nullptr : fdopen(fd, "w");
    if (fp == nullptr && fd >= 0) close(fd);
  }
  if (fp == nullptr) return frontier::cannot_write(out.name(), errno);
  errno = 0;
  bool written = frontier::write(table, frontier_only, fp);
  const int write_errno = errno;
  if (!to_stdout && std::fclose(fp) != 0) written = false;
  if (written) return "";
  return frontier::cannot_write(to_stdout ? std::string("standard output") : out.name(),
                                write_errno != 0 ? write_errno : EIO);
}

// The warning of a picture without a point to draw, naming both result files.
std::string no_picture(const frontier::Params &ps, const frontier::Table &table) {
  const std::string files = display(ps.complexity) + ", " + display(ps.cost);
  const bool none_comparable =
      table.rows() == static_cast<std::size_t>(table.underived + table.unscored);
  return "partscore-frontier: " +
         (none_comparable ? "no row has both a complexity (" + display(ps.complexity) +
                                ") and a cost (" + display(ps.cost) + ")"
                          : "no row with both scores (" + files +
                                ") has a cost above 0 for the logarithmic cost axis") +
         ": no picture drawn\n";
}

}  // namespace

int main(int argc, char **argv) {
  const frontier::Params ps = frontier::parameters_getps(&argc, &argv);
  check(ps);
  frontier::install_signal_cleanup();

  frontier::Table table;
  try {
    const std::string error = frontier::load(ps.complexity, ps.cost, table);
    if (!error.empty()) fail(error);
    frontier::count(table);
  } catch (const std::bad_alloc &) {
    fail(std::string(text::kOutOfMemory) + "\n");
  }

  // Nothing is written before both files have been read whole, and a file replaced is
  // renamed into place only once every output has succeeded: a failure leaves older files as
  // they were. A table written through goes out after the picture, so a failed picture sends
  // nothing down a pipe.
  frontier::Output table_out(ps.outfile);
  if (!table_out.through()) {
    const std::string error = write_table(table, ps.frontier_only, table_out);
    if (!error.empty()) fail(error);
  }
  std::optional<frontier::Output> picture;
  if (!ps.plot.empty()) {
    if (frontier::drawable_rows(table, ps.logcost) == 0) {
      std::fputs(no_picture(ps, table).c_str(), stderr);
    } else {
      picture.emplace(ps.plot);
      frontier::PlotOptions options;
      options.format = frontier::picture_format(ps.plot);
      options.logcost = ps.logcost;
      options.timeout = ps.plot_timeout;
      const std::string error = frontier::draw(table, options, *picture);
      if (!error.empty()) fail(error);
    }
  }
  if (table_out.through()) {
    const std::string error = write_table(table, ps.frontier_only, table_out);
    if (!error.empty()) fail(error);
  }
  if (picture) {
    if (const int err = picture->commit(); err != 0) fail(frontier::cannot_write(ps.plot, err));
  }
  if (const int err = table_out.commit(); err != 0) fail(frontier::cannot_write(ps.outfile, err));
  return 0;
}
