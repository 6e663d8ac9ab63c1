// The scanner with options of every type: the input is a command line, its words separated by
// zero bytes.
#include <string>
#include <vector>

#include "harness.h"
#include "opt.h"
#include "options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string_view in(reinterpret_cast<const char *>(data), size);
  if (!fuzz::harmless(in, true) || !fuzz::in_private_folder()) return 0;
  std::vector<std::string> words;
  for (size_t start = 0;;) {
    const size_t end = in.find('\0', start);
    words.emplace_back(in.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  std::vector<char *> argv;
  for (std::string &w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  fuzz::StdinFrom no_input("");
  static fuzz::Options o;  // stays in place for the registry kept between inputs
  try {
    o.register_all(true);
    ArgWalker *rest = opt_process(static_cast<int>(words.size()), argv.data());
    if (rest) {
      // The scan stopped at a word it could not place: the rest lies inside the vector.
      const int left = ag_argc(rest);
      if (left < 0 || left > static_cast<int>(words.size())) fuzz::fail("words left: %d", left);
      ag_free(rest);
    }
    o.render_all();
  } catch (const fuzz::LibraryExit &) {
  }
  o.release();
  if (in.find('%') != std::string_view::npos) fuzz::clear_private_folder();
  return 0;
}
