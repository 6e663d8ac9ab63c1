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

// The picture's settings; what is wrong with them in error (empty when nothing).
frontier::PlotOptions plot_options(const frontier::Params &ps, std::string &error) {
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
  error.clear();
  if (!ps.size.empty()) {
    error = frontier::read_size(ps.size, options.format, options.width, options.height);
    if (!error.empty()) error = "partscore-frontier: " + error + "\n";
  }
  return options;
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
  if (ps.attested == "-" && (ps.complexity == "-" || ps.cost == "-")) {
    return text::both_standard_input(kProgram, ps.complexity == "-" ? "complexity" : "cost",
                                     "attested");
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
        return text::names_same_file(kProgram, out.option, in.option, in.name);
      }
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (!outputs[j].name.empty() && frontier::same_target(out.name, outputs[j].name)) {
        return text::names_same_file(kProgram, out.option, outputs[j].option, out.name);
      }
    }
  }
  if (ps.summary == "-" && ps.outfile == "-") {
    return text::names_same_file(kProgram, "summary", "outfile", "standard output");
  }
  if (ps.format != "tsv" && ps.format != "csv") {
    return text::not_one_of(kProgram, "format", ps.format, "the table is tsv or csv");
  }
  if (ps.attested.empty() && (ps.attested_only || !ps.summary.empty())) {
    return text::needs_option(kProgram, ps.attested_only ? "attested-only" : "summary",
                              "is for the attested rows", "attested");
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
  } else {
    const struct {
      const char *option;
      bool given;
    } picture_only[] = {{"frontier-style", ps.frontier_style != "steps"},
                        {"color-by", ps.color_by != "none"},
                        {"xlabel", !ps.xlabel.empty()},
                        {"ylabel", !ps.ylabel.empty()},
                        {"title", !ps.title.empty()},
                        {"size", !ps.size.empty()},
                        {"font-size", ps.font_size != 10}};
    for (const auto &o : picture_only) {
      if (o.given) return text::needs_option(kProgram, o.option, "is for the picture", "plot");
    }
  }
  if (ps.frontier_style != "steps" && ps.frontier_style != "points") {
    return text::not_one_of(kProgram, "frontier-style", ps.frontier_style,
                            "the frontier is drawn as steps or points");
  }
  if (ps.color_by != "none" && ps.color_by != "size") {
    return text::not_one_of(kProgram, "color-by", ps.color_by,
                            "the points are coloured by none or size");
  }
  if (ps.font_size < 1 || ps.font_size > 100) {
    return text::not_one_of(kProgram, "font-size", std::to_string(ps.font_size),
                            "a font size from 1 to 100 points");
  }
  if (!ps.plot.empty()) {
    std::string error;
    plot_options(ps, error);
    if (!error.empty()) return error;
  }
  return {};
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
  frontier::Params ps;
  if (const int status = frontier::parameters_getps(&argc, &argv, ps)) return status;
  if (const std::string refused = check(ps); !refused.empty()) return fail(refused);
  // The counting and the printing of the table run on threads; the files are the same.
  const int threads = pipeline::threads("partscore-frontier");
  if (threads == 0) return 1;
  frontier::install_signal_cleanup();

  frontier::Table table;
  try {
    const std::string error = frontier::load(ps.complexity, ps.cost, table);
    if (!error.empty()) return fail(error);
    if (!ps.attested.empty()) {
      std::vector<std::pair<std::int32_t, std::string>> names;
      const std::string wrong = frontier::read_attested(ps.attested, table.rows(), names);
      if (!wrong.empty()) return fail(wrong);
      const std::string refused = frontier::attach_names(table, std::move(names));
      if (!refused.empty()) {
        return fail("partscore-frontier: " + ps.attested + ": " + refused + "\n");
      }
    }
    frontier::count(table, threads);
  } catch (const std::bad_alloc &) {
    return fail(std::string(text::kOutOfMemory) + "\n");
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
  // "" or the message of the first output that failed.
  auto write_all = [&](bool through) {
    std::string error;
    if (table_out.through() == through) error = write_output(table_out, print_table);
    if (error.empty() && summary_out && summary_out->through() == through)
      error = write_output(*summary_out, print_summary);
    return error;
  };
  if (const std::string error = write_all(false); !error.empty()) return fail(error);
  std::optional<frontier::Output> picture;
  if (!ps.plot.empty()) {
    std::string unused;
    const frontier::PlotOptions options = plot_options(ps, unused);
    if (frontier::drawable_rows(table, ps.logcost) == 0) {
      std::fputs(no_picture(ps, table).c_str(), stderr);
    } else {
      picture.emplace(ps.plot);
      const std::string error = frontier::draw(table, options, *picture);
      if (!error.empty()) return fail(error);
    }
  }
  if (const std::string error = write_all(true); !error.empty()) return fail(error);
  if (picture) {
    if (const int err = picture->commit(); err != 0)
      return fail(frontier::cannot_write(ps.plot, err));
  }
  if (summary_out) {
    if (const int err = summary_out->commit(); err != 0)
      return fail(frontier::cannot_write(ps.summary, err));
  }
  if (const int err = table_out.commit(); err != 0)
    return fail(frontier::cannot_write(ps.outfile, err));
  if (!ps.attested.empty() && ps.summary.empty()) {
    std::fputs((frontier::summary_heading(table) + summary).c_str(), stderr);
  }
  return 0;
}
