// The options-file reader on the input as a file; the file is the current options file, so
// "@@" in it reads it again (nesting stops at its bound).
#include <string>

#include "harness.h"
#include "opt_internal.h"
#include "options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string_view in(reinterpret_cast<const char *>(data), size);
  if (!fuzz::harmless(in, true) || !fuzz::in_private_folder()) return 0;
  fuzz::MemFile file(in);
  fuzz::StdinFrom no_input("");
  static fuzz::Options o;  // stays in place for the registry kept between inputs
  try {
    o.register_all(true);
    opt_filename = file.path();
    if (!opt_fromfname(file.path().c_str())) fuzz::fail("the file was not read");
    if (opt_fileflag != 0) fuzz::fail("file flag left set");
    o.render_all();
  } catch (const fuzz::LibraryExit &) {
  }
  o.release();
  if (in.find('%') != std::string_view::npos) fuzz::clear_private_folder();
  return 0;
}
