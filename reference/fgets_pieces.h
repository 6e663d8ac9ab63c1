// The plain form of the cut of table lines into pieces, the reference of the piece reading in
// the unit tests and the fuzz targets: the pieces that fgets reads into 800 characters.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "text/piececut.h"

namespace reference {

// One piece: as a C string holds it, its line, and whether it is the first of a long line.
struct PlainPiece {
  std::string text;
  long line;
  bool first_long;
  bool operator==(const PlainPiece &) const = default;
};

// The pieces of text, which fp reads from its start. A line is counted when the piece before
// ended one; a piece that does not end its line, with more text after it, is the first of a long
// line unless an earlier piece of its line was.
inline std::vector<PlainPiece> fgets_pieces(FILE *fp, std::string_view text) {
  std::vector<PlainPiece> out;
  char buf[text::kPieceMax + 1];
  long line = 0;
  bool ended = true, reported = false;
  while (std::fgets(buf, sizeof buf, fp)) {
    const auto next = static_cast<size_t>(std::ftell(fp));
    if (ended) {
      ++line;
      reported = false;
    }
    ended = text[next - 1] == '\n';
    const bool first_long = !ended && next < text.size() && !reported;
    reported = reported || first_long;
    out.push_back({buf, line, first_long});
  }
  return out;
}

}  // namespace reference
