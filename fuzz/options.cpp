/*
 * Binds one option of every type to the fields of an Options object and takes them through the
 * cycle of one input. register_all resets the variables, the target scans, render_all reads
 * everything back and release frees what is held. The registry outlives an input but the blocks do
 * not, so the object must keep its address. release must also run after a scan ended by
 * LibraryExit, because register_all overwrites the pointers without freeing them.
 */
#include "options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "harness.h"
#include "opt_internal.h"

namespace fuzz {
namespace {

// Serves both as the hook of "hooked" and as the function behind "exec".
int hook_continue(void *) {
  return OPT_CONTINUE;
}
int run_continue() {
  return OPT_CONTINUE;
}
int main_continue(int argc, char **argv) {
  // The vector ends with an absent entry.
  if (argv[argc] != nullptr) fail("main function: vector not terminated");
  return OPT_CONTINUE;
}

}  // namespace

// Static arrays, not heap blocks: release tells them apart through str0 and positional0 and must
// not free them.
char initial_str[] = "text";
char initial_positional[] = "pos";

// Options in the registry when register_all made it.
int registered = 0;

void Options::register_all(bool with_functions) {
  opt_fileflag = 0;
  opt_menuflag = 0;
  opt_filename.reset();
  // Variables at their initial values; the addresses stay, so a registry left by the previous
  // input is used again with its counts cleared (registering anew takes most of a run).
  const Options fresh;
  i = fresh.i, s = fresh.s, l = fresh.l, c = fresh.c, u = fresh.u, us = fresh.us, ul = fresh.ul;
  uc = fresh.uc, f = fresh.f, d = fresh.d;
  toggle = fresh.toggle, boolean = fresh.boolean, negtoggle = fresh.negtoggle;
  negbool = fresh.negbool, level = fresh.level, longlevel = fresh.longlevel;
  longchar = fresh.longchar, flexible = fresh.flexible, hooked = fresh.hooked;
  memcpy(cstr, fresh.cstr, sizeof cstr);
  memcpy(poscstr, fresh.poscstr, sizeof poscstr);
  str = str0 = initial_str;
  positional = positional0 = initial_positional;
  // The int array starts with two elements and the others with none, so a scan meets both states.
  // The block comes from malloc because release passes it to free.
  ints = static_cast<int32_t *>(malloc(2 * sizeof(int32_t)));
  ints[0] = 4;
  ints[1] = 5;
  nints = 2;
  ndoubles = nstrings = nshorts = 0;
  doubles = nullptr;
  strings = nullptr;
  shorts = nullptr;
  // Set before the early return below, so that a reused registry follows with_functions too.
  if (with_functions) {
    optRun(run_continue);
    optMain(main_continue);
  } else {
    optRun(nullptr);
    optMain(nullptr);
  }
  // Entry 0 has no variable, so entry 1, the int option, shows whether the registry is bound to
  // this object. The count alone would also accept a registry bound to another object. It is
  // tested first, so entry 1 is read only when it exists.
  if (registered > 0 && opt_nreg() == registered && optlist[1].value == &i) {
    for (Option &o : optlist) o.invoked = 0;
    return;
  }
  opt_free();
  optrega(nullptr, OPT_NUL, 'z', "nul", "nothing");
  // Must stay the second registration, since the reuse test reads optlist[1].
  optrega(&i, OPT_INT, 'i', "int", "int");
  optrega(&s, OPT_SHORT, 's', "short", "short");
  optrega(&l, OPT_LONG, 'l', "long", "long");
  optrega(&c, OPT_CHAR, 'c', "char", "char");
  optrega(&u, OPT_UINT, 'u', "uint", "uint");
  optrega(&us, OPT_USHORT, 'w', "ushort", "ushort");
  optrega(&ul, OPT_ULONG, 'L', "ulong", "ulong");
  optrega(&uc, OPT_UCHAR, 'U', "uchar", "uchar");
  optrega(&f, OPT_FLOAT, 'f', "float", "float");
  optrega(&d, OPT_DOUBLE, 'd', "double", "a description long enough to be wrapped in the file");
  optrega(&toggle, OPT_TOGGLE, 't', "toggle", "toggle");
  optrega(&boolean, OPT_BOOL, 'b', "bool", "bool");
  optrega(&negtoggle, OPT_NEGTOGGLE, 'T', "negtoggle", "negtoggle");
  optrega(&negbool, OPT_NEGBOOL, 'B', "negbool", "negbool");
  optrega(&level, OPT_INTLEVEL, 'v', "verbose", "level");
  optregsb(&longlevel, OPT_INTLEVEL, "longlevel", "long-only level");
  optregsb(&longchar, OPT_CHAR, "longchar", "long-only character");
  optrega(&str, OPT_STRING, 'S', "string", "string");
  optrega(&positional, OPT_UNDELIM, 0, "positional", "positional string");
  optrega(cstr, OPT_CSTRING, 'C', "cstring", "cstring");
  optrega(poscstr, OPT_UNDELIMC, 0, nullptr, nullptr);
  optregf(&flexible, OPT_INT, 'F', "flexible", "by name or by position");
  const int h = optregsb(&hooked, OPT_INT, "hooked", "has a hook");
  opthook_n(h, hook_continue);
  optexec("exec", hook_continue, "an exec option");
  optrega_array(&nints, &ints, OPT_INT, 'I', "ints", "int array");
  optrega_array(&ndoubles, &doubles, OPT_DOUBLE, 'D', "doubles", "double array");
  optrega_array(&nstrings, &strings, OPT_STRING, 'A', "strings", "string array");
  optregsb_array(&nshorts, &shorts, OPT_SHORT, "shorts", "short array, long name only");
  // The array is identified by the address of its pointer, the same one given at its registration.
  optarraydelim(&doubles, ':');
  // Taken after the last registration; the next input compares it with opt_nreg().
  registered = opt_nreg();
}

void Options::render_all() const {
  for (int k = 0; k < opt_nreg(); ++k)
    if (!optstrval(k)) fail("option %d renders as nothing", k);
  if (nints < 0 || ndoubles < 0 || nstrings < 0 || nshorts < 0) fail("negative array count");
  // True just when nints is positive and ints is null. A block with a count of 0 passes: the first
  // part is true, but nints > 0 is not.
  if ((nints > 0) != (ints != nullptr) && nints > 0) fail("int array count without a block");
  // Every element can be read (the sanitizers see a block shorter than its count).
  long long sum = 0;
  for (int k = 0; k < nints; ++k) sum += ints[k];
  for (int k = 0; k < nshorts; ++k) sum += shorts[k];
  // An element may be null and is then skipped.
  for (int k = 0; k < nstrings; ++k)
    if (strings[k]) sum += static_cast<long long>(strlen(strings[k]));
  double dsum = 0;
  for (int k = 0; k < ndoubles; ++k) dsum += doubles[k];
  (void)sum;
  (void)dsum;
  // Opened on the first call and kept open for later inputs. If that fails, the writing step is
  // left out.
  static FILE *null = fopen("/dev/null", "w");
  if (null) opt_tofile(null);
}

void Options::release() {
  if (str != str0) free(str);
  if (positional != positional0) free(positional);
  free(ints);
  free(doubles);
  // The texts go before the block that holds their pointers, and before nstrings is set to 0.
  for (int k = 0; k < nstrings; ++k) free(strings[k]);
  free(strings);
  free(shorts);
  // With null pointers and zero counts, a second release frees nothing.
  str = str0 = positional = positional0 = nullptr;
  ints = nullptr;
  doubles = nullptr;
  strings = nullptr;
  shorts = nullptr;
  nints = ndoubles = nstrings = nshorts = 0;
  opt_fileflag = 0;
  opt_menuflag = 0;
  opt_filename.reset();
}

bool harmless(std::string_view data, bool shell) {
  // Both characters are searched for anywhere in the data, not just at the start of a line: "a!b"
  // is refused when shell is false.
  if (data.find('/') != std::string_view::npos) return false;
  return shell || data.find('!') == std::string_view::npos;
}

}  // namespace fuzz
