// The picture of a counted table: every comparable row as a point on the complexity-cost
// plane, the frontier highlighted as a staircase and labelled with line numbers, the attested
// rows on top with their names, drawn by gnuplot.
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

enum class FrontierStyle { kSteps, kPoints };

struct PlotOptions {
  PictureFormat format = PictureFormat::kPng;
  bool logcost = false;  // a logarithmic cost axis
  int timeout = 120;     // seconds gnuplot may take; 0: no bound
  // The frontier as a staircase through its points, or its points alone.
  FrontierStyle style = FrontierStyle::kSteps;
  bool color_by_size = false;         // the points coloured by their size, with a key
  std::string xlabel, ylabel, title;  // empty: the default ones
  // Pixels, inches for PDF; 0: the format's default (800 x 550, 8 x 5.5 inches).
  double width = 0, height = 0;
  int font_size = 10;  // points
};

// Reads a picture size "WxH": whole pixels from 16 to 20000 for PNG and SVG, inches from 1 to
// 200 for PDF. Returns "" or what is wrong, without a line end.
std::string read_size(const std::string &text, PictureFormat format, double &width, double &height);

// How many rows the picture would draw: those with both scores (and a cost above 0 on a
// logarithmic axis).
std::size_t drawable_rows(const Table &table, bool logcost);

// Draws the table into picture: gnuplot writes a file written through, or else the
// temporary file of picture, which the caller commits once every output has succeeded.
// Returns "" or the message of a failure, with its line end.
std::string draw(const Table &table, const PlotOptions &options, Output &picture);

}  // namespace frontier
