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

// Removes the temporary files, writes the message and gives the status of a run that ends
// with it.
int fail(const std::string &message) {
  frontier::remove_temporaries();
  std::fputs(message.c_str(), stderr);
  return 1;
}

std::string display(const std::string &name) {
  return name == "-" ? "standard input" : name;
}

// Settings that cannot work are refused before any file is read or written: their message, or
// empty.
std::string check(const frontier::Params &ps) {
  constexpr const char *kProgram = "partscore-frontier";
  if (ps.complexity.empty()) {
    return text::no_option_given(kProgram, "complexity");
  }
  if (ps.cost.empty()) {
    return text::no_option_given(kProgram, "cost");
  }
  if (ps.outfile.empty()) return text::outfile_empty(kProgram);
  if (ps.complexity == "-" && ps.cost == "-") {
    return text::both_standard_input(kProgram, "complexity", "cost");
  }
  const struct {
    const char *option;
    const std::string &name;
  } inputs[] = {{"complexity", ps.complexity}, {"cost", ps.cost}};
  for (const auto &in : inputs) {
    if (frontier::same_target(ps.outfile, in.name)) {
      return text::names_same_file(kProgram, "outfile", in.option, in.name);
    }
    if (!ps.plot.empty() && frontier::same_target(ps.plot, in.name)) {
      return text::names_same_file(kProgram, "plot", in.option, in.name);
    }
  }
  if (!ps.plot.empty() && frontier::same_target(ps.plot, ps.outfile)) {
    return text::names_same_file(kProgram, "plot", "outfile", ps.plot);
  }
  if (ps.plot_timeout < 0) {
    return text::negative_plot_timeout(kProgram, ps.plot_timeout);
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
  frontier::Params ps;
  if (const int status = frontier::parameters_getps(&argc, &argv, ps)) return status;
  if (const std::string refused = check(ps); !refused.empty()) return fail(refused);
  frontier::install_signal_cleanup();

  frontier::Table table;
  try {
    const std::string error = frontier::load(ps.complexity, ps.cost, table);
    if (!error.empty()) return fail(error);
    frontier::count(table);
  } catch (const std::bad_alloc &) {
    return fail(std::string(text::kOutOfMemory) + "\n");
  }

  // Nothing is written before both files have been read whole, and a file replaced is
  // renamed into place only once every output has succeeded: a failure leaves older files as
  // they were. A table written through goes out after the picture, so a failed picture sends
  // nothing down a pipe.
  frontier::Output table_out(ps.outfile);
  if (!table_out.through()) {
    const std::string error = write_table(table, ps.frontier_only, table_out);
    if (!error.empty()) return fail(error);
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
      if (!error.empty()) return fail(error);
    }
  }
  if (table_out.through()) {
    const std::string error = write_table(table, ps.frontier_only, table_out);
    if (!error.empty()) return fail(error);
  }
  if (picture) {
    if (const int err = picture->commit(); err != 0)
      return fail(frontier::cannot_write(ps.plot, err));
  }
  if (const int err = table_out.commit(); err != 0)
    return fail(frontier::cannot_write(ps.outfile, err));
  return 0;
}
