// The picture of a counted table: every comparable row as a point on the complexity-cost
// plane, the frontier highlighted, joined and labelled with line numbers, drawn by gnuplot.
#pragma once

#include <string>

#include "frontier/table.h"

namespace frontier {

enum class PictureFormat { kNone, kPng, kSvg, kPdf };

// The format named by the ending of name (.png, .svg or .pdf, in any case); kNone for others.
PictureFormat picture_format(const std::string &name);

// Whether a program gnuplot is on the PATH.
bool gnuplot_found();

// Draws the table into the file name (written under a temporary name beside it and renamed
// when gnuplot succeeded, so that a failure leaves an older picture as it was). Returns "" or
// the message of a failure, with its line end.
std::string draw(const Table &table, const std::string &name, PictureFormat format, bool logcost);

}  // namespace frontier
