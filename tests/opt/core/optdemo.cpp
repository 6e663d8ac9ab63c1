// A small program that registers options of every type and prints the values they end with,
// for the process-level golden tests of the Options library core.
//
// Environment:
//   OPTDEMO_EXIT=n      the library's exit number
//   OPTDEMO_CASE=name   an extra registration or call before the scan (see extra_case)
//   OPTDEMO_OPTS        a line of options read before the command line
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "opt_internal.h"

namespace {

// Holds one variable per option type, registers them with the library, runs the scan and prints
// the registry, the arrays and the words left over. main sets the library-wide settings first,
// registers the options next, lets extra_case add one misuse on top, and then calls opt. The
// variables have static storage because the registry keeps their addresses while the scan and
// print_values use them. Their distinct initial values make it visible in the printed table which
// options were set. Printing has to come before opt_free, which empties the registry.
int v_int = -1;
short v_short = -2;
int v_long = -3;
char v_char = 'c';
unsigned v_uint = 1;
unsigned short v_ushort = 2;
unsigned v_ulong = 3;
unsigned char v_uchar = 'u';
float v_float = 0.5f;
double v_double = 2.25;
int v_toggle = 0;
int v_bool = 0;
int v_negtoggle = 0;
int v_negbool = 0;
int v_level = 0;
char *v_string = nullptr;
char v_cstring[161] = "default.txt";
char *v_first = nullptr;  // positional
int v_result = 0;         // its hook returns the value just set

int n_ints = 0;
int *v_ints = nullptr;
int n_doubles = 0;
double *v_doubles = nullptr;
int n_strings = 0;
char **v_strings = nullptr;

// Hands the value just parsed back as the hook's result, so the number given to -r decides how the
// library goes on: a value equal to OPT_EXIT, for instance, is treated as that request.
int result_hook(void *value) {
  const int r = *static_cast<int *>(value);
  printf("hook: returns %d\n", r);
  return r;
}

int hello(void *) {
  printf("optexec: hello\n");
  return OPT_CONTINUE;
}

int quit_function() {
  printf("quit function\n");
  return 0;
}

void at_exit() {
  printf("atexit: done\n");
}

// Misuses that end in a fatal error or a warning, one per case name.
void extra_case(const std::string &name) {
  // Static because the registry keeps these addresses after this function returns, and both opt
  // and print_values go through them later.
  static int spare = 0;
  static int *spare_block = nullptr;
  static int spare_count = 0;
  if (name == "duplicate") {
    // 'i' already belongs to v_int and "double" to v_double, so this single call clashes by short
    // name and by long name.
    optrega(&spare, OPT_INT, 'i', "double", "clashes twice");
  } else if (name == "null-variable") {
    optrega(nullptr, OPT_INT, 'z', "zed", "no variable");
  } else if (name == "null-variable-short") {
    optrega(nullptr, OPT_DOUBLE, 'z', nullptr, "no variable");
  } else if (name == "whitespace") {
    optrega(&spare, OPT_INT, 0, "two words", "bad long name");
  } else if (name == "bad-mode") {
    // Finds the record by the address of v_int, which works because main registered that variable
    // before calling this function.
    optmode(&v_int, 5);
  } else if (name == "negative-level") {
    v_level = -1;
    opt_getstrval(&v_level, OPT_INTLEVEL);
  } else if (name == "level-above-9") {
    v_level = 12;
    printf("rendered [%s]\n", opt_getstrval(&v_level, OPT_INTLEVEL));
  } else if (name == "setvalue-flag") {
    opt_setvalue(&spare, OPT_TOGGLE, "1");
  } else if (name == "getstrval-undelim") {
    opt_getstrval(&spare, OPT_UNDELIM);
  } else if (name == "sizeof-undelimc") {
    // Makes spare look like an array of one element: the renderer takes the address of the base
    // pointer, not the block itself.
    spare_block = &spare;
    optarray_getstrval(1, &spare_block, OPT_UNDELIMC, ',');
  } else if (name == "label-undelim") {
    // Arrays of OPT_UNDELIM register with a warning; their label is undefined.
    const int i = optrega_array(&spare_count, &spare_block, OPT_UNDELIM, 0, "undelims", "x");
    optstrtyp(i);
  } else if (name == "array-type-20") {
    optrega_array(&spare_count, &spare_block, static_cast<OptType>(20), 0, "bad", "x");
  } else if (name == "action-undefined") {
    // Writes the type straight into the record. Registration would have turned OPT_UNDELIM into a
    // positional string option, so this state can't be reached by registering.
    optlist[opt_char_number('i')].type = OPT_UNDELIM;
  } else if (name == "char-array") {
    optrega_array(&spare_count, &spare_block, OPT_CHAR, 'A', "chars", "characters");
  } else if (name == "cstring-array") {
    optrega_array(&spare_count, &spare_block, OPT_CSTRING, 'K', "cstrings", "buffers");
  } else if (name == "fatal-text") {
    opt_fatal("plain fatal text");
  }
}

void print_values(int argc, char **argv) {
  for (int i = 0; i < opt_nreg(); ++i) {
    const Option &o = optlist[i];
    // A name of 0 means no short name; two blanks keep the long names aligned with the rows that
    // do have one.
    std::string name = o.name ? std::string("-") + o.name : std::string("  ");
    if (o.longname) name += " --" + *o.longname;
    const std::string label = optstrtyp(i);
    printf("%-22s %-17s invoked %d  [%s]\n", name.c_str(), label.c_str(), o.invoked, optstrval(i));
  }
  printf("ints:");
  for (int k = 0; k < n_ints; ++k) printf(" %d", v_ints[k]);
  printf("\ndoubles:");
  for (int k = 0; k < n_doubles; ++k) printf(" %g", v_doubles[k]);
  printf("\nstrings:");
  for (int k = 0; k < n_strings; ++k) printf(" [%s]", v_strings[k]);
  // The program's own path is shown without its folder, which differs between builds.
  const char *slash = strrchr(argv[0], '/');
  printf("\nleft %d: [%s]", argc, slash ? slash + 1 : argv[0]);
  for (int k = 1; k < argc; ++k) printf(" [%s]", argv[k]);
  printf("\n");
}

}  // namespace

int main(int argc, char **argv) {
  // Registered before the library is used, so the line is also printed when the library itself
  // ends the process through exit.
  atexit(at_exit);
  if (const char *n = getenv("OPTDEMO_EXIT")) optExitNumber(atoi(n));
  optQuit(quit_function);
  optEnvVarName("OPTDEMO_OPTS");

  // The initial block comes from malloc because the library replaces it when --ints is given, and
  // main frees whatever block v_ints points to at the end.
  v_ints = static_cast<int *>(malloc(2 * sizeof(int)));
  v_ints[0] = 10;
  v_ints[1] = 20;
  // Count and elements must be in place before optrega_array, which renders the current contents
  // as the option's text, here "10,20".
  n_ints = 2;

  optrega(&v_int, OPT_INT, 'i', "int", "an int");
  optrega(&v_short, OPT_SHORT, 's', "short", "a short");
  optrega(&v_long, OPT_LONG, 'l', "long", "a long");
  optrega(&v_char, OPT_CHAR, 'c', "char", "a character");
  optrega(&v_uint, OPT_UINT, 'u', "uint", "an unsigned int");
  optrega(&v_ushort, OPT_USHORT, 'w', "ushort", "an unsigned short");
  optrega(&v_ulong, OPT_ULONG, 'L', "ulong", "an unsigned long");
  optrega(&v_uchar, OPT_UCHAR, 'U', "uchar", "an unsigned character");
  optrega(&v_float, OPT_FLOAT, 'f', "float", "a float");
  optrega(&v_double, OPT_DOUBLE, 'd', "double", "a double");
  optrega(&v_toggle, OPT_TOGGLE, 't', "toggle", "a toggle");
  optrega(&v_bool, OPT_BOOL, 'b', "bool", "a bool");
  optrega(&v_negtoggle, OPT_NEGTOGGLE, 'T', "negtoggle", "a negative toggle");
  optrega(&v_negbool, OPT_NEGBOOL, 'B', "negbool", "a negative bool");
  optrega(&v_level, OPT_INTLEVEL, 'v', "verbose", "a level");
  optrega(&v_string, OPT_STRING, 'S', "string", "a string");
  optrega(v_cstring, OPT_CSTRING, 'C', "cstring", "a character buffer");
  optrega(&v_first, OPT_UNDELIM, 0, "first", "the first positional word");
  optrega(&v_result, OPT_INT, 'r', "result", "the hook's result");
  opthook(&v_result, result_hook);
  optexec("hello", hello, "says hello");
  optrega_array(&n_ints, &v_ints, OPT_INT, 'I', "ints", "integers");
  optrega_array(&n_doubles, &v_doubles, OPT_DOUBLE, 'D', "doubles", "reals");
  // Changes the delimiter of this array alone, found by the address of its base pointer; --ints
  // and --strings keep the default comma.
  optarraydelim(&v_doubles, ':');
  optrega_array(&n_strings, &v_strings, OPT_STRING, 0, "strings", "texts");

  // Runs after the registrations, since several cases look up or clash with them, and before opt,
  // so that the scan meets the altered registry.
  if (const char *c = getenv("OPTDEMO_CASE")) extra_case(c);

  opt(&argc, &argv);
  print_values(argc, argv);
  opt_free();
  printf("registry after opt_free: %d\n", opt_nreg());
  free(v_ints);
  free(v_doubles);
  // Each element is a separate allocation, so the strings go before the block that holds their
  // pointers.
  for (int k = 0; k < n_strings; ++k) free(v_strings[k]);
  free(v_strings);
  // Still null if the option was never given, which free accepts.
  free(v_string);
  free(v_first);
  return 0;
}
