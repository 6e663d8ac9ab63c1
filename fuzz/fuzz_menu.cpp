// The interactive menu on the input as standard input.
#include <string>

#include "harness.h"
#include "opt_internal.h"
#include "options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string_view in(reinterpret_cast<const char *>(data), size);
  // No '!': a menu line that begins with it would run a shell command.
  if (!fuzz::harmless(in, false) || !fuzz::in_private_folder()) return 0;
  fuzz::StdinFrom input(in);
  static fuzz::Options o;  // stays in place for the registry kept between inputs
  try {
    o.register_all(in.size() % 2 == 0);
    opt_filename = "menu.opt";
    opt_menu();
    if (opt_menuflag != 0) fuzz::fail("menu flag left set");
    o.render_all();
  } catch (const fuzz::LibraryExit &) {
  }
  o.release();
  fuzz::clear_private_folder();
  return 0;
}
