// The picture of a counted table: every comparable row as a point on the complexity-cost
// plane, the frontier highlighted, joined and labelled with line numbers, drawn by gnuplot.
#pragma once

#include <string>

#include "frontier/output.h"
#include "frontier/table.h"

namespace frontier {

enum class PictureFormat { kNone, kPng, kSvg, kPdf };

// The format named by the ending of name (.png, .svg or .pdf, in any case); kNone for others.
PictureFormat picture_format(const std::string &name);

// Whether a program gnuplot is on the PATH.
bool gnuplot_found();

struct PlotOptions {
  PictureFormat format = PictureFormat::kPng;
  bool logcost = false;  // a logarithmic cost axis
  int timeout = 120;     // seconds gnuplot may take; 0: no bound
};

// How many rows the picture would draw: those with both scores (and a cost above 0 on a
// logarithmic axis).
std::size_t drawable_rows(const Table &table, bool logcost);

// Draws the table into picture: gnuplot writes a file written through, or else the
// temporary file of picture, which the caller commits once every output has succeeded.
// Returns "" or the message of a failure, with its line end.
std::string draw(const Table &table, const PlotOptions &options, Output &picture);

}  // namespace frontier
