#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frontier/params.h"
#include "opt.h"
#include "text/messages.h"

namespace frontier {
namespace {

// The default of --outfile. The Options library stores a new copy of every text it sets into a
// string variable and never releases the text that was there, so the defaults are not
// allocated: a text that differs from them is the library's copy, released here.
char kStandardStream[] = "-";
char kTsv[] = "tsv";
char kSteps[] = "steps";
char kNone[] = "none";

std::string take(char *text, const char *fallback = "") {
  std::string s = text != nullptr ? text : fallback;
  if (text != nullptr && text != kStandardStream && text != kTsv && text != kSteps && text != kNone)
    std::free(text);
  return s;
}

}  // namespace

int parameters_getps(int *argc, char ***argv, Params &ps) {
  char *complexity = nullptr;
  char *cost = nullptr;
  char *outfile = kStandardStream;
  char *plot = nullptr;
  int frontier_only = 0;
  int logcost = 0;
  int plot_timeout = 120;
  char *attested = nullptr;
  int attested_only = 0;
  char *summary = nullptr;
  char *format = kTsv;
  char *frontier_style = kSteps;
  char *color_by = kNone;
  char *xlabel = nullptr;
  char *ylabel = nullptr;
  char *title = nullptr;
  char *size = nullptr;
  int font_size = 10;

  optVersion(PARTSCORE_VERSION);
  // A misspelt option in an options file ends the run as it does on the command line, before
  // any file is read or written.
  optRefuseUnknown(1);
  optrega(&complexity, OPT_STRING, 0, "complexity", "scorecomplexity result file (- stdin)");
  optrega(&cost, OPT_STRING, 0, "cost", "scorecost result file (- stdin)");
  optrega(&outfile, OPT_STRING, 0, "outfile", "table, tab-separated (- stdout)");
  optrega(&frontier_only, OPT_BOOL, 0, "frontier-only", "only the frontier's rows");
  optrega(&plot, OPT_STRING, 0, "plot", "picture to draw: .png, .svg or .pdf");
  optrega(&logcost, OPT_BOOL, 0, "logcost", "logarithmic cost axis in the plot");
  optrega(&plot_timeout, OPT_INT, 0, "plot-timeout", "seconds gnuplot may take (0: none)");
  optrega(&attested, OPT_STRING, 0, "attested", "attested lines named: LINE NAME");
  optrega(&attested_only, OPT_BOOL, 0, "attested-only", "only the attested rows");
  optrega(&summary, OPT_STRING, 0, "summary", "attested summary file (TSV)");
  optrega(&format, OPT_STRING, 0, "format", "table format: tsv or csv");
  optrega(&frontier_style, OPT_STRING, 0, "frontier-style", "plot's frontier: steps or points");
  optrega(&color_by, OPT_STRING, 0, "color-by", "plot's point colours: none or size");
  optrega(&xlabel, OPT_STRING, 0, "xlabel", "plot's complexity axis label");
  optrega(&ylabel, OPT_STRING, 0, "ylabel", "plot's cost axis label");
  optrega(&title, OPT_STRING, 0, "title", "plot's title");
  optrega(&size, OPT_STRING, 0, "size", "plot size WxH (inches for .pdf)");
  optrega(&font_size, OPT_INT, 0, "font-size", "plot's font size in points");

  opt(argc, argv);
  opt_free();
  ps = Params();
  ps.complexity = take(complexity);
  ps.cost = take(cost);
  ps.outfile = take(outfile);
  ps.plot = take(plot);
  ps.attested = take(attested);
  ps.attested_only = attested_only != 0;
  ps.summary = take(summary);
  ps.format = take(format);
  ps.frontier_style = take(frontier_style);
  ps.color_by = take(color_by);
  ps.xlabel = take(xlabel);
  ps.ylabel = take(ylabel);
  ps.title = take(title);
  ps.size = take(size);
  ps.font_size = font_size;
  ps.frontier_only = frontier_only != 0;
  ps.logcost = logcost != 0;
  ps.plot_timeout = plot_timeout;
  // A word the scan could not place ended it: every option after it would be lost.
  if (*argc > 1) {
    std::fputs(text::unexpected_argument("partscore-frontier", (*argv)[1]).c_str(), stderr);
    return 1;
  }
  return 0;
}

}  // namespace frontier
