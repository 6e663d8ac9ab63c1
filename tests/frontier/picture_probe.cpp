// picture_probe png FILE [#rrggbb...]: prints the width and height of a PNG picture and, for
//   every colour given, the number of pixels within 40 of it on each channel.
// picture_probe svg FILE: checks that an SVG file is well-formed XML (every tag closed in
//   order, attributes quoted, entities complete, one root) and prints the root's name, width
//   and height.
// For the tests of the pictures of partscore-frontier; exit status 1 with a message when the
// file is not what it should be.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Prints the message to standard error and exits with status 1. Being noreturn, it lets each check
// stand as a plain if, and lets main end on a call without a return value.
[[noreturn]] void fail(const std::string &why) {
  std::cerr << "picture_probe: " << why << "\n";
  std::exit(1);
}

// Reads four bytes, highest first, so 00 00 01 2C gives 300. The cast to unsigned char comes first
// because a plain char of 0x80 or more may be negative and would set the upper bits when widened.
std::uint32_t be32(const std::string &s, std::size_t at) {
  if (at + 4 > s.size()) fail("PNG cut short");
  return (std::uint32_t{static_cast<unsigned char>(s[at])} << 24) |
         (std::uint32_t{static_cast<unsigned char>(s[at + 1])} << 16) |
         (std::uint32_t{static_cast<unsigned char>(s[at + 2])} << 8) |
         std::uint32_t{static_cast<unsigned char>(s[at + 3])};
}

int png(const std::string &data, int ncolours, char **colours) {
  if (data.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) fail("not a PNG");
  std::uint32_t width = 0, height = 0;
  int channels = 0;
  std::string idat;
  // A chunk is a 4-byte length, a 4-byte type, the body and a 4-byte checksum, hence the 12 added
  // to the body's length. The first one follows the 8-byte signature.
  for (std::size_t at = 8; at + 8 <= data.size();) {
    const std::uint32_t len = be32(data, at);
    const std::string type = data.substr(at + 4, 4);
    if (at + 12 + len > data.size()) fail("PNG chunk cut short");
    const std::string body = data.substr(at + 8, len);
    if (type == "IHDR") {
      width = be32(body, 0);
      height = be32(body, 4);
      const int depth = static_cast<unsigned char>(body[8]),
                colour = static_cast<unsigned char>(body[9]);
      if (depth != 8 || (colour != 2 && colour != 6) || body[12] != 0)
        fail("only 8-bit RGB or RGBA PNGs without interlacing are read");
      channels = colour == 2 ? 3 : 4;
    } else if (type == "IDAT") {
      // The compressed stream may be split between IDAT chunks at any byte, so the pieces are
      // joined in file order and inflated as one.
      idat += body;
    }
    at += 12 + len;
  }
  // Both sizes are still 0 when no IHDR chunk was met, so this check covers a missing header too.
  // The upper limit bounds the buffers allocated below.
  if (width == 0 || height == 0 || width > 20000 || height > 20000) fail("bad PNG size");
  const std::size_t stride = std::size_t{width} * channels;
  // Each row carries one filter byte before its samples: an RGB picture of 10 by 2 pixels inflates
  // to 2 * (30 + 1) = 62 bytes.
  std::vector<unsigned char> raw(height * (stride + 1));
  // Goes in as the room in the buffer and comes back as the bytes written. Too much data makes
  // uncompress fail; too little shows only in the comparison with raw.size().
  uLongf got = raw.size();
  if (uncompress(raw.data(), &got, reinterpret_cast<const Bytef *>(idat.data()), idat.size()) !=
          Z_OK ||
      got != raw.size())
    fail("PNG data do not inflate to the picture's size");
  // The zeros in prev stand for the row above the first one, as the PNG filters define it.
  std::vector<unsigned char> px(height * stride), prev(stride, 0);
  for (std::uint32_t y = 0; y < height; ++y) {
    const unsigned char *in = &raw[y * (stride + 1)];
    unsigned char *out = &px[y * stride];
    for (std::size_t i = 0; i < stride; ++i) {
      // The neighbours are the same channel of the pixel to the left (a), above (b) and above left
      // (c), all already decoded. Left of the first pixel they count as 0.
      const int a = i >= static_cast<std::size_t>(channels) ? out[i - channels] : 0;
      const int b = prev[i];
      const int c = i >= static_cast<std::size_t>(channels) ? prev[i - channels] : 0;
      int v = in[1 + i];
      switch (in[0]) {
        case 0:
          break;
        case 1:
          v += a;
          break;
        case 2:
          v += b;
          break;
        case 3:
          // The sum is formed in int, so it can reach 510 without wrapping before it is halved.
          v += (a + b) / 2;
          break;
        case 4: {
          // Takes the neighbour closest to a + b - c, with ties going to a, then b. For a = 10, b
          // = 20, c = 12, p is 18 and the distances are 8, 2 and 6, so b is added.
          const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
          v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
          break;
        }
        default:
          fail("bad PNG filter");
      }
      // Filter sums count modulo 256, which the cast does: 200 + 100 is stored as 44.
      out[i] = static_cast<unsigned char>(v);
    }
    prev.assign(out, out + stride);
  }
  std::cout << width << " " << height;
  for (int k = 0; k < ncolours; ++k) {
    // Parses the digits as one number and splits it by shifts: #ff8000 gives 255, 128 and 0. The
    // '#' may be left out.
    const long rgb = std::strtol(colours[k] + (colours[k][0] == '#' ? 1 : 0), nullptr, 16);
    const int want[3] = {static_cast<int>(rgb >> 16 & 255), static_cast<int>(rgb >> 8 & 255),
                         static_cast<int>(rgb & 255)};
    long n = 0;
    // Steps by whole pixels but compares three channels, so the alpha of an RGBA picture has no
    // influence on the count.
    for (std::size_t p = 0; p < px.size(); p += channels) {
      bool near = true;
      // The limit is inclusive: for a wanted value of 100, channel values from 60 to 140 match.
      for (int ch = 0; ch < 3; ++ch) near = near && std::abs(px[p + ch] - want[ch]) <= 40;
      n += near ? 1 : 0;
    }
    std::cout << " " << n;
  }
  std::cout << "\n";
  return 0;
}

// The space in the search keeps "width" from matching inside "stroke-width". The 3 added to the
// name's length covers that space, the '=' and the opening quote, which then serves as the end
// mark. An absent attribute gives an empty string.
std::string attribute(const std::string &tag, const std::string &name) {
  const std::size_t at = tag.find(" " + name + "=");
  if (at == std::string::npos) return "";
  const std::size_t start = at + name.size() + 3;
  return tag.substr(start, tag.find(tag[start - 1], start) - start);
}

// Goes through the text once, with the names of the elements still open on a stack. It stops at
// the first error.
int svg(const std::string &s) {
  std::vector<std::string> open;
  std::string root, root_tag;
  int roots = 0;
  for (std::size_t i = 0; i < s.size();) {
    if (s[i] == '&') {
      // At least 1 and at most 11 characters may stand between '&' and ';', so a lone '&' in
      // running text is not paired with some distant semicolon.
      const std::size_t end = s.find(';', i);
      if (end == std::string::npos || end == i + 1 || end - i > 12)
        fail("bad entity at " + std::to_string(i));
      i = end + 1;
      continue;
    }
    if (s[i] != '<') {
      if (open.empty() && s[i] != ' ' && s[i] != '\n' && s[i] != '\t' && s[i] != '\r')
        fail("text outside the root at " + std::to_string(i));
      ++i;
      continue;
    }
    // Returns false and leaves i alone when the text here does not start with begin; otherwise
    // moves i past the end mark.
    auto skip = [&](const char *begin, const char *end) {
      if (s.compare(i, std::string(begin).size(), begin) != 0) return false;
      const std::size_t e = s.find(end, i);
      if (e == std::string::npos) fail(std::string("unclosed ") + begin);
      i = e + std::string(end).size();
      return true;
    };
    // "<!" comes last because comments and CDATA sections start with it too; tried earlier, it
    // would end them at the first '>' inside.
    if (skip("<?", "?>") || skip("<!--", "-->") || skip("<![CDATA[", "]]>") || skip("<!", ">"))
      continue;
    const std::size_t end = s.find('>', i);
    if (end == std::string::npos) fail("unclosed tag");
    std::string tag = s.substr(i, end + 1 - i);
    i = end + 1;
    if (tag[1] == '/') {
      const std::string name = tag.substr(2, tag.find_first_of(" \t\n>", 2) - 2);
      // Only the innermost open element may close: in <a><b></a> the top of the stack is b, so
      // </a> fails.
      if (open.empty() || open.back() != name) fail("</" + name + "> closes nothing open");
      open.pop_back();
      continue;
    }
    const bool empty = tag[tag.size() - 2] == '/';
    const std::string name = tag.substr(1, tag.find_first_of(" \t\n/>", 1) - 1);
    if (name.empty()) fail("tag without a name");
    // Attributes: name="value" or name='value', nothing else.
    std::size_t p = 1 + name.size();
    // Index of the '/' or '>' that ends the tag, which is 2 for both <a> and <a/>.
    const std::size_t stop = tag.size() - (empty ? 2 : 1);
    while (p < stop) {
      if (tag[p] == ' ' || tag[p] == '\n' || tag[p] == '\t' || tag[p] == '\r') {
        ++p;
        continue;
      }
      const std::size_t eq = tag.find('=', p);
      if (eq == std::string::npos || eq >= stop) fail("attribute without a value in " + tag);
      std::size_t q = eq + 1;
      while (tag[q] == ' ') ++q;
      if (tag[q] != '"' && tag[q] != '\'') fail("unquoted attribute in " + tag);
      // The value runs to the next quote of the kind that opened it, so the other kind may occur
      // inside.
      const std::size_t close = tag.find(tag[q], q + 1);
      if (close == std::string::npos || close >= stop + 1) fail("unclosed attribute in " + tag);
      if (tag.find('<', q) < close) fail("'<' in an attribute of " + tag);
      p = close + 1;
    }
    // The stack is empty again once the root has closed, so a second top-level element raises
    // roots to 2 and fails the check at the end.
    if (open.empty()) {
      ++roots;
      root = name;
      root_tag = tag;
    }
    if (!empty) open.push_back(name);
  }
  if (!open.empty()) fail("<" + open.back() + "> is not closed");
  if (roots != 1) fail(std::to_string(roots) + " root elements");
  std::string flat = root_tag;
  // attribute() looks for a space before the name, so an attribute placed on a new line or after a
  // tab would otherwise be missed.
  for (char &c : flat) c = c == '\n' || c == '\t' ? ' ' : c;
  std::cout << root << " " << attribute(flat, "width") << " " << attribute(flat, "height") << "\n";
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 3) fail("usage: picture_probe png|svg FILE [#rrggbb...]");
  std::ifstream in(argv[2], std::ios::binary);
  if (!in) fail(std::string("cannot read ") + argv[2]);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string kind = argv[1];
  if (kind == "png") return png(ss.str(), argc - 3, argv + 3);
  if (kind == "svg") return svg(ss.str());
  fail("usage: picture_probe png|svg FILE [#rrggbb...]");
}
