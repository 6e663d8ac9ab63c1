// partscore-frontier: joins a scorecomplexity and a scorecost result file of the same
// partition file into one table, counts for every row the rows that beat it on both scores,
// marks the frontier and draws it.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <new>
#include <optional>
#include <string>

#include "frontier/attested.h"
#include "frontier/output.h"
#include "frontier/params.h"
#include "frontier/plot.h"
#include "frontier/table.h"
#include "pipeline/threads.h"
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

frontier::PlotOptions plot_options(const frontier::Params &ps);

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
  // No output may be an input or another output.
  const struct {
    const char *option;
    const std::string &name;
  } inputs[] = {{"complexity", ps.complexity}, {"cost", ps.cost}, {"attested", ps.attested}},
    outputs[] = {{"outfile", ps.outfile}, {"plot", ps.plot}, {"summary", ps.summary}};
  for (std::size_t i = 0; i < std::size(outputs); ++i) {
    const auto &out = outputs[i];
    if (out.name.empty()) continue;
    for (const auto &in : inputs) {
      if (!in.name.empty() && frontier::same_target(out.name, in.name)) {
        fail("partscore-frontier: --" + std::string(out.option) + " names the same file as --" +
             in.option + " (" + in.name + ")\n");
      }
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (!outputs[j].name.empty() && frontier::same_target(out.name, outputs[j].name)) {
        fail("partscore-frontier: --" + std::string(out.option) + " names the same file as --" +
             outputs[j].option + " (" + out.name + ")\n");
      }
    }
  }
  if (ps.format != "tsv" && ps.format != "csv") {
    fail("partscore-frontier: --format=" + ps.format + ": the table is tsv or csv\n");
  }
  if (ps.attested.empty() && (ps.attested_only || !ps.summary.empty())) {
    fail(std::string("partscore-frontier: --") + (ps.attested_only ? "attested-only" : "summary") +
         " is for the attested rows: give --attested too\n");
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
  } else {
    const struct {
      const char *option;
      bool given;
    } picture_only[] = {{"logcost", ps.logcost},
                        {"frontier-style", ps.frontier_style != "steps"},
                        {"color-by", ps.color_by != "none"},
                        {"xlabel", !ps.xlabel.empty()},
                        {"ylabel", !ps.ylabel.empty()},
                        {"title", !ps.title.empty()},
                        {"size", !ps.size.empty()},
                        {"font-size", ps.font_size != 10}};
    for (const auto &o : picture_only) {
      if (o.given) {
        fail("partscore-frontier: --" + std::string(o.option) +
             " is for the picture: give --plot too\n");
      }
    }
  }
  if (ps.frontier_style != "steps" && ps.frontier_style != "points") {
    fail("partscore-frontier: --frontier-style=" + ps.frontier_style +
         ": the frontier is drawn as steps or points\n");
  }
  if (ps.color_by != "none" && ps.color_by != "size") {
    fail("partscore-frontier: --color-by=" + ps.color_by +
         ": the points are coloured by none or size\n");
  }
  if (ps.font_size < 1 || ps.font_size > 100) {
    fail("partscore-frontier: --font-size=" + std::to_string(ps.font_size) +
         ": a font size from 1 to 100 points\n");
  }
  if (!ps.plot.empty()) plot_options(ps);
}

frontier::PlotOptions plot_options(const frontier::Params &ps) {
  frontier::PlotOptions options;
  options.format = frontier::picture_format(ps.plot);
  options.logcost = ps.logcost;
  options.timeout = ps.plot_timeout;
  options.style = ps.frontier_style == "points" ? frontier::FrontierStyle::kPoints
                                                : frontier::FrontierStyle::kSteps;
  options.color_by_size = ps.color_by == "size";
  options.xlabel = ps.xlabel;
  options.ylabel = ps.ylabel;
  options.title = ps.title;
  options.font_size = ps.font_size;
  if (!ps.size.empty()) {
    const std::string error =
        frontier::read_size(ps.size, options.format, options.width, options.height);
    if (!error.empty()) fail("partscore-frontier: " + error + "\n");
  }
  return options;
}

// Writes an output through print (false when a write fails, errno telling why): standard
// output for "-", the file itself when written through, else its temporary file. "" or the
// message of a failure.
std::string write_output(frontier::Output &out, const std::function<bool(std::FILE *)> &print) {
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
  bool written = print(fp);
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
  // The counting and the printing of the table run on threads; the files are the same.
  const int threads = pipeline::threads("partscore-frontier");
  if (threads == 0) return 1;
  frontier::install_signal_cleanup();

  frontier::Table table;
  try {
    const std::string error = frontier::load(ps.complexity, ps.cost, table);
    if (!error.empty()) fail(error);
    if (!ps.attested.empty()) {
      std::vector<std::pair<std::int32_t, std::string>> names;
      const std::string wrong = frontier::read_attested(ps.attested, table.rows(), names);
      if (!wrong.empty()) fail(wrong);
      const std::string refused = frontier::attach_names(table, std::move(names));
      if (!refused.empty()) fail("partscore-frontier: " + ps.attested + ": " + refused + "\n");
    }
    frontier::count(table, threads);
  } catch (const std::bad_alloc &) {
    fail(std::string(text::kOutOfMemory) + "\n");
  }

  const frontier::WriteOptions table_options = {ps.frontier_only, ps.attested_only,
                                                ps.format == "csv", threads};
  const auto print_table = [&](std::FILE *fp) { return frontier::write(table, table_options, fp); };
  std::string summary;
  if (!ps.attested.empty()) summary = frontier::summary(table);
  const auto print_summary = [&](std::FILE *fp) {
    return std::fwrite(summary.data(), 1, summary.size(), fp) == summary.size() &&
           std::fflush(fp) == 0;
  };

  // Nothing is written before both files have been read whole, and a file replaced is
  // renamed into place only once every output has succeeded: a failure leaves older files as
  // they were. Outputs written through go out after the picture, so a failed picture sends
  // nothing down a pipe.
  frontier::Output table_out(ps.outfile);
  std::optional<frontier::Output> summary_out;
  if (!ps.summary.empty()) summary_out.emplace(ps.summary);
  auto write_all = [&](bool through) {
    if (table_out.through() == through) {
      const std::string error = write_output(table_out, print_table);
      if (!error.empty()) fail(error);
    }
    if (summary_out && summary_out->through() == through) {
      const std::string error = write_output(*summary_out, print_summary);
      if (!error.empty()) fail(error);
    }
  };
  write_all(false);
  std::optional<frontier::Output> picture;
  if (!ps.plot.empty()) {
    const frontier::PlotOptions options = plot_options(ps);
    if (frontier::drawable_rows(table, ps.logcost) == 0) {
      std::fputs(no_picture(ps, table).c_str(), stderr);
    } else {
      picture.emplace(ps.plot);
      const std::string error = frontier::draw(table, options, *picture);
      if (!error.empty()) fail(error);
    }
  }
  write_all(true);
  if (picture) {
    if (const int err = picture->commit(); err != 0) fail(frontier::cannot_write(ps.plot, err));
  }
  if (summary_out) {
    if (const int err = summary_out->commit(); err != 0)
      fail(frontier::cannot_write(ps.summary, err));
  }
  if (const int err = table_out.commit(); err != 0) fail(frontier::cannot_write(ps.outfile, err));
  if (!ps.attested.empty() && ps.summary.empty()) {
    std::fputs((frontier::summary_heading(table) + summary).c_str(), stderr);
  }
  return 0;
}
