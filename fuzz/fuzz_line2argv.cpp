// line2argv against the splitting rules written out once more, then opt_lineprocess of the
// same line with options of every type.
#include <cstdlib>
#include <string>
#include <vector>

#include "harness.h"
#include "opt.h"
#include "options.h"

namespace {

bool space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The words of a line: white space separates them outside double quotes; a quote ends the
// word it is in and flips the quoting.
std::vector<std::string> split(const std::string &line) {
  std::vector<std::string> words;
  if (line.empty()) return words;
  size_t p = 0, n = line.size();
  bool quoted = false;
  for (;;) {
    if (!quoted) {
      while (p < n && space(line[p])) ++p;
      if (p < n && line[p] == '"') {
        ++p;
        quoted = true;
      }
    }
    const size_t start = p;
    while (p < n && line[p] != '"' && (quoted || !space(line[p]))) ++p;
    words.push_back(line.substr(start, p - start));
    if (p < n) {
      if (line[p] == '"') quoted = !quoted;
      ++p;
    }
    size_t rest = p;
    while (rest < n && space(line[rest])) ++rest;
    if (rest == n) break;
  }
  return words;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // A line as a C string holds it: up to its first zero byte.
  const std::string line(reinterpret_cast<const char *>(data), size);
  const std::string text = line.c_str();
  if (!fuzz::harmless(text, true) || !fuzz::in_private_folder()) return 0;

  int argc = -1;
  char **argv = nullptr;
  const int n = line2argv(&argc, &argv, text.c_str());
  const std::vector<std::string> expected = split(text);
  if (n != argc || argc != static_cast<int>(expected.size()))
    fuzz::fail("line2argv gave %d words (count %d), expected %zu", n, argc, expected.size());
  if (argc > 0 && argv[argc] != nullptr) fuzz::fail("vector not terminated");
  for (int i = 0; i < argc; ++i)
    if (expected[i] != argv[i])
      fuzz::fail("word %d is [%s], expected [%s]", i, argv[i], expected[i].c_str());
  for (int i = 0; i < argc; ++i) free(argv[i]);
  free(argv);

  fuzz::StdinFrom no_input("");
  static fuzz::Options o;  // stays in place for the registry kept between inputs
  try {
    o.register_all(false);
    const int words = opt_lineprocess(text.c_str());
    if (words != static_cast<int>(expected.size())) fuzz::fail("opt_lineprocess counted %d", words);
    o.render_all();
  } catch (const fuzz::LibraryExit &) {
  }
  o.release();
  if (text.find('%') != std::string::npos) fuzz::clear_private_folder();
  return 0;
}
