// Settings of partscore-frontier, filled from the command line by the Options library.
#pragma once

#include <string>

namespace frontier {

struct Params {
  std::string complexity;      // scorecomplexity result file; "-" is standard input
  std::string cost;            // scorecost result file of the same partition file
  std::string outfile = "-";   // the table; "-" is standard output
  std::string plot;            // picture to draw (.png, .svg or .pdf); empty: none
  bool frontier_only = false;  // only the frontier's rows, in increasing complexity
  bool logcost = false;        // a logarithmic cost axis in the picture
  int plot_timeout = 120;      // seconds gnuplot may take for the picture; 0: no bound
  std::string attested;        // file naming attested lines; empty: none
  bool attested_only = false;  // only the attested rows
  std::string summary;         // the attested summary (TSV); empty: standard error
  std::string format = "tsv";  // the table: tsv or csv
  // The picture: the frontier as "steps" or "points", points coloured by "none" or "size",
  // labels and title (empty: the default ones), size "WxH" (empty: the default), font size.
  std::string frontier_style = "steps";
  std::string color_by = "none";
  std::string xlabel, ylabel, title, size;
  int font_size = 10;
};

// Registers the options, processes the command line (and whatever options files, menu or
// directives it names) into ps and releases the option registry. Returns the exit status: 0, or
// 1 after the message about a word that is not an option.
[[nodiscard]] int parameters_getps(int *argc, char ***argv, Params &ps);

}  // namespace frontier
