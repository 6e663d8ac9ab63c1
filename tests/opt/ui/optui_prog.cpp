// Test program for the user-facing parts of the Options library.
//
//   optui_prog <case> [arguments...]
//
// The case names the set of options to register; the arguments are then processed by opt()
// as a command line. Afterwards the program prints the words handed back (when any) and the
// value of every option it registered, in its own format, and ends with status 0.
//
// Environment: OPTUI_EXIT=n (exit number), OPTUI_RUN=r / OPTUI_MAIN=r (register a run or main
// function returning r), OPTUI_QUIT=1 (quit function that prints the values), OPTUI_VERSION,
// OPTUI_TITLE, OPTUI_USAGE, OPTUI_PROGNAME, OPTUI_DEFAULTFILE, OPTUI_NOMENU=1, OPTUI_ADDUSAGE=1.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "opt.h"

namespace {

// One program variable and how to print it.
struct Var {
  std::string label;
  OptType type;
  void *ptr;
  int *count = nullptr;  // arrays: element count; ptr is the array pointer's address
};
// Held through pointers that are never released, so that everything the program allocated
// stays reachable until the process ends (also when the library exits from inside opt()).
std::vector<Var> &vars = *new std::vector<Var>;
std::vector<char *> &initial_texts = *new std::vector<char *>;

// Storage that lives for the whole run.
template <typename T>
T *cell(T init) {
  return new T(init);
}

void dump_value(const Var &v) {
  printf("%s=", v.label.c_str());
  if (v.count) {
    printf("[%d]", *v.count);
    for (int i = 0; i < *v.count; ++i) {
      if (v.type == OPT_DOUBLE)
        printf(" %g", (*static_cast<double **>(v.ptr))[i]);
      else
        printf(" %d", (*static_cast<int **>(v.ptr))[i]);
    }
    printf("\n");
    return;
  }
  switch (v.type) {
    case OPT_INT:
    case OPT_TOGGLE:
    case OPT_BOOL:
    case OPT_NEGTOGGLE:
    case OPT_NEGBOOL:
    case OPT_INTLEVEL:
      printf("%d\n", *static_cast<int *>(v.ptr));
      break;
    case OPT_UINT:
      printf("%u\n", *static_cast<unsigned *>(v.ptr));
      break;
    case OPT_SHORT:
      printf("%d\n", *static_cast<short *>(v.ptr));
      break;
    case OPT_USHORT:
      printf("%u\n", *static_cast<unsigned short *>(v.ptr));
      break;
    case OPT_CHAR:
    case OPT_UCHAR:
      printf("char %d\n", *static_cast<unsigned char *>(v.ptr));
      break;
    case OPT_FLOAT:
      printf("%.9g\n", *static_cast<float *>(v.ptr));
      break;
    case OPT_DOUBLE:
      printf("%.17g\n", *static_cast<double *>(v.ptr));
      break;
    case OPT_STRING:
    case OPT_UNDELIM: {
      const char *s = *static_cast<char **>(v.ptr);
      if (s)
        printf("[%s]\n", s);
      else
        printf("(absent)\n");
      break;
    }
    case OPT_CSTRING:
      printf("[%s]\n", static_cast<char *>(v.ptr));
      break;
    default:
      printf("?\n");
  }
}

void dump() {
  for (const Var &v : vars) dump_value(v);
  fflush(stdout);
}

template <typename T>
T *var(const char *label, OptType type, T init) {
  T *p = cell<T>(init);
  vars.push_back({label, type, p});
  return p;
}

// An initial text of a string option (the library does not release the program's own text).
char *text(const char *s) {
  char *t = s ? strdup(s) : nullptr;
  initial_texts.push_back(t);
  return t;
}

char *cbuf(const char *s) {
  char *b = static_cast<char *>(calloc(200, 1));
  snprintf(b, 200, "%s", s);
  vars.push_back({"cstring", OPT_CSTRING, b});
  return b;
}

int *int_array(const char *label, int *count, std::vector<int> init) {
  int **base = new int *(nullptr);
  *count = static_cast<int>(init.size());
  if (!init.empty()) {
    *base = static_cast<int *>(malloc(init.size() * sizeof(int)));
    for (size_t i = 0; i < init.size(); ++i) (*base)[i] = init[i];
  }
  vars.push_back({label, OPT_INT, base, count});
  return reinterpret_cast<int *>(base);
}

double *double_array(const char *label, int *count, std::vector<double> init) {
  double **base = new double *(nullptr);
  *count = static_cast<int>(init.size());
  if (!init.empty()) {
    *base = static_cast<double *>(malloc(init.size() * sizeof(double)));
    for (size_t i = 0; i < init.size(); ++i) (*base)[i] = init[i];
  }
  vars.push_back({label, OPT_DOUBLE, base, count});
  return reinterpret_cast<double *>(base);
}

int hello_hook(void *) {
  printf("hello hook\n");
  return OPT_CONTINUE;
}

// ---- Cases. ----

// Rows of both usage tables at their limits, and the XML description.
void case_usage() {
  optregp(var("infile", OPT_STRING, text(nullptr)), OPT_STRING, "infile", "input file to read");
  optrega(var("count", OPT_INT, 0), OPT_INT, 0, nullptr, nullptr);
  optrega(var("unnamed", OPT_DOUBLE, 0.0), OPT_DOUBLE, 0, nullptr, "a number given without a name");
  optregf(var("flex", OPT_INT, 3), OPT_INT, 'f', "flex", "flexible option, by name or by position");
  optregf(var("flexlong", OPT_INT, 4), OPT_INT, 'g', "flexible-fifteen",
          "flexible with a long name: the pointer text goes below, at column 0");
  int a = optrega(var("fourteen", OPT_INT, 1), OPT_INT, 'a', "fourteenchars1",
                  "abcde fghij klmno pqrst uvwxy zabcd efghi jklmn opqrs tuvwx yzabc");
  opthelp_n(a, "help text for option a");
  optrega(var("fifteen", OPT_INT, 2), OPT_INT, 'b', "fifteencharsabc",
          "a long name of fifteen characters moves this description onto its own line");
  optreg(var("char", OPT_CHAR, 'x'), OPT_CHAR, 'c', "a character");
  optregsb(var("long14", OPT_DOUBLE, 0.5), OPT_DOUBLE, "longonly14char", "long name only");
  optregsb(var("long15", OPT_DOUBLE, 0.25), OPT_DOUBLE, "longonlyfifteen",
           "long name only, fifteen characters");
  optreg(var("word", OPT_UINT, 7u), OPT_UINT, 'w',
         "a word longer than the width: "
         "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwx stays whole");
  static int ncount = 0;
  optreg_array(&ncount, int_array("negarray", &ncount, {}), OPT_NEGTOGGLE, 'n',
               "an array of negated toggles has a type label longer than fourteen characters");
  static int dcount = 0;
  optrega_array(&dcount, double_array("doubles", &dcount, {1.5, 2}), OPT_DOUBLE, 'd', "doubles",
                "a list of reals");
  optexec("hello", hello_hook, "run the hello hook");
  int x = optrega(var("markup", OPT_STRING, text("a&b")), OPT_STRING, 'x', "x-markup",
                  "less <than> & \"quoted\"");
  opthelp_n(x, "help with <b>&amp;</b>");
  optreg(var("nodescript", OPT_FLOAT, 1.0f), OPT_FLOAT, 'e', nullptr);
  optreg(var("level", OPT_INTLEVEL, 0), OPT_INTLEVEL, 'v', "verbosity level");
  optrega(var("toggle", OPT_TOGGLE, 0), OPT_TOGGLE, 't', "", "a toggle with an empty long name");
}

// Every kind of entry of an options file.
void case_file() {
  optrega(var("alpha", OPT_INT, 5), OPT_INT, 'a', "alpha", "description of thirty-seven character");
  optrega(var("beta", OPT_INT, -6), OPT_INT, 'b', "beta", "description of thirty-eight characters");
  optreg(var("gamma", OPT_DOUBLE, 0.1), OPT_DOUBLE, 'c',
         "a description long enough to be wrapped over more than one line of the comment block "
         "that the options file writes below the option line");
  optreg(var("toggle", OPT_TOGGLE, 1), OPT_TOGGLE, 't', "a toggle");
  optreg(var("bool", OPT_BOOL, 0), OPT_BOOL, 'B', "a bool");
  optreg(var("negbool", OPT_NEGBOOL, 1), OPT_NEGBOOL, 'N', "a negated bool");
  optreg(var("level", OPT_INTLEVEL, 3), OPT_INTLEVEL, 'v', "verbosity level");
  optreg(var("char", OPT_CHAR, 'k'), OPT_CHAR, 'k', "a character");
  optreg(var("uchar", OPT_UCHAR, static_cast<unsigned char>('U')), OPT_UCHAR, 'u',
         "an unsigned character");
  optreg(var("string", OPT_STRING, text("two words")), OPT_STRING, 's', "a string");
  optreg(var("unset", OPT_STRING, text(nullptr)), OPT_STRING, 'E', "a string never set");
  optreg(cbuf("buffer text"), OPT_CSTRING, 'S', "a character buffer");
  optreg(var("nodescript", OPT_INT, 9), OPT_INT, 'z', nullptr);
  optreg(var("ushort", OPT_USHORT, static_cast<unsigned short>(65535)), OPT_USHORT, 'h',
         "an unsigned short");
  optreg(var("float", OPT_FLOAT, 2.5f), OPT_FLOAT, 'F', "a float");
  optrega(var("emptylong", OPT_INT, 4), OPT_INT, 'e', "", "an empty long name has no alias line");
  static int rcount = 0;
  optreg_array(&rcount, int_array("ints", &rcount, {1, 2, 3}), OPT_INT, 'r', "an int array");
  optregsb(var("outfile", OPT_STRING, text("out.txt")), OPT_STRING, "outfile",
           "description of thirty-five chars...");
  optregsb(var("partfile", OPT_STRING, text("part.txt")), OPT_STRING, "partfile",
           "description of thirty-six characters");
  optregsb(var("verylong", OPT_INT, 8), OPT_INT, "a_long_name_of_thirty_four_chars__", "width one");
  optregsb(var("ratio", OPT_DOUBLE, 0.75), OPT_DOUBLE, "ratio", "a ratio");
  int hooked = optregsb(var("hooked", OPT_INT, 1), OPT_INT, "hooked", "not written: it has a hook");
  opthook_n(hooked, hello_hook);
  optregp(var("positional", OPT_STRING, text("pos")), OPT_STRING, "positional",
          "not written: positional");
  optreg(nullptr, OPT_NUL, 'q', "not written: no value");
  optexec("hello", hello_hook, "not written: no value");
}

// A page of n integer options named by letters.
void case_many(int n) {
  static const char names[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (int i = 0; i < n; ++i) {
    std::string label = std::string("opt") + names[i];
    std::string desc = "option number " + std::to_string(i);
    optreg(var(label.c_str(), OPT_INT, i), OPT_INT, names[i], desc.c_str());
  }
}

// Menu rows of every displayed form.
void case_rows() {
  optreg(var("level0", OPT_INTLEVEL, 0), OPT_INTLEVEL, 'l', "level off");
  optreg(var("level1", OPT_INTLEVEL, 1), OPT_INTLEVEL, 'L', "level on");
  optreg(var("level3", OPT_INTLEVEL, 3), OPT_INTLEVEL, 'm', "level three");
  optreg(var("space", OPT_CHAR, ' '), OPT_CHAR, 'c', "a space");
  optreg(var("newline", OPT_CHAR, '\n'), OPT_CHAR, 'C', "a newline");
  optreg(var("tab", OPT_CHAR, '\t'), OPT_CHAR, 'T', "a tab");
  optreg(var("zero", OPT_CHAR, '\0'), OPT_CHAR, 'Z', "a zero character");
  optreg(var("letter", OPT_CHAR, 'q'), OPT_CHAR, 'Q', "a letter");
  optreg(var("toggle", OPT_TOGGLE, 1), OPT_TOGGLE, 't', "toggle on");
  optreg(var("bool", OPT_BOOL, 0), OPT_BOOL, 'b', "bool off");
  optreg(var("negtoggle", OPT_NEGTOGGLE, 1), OPT_NEGTOGGLE, 'n', "negated toggle holding 1");
  optreg(var("negbool", OPT_NEGBOOL, 0), OPT_NEGBOOL, 'N', "negated bool holding 0");
  optreg(var("forty", OPT_STRING, text("abcdefghijklmnopqrstuvwxyzabcdefghijkl")), OPT_STRING, 's',
         "a displayed value of forty characters");
  optreg(var("double", OPT_DOUBLE, 3.25), OPT_DOUBLE, 'd',
         "a description long enough to wrap in the menu, whose rows wrap at forty");
  optregsb(var("outfile", OPT_STRING, text("out.txt")), OPT_STRING, "outfile", "output file");
  optregsb(var("longvalue", OPT_STRING, text("a value that overflows its field")), OPT_STRING,
           "longvalue", "overflowing");
  optregp(var("positional", OPT_STRING, text("p")), OPT_STRING, "positional", "no row");
  optrega(var("nameless", OPT_INT, 0), OPT_INT, 0, "", "no row either");
  static int rcount = 0;
  optreg_array(&rcount, int_array("ints", &rcount, {4, 5}), OPT_INT, 'r', "an int array");
  optexec("hello", hello_hook, "an exec option");
  optreg(var("nodescript", OPT_INT, 1), OPT_INT, 'z', nullptr);
}

// A few options for the directives.
void case_dir() {
  int a = optrega(var("alpha", OPT_INT, 1), OPT_INT, 'a', "alpha", "first number");
  opthelp_n(a, "the first number");
  optreg(var("beta", OPT_INT, 2), OPT_INT, 'b', "second number");
  optregsb(var("nsearch", OPT_INT, 3), OPT_INT, "nsearch", "search size");
}

// Values an options file must write with care: white-space characters, characters no word can
// hold, levels above 9, in the short and the long-only form.
void case_edges() {
  optreg(var("space", OPT_CHAR, 'a'), OPT_CHAR, 'k', "a character");
  optreg(var("tab", OPT_UCHAR, static_cast<unsigned char>('b')), OPT_UCHAR, 'u', "an unsigned one");
  optreg(var("quote", OPT_CHAR, 'c'), OPT_CHAR, 'q', "a character");
  optreg(var("newline", OPT_CHAR, 'd'), OPT_CHAR, 'n', "a character");
  optreg(var("level", OPT_INTLEVEL, 0), OPT_INTLEVEL, 'v', "verbosity level");
  optregsb(var("verbosity", OPT_INTLEVEL, 0), OPT_INTLEVEL, "verbosity", "long-only level");
  optregsb(var("sep", OPT_CHAR, ','), OPT_CHAR, "sep", "long-only character");
}

int run_result = 0;
int run_fcn() {
  printf("run function called\n");
  fflush(stdout);
  return run_result;
}
int main_fcn(int argc, char **argv) {
  printf("main function called with %d words:", argc);
  for (int i = 0; i < argc; ++i) printf(" [%s]", argv[i]);
  printf("%s\n", argv[argc] == nullptr ? "" : " (vector not terminated)");
  fflush(stdout);
  return run_result;
}
int quit_fcn() {
  printf("quit function called\n");
  dump();
  return 0;
}
int additional_usage() {
  printf("additional usage text\n");
  return 0;
}

// The vector opt() hands back (kept reachable: the library never releases it).
char **handed_back = nullptr;

const char *env(const char *name) {
  return getenv(name);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: optui_prog <case> [arguments...]\n");
    return 2;
  }
  const std::string which = argv[1];
  // The library's own exits (--help and the like) leave the registry in place; release it at
  // exit so that only real leaks are reported by the sanitizers. A second opt_free is harmless.
  atexit(opt_free);
  if (const char *e = env("OPTUI_EXIT")) optExitNumber(atoi(e));
  if (const char *e = env("OPTUI_RUN")) run_result = atoi(e), optRun(run_fcn);
  if (const char *e = env("OPTUI_MAIN")) run_result = atoi(e), optMain(main_fcn);
  if (env("OPTUI_QUIT")) optQuit(quit_fcn);
  if (const char *e = env("OPTUI_VERSION")) optVersion(e);
  if (const char *e = env("OPTUI_TITLE")) optTitle(e);
  if (const char *e = env("OPTUI_USAGE")) optUsage(e);
  if (const char *e = env("OPTUI_PROGNAME")) {
    char *name = strdup(e);  // the library keeps a copy
    optProgName(name);
    free(name);
  }
  if (const char *e = env("OPTUI_DEFAULTFILE")) optDefaultFile(e);
  if (env("OPTUI_NOMENU")) optDisableMenu();
  if (const char *e = env("OPTUI_REFUSE")) optRefuseUnknown(atoi(e));
  if (const char *e = env("OPTUI_ENVNAME")) optEnvVarName(e);
  if (env("OPTUI_ADDUSAGE")) optAdditionalUsage(additional_usage);

  if (which == "usage")
    case_usage();
  else if (which == "file")
    case_file();
  else if (which == "rows")
    case_rows();
  else if (which == "dir")
    case_dir();
  else if (which == "edges")
    case_edges();
  else if (which.rfind("many", 0) == 0)
    case_many(atoi(which.c_str() + 4));
  else if (which != "empty") {
    fprintf(stderr, "unknown case %s\n", which.c_str());
    return 2;
  }

  // The command line as opt() sees it: the program name, then the arguments after the case.
  std::vector<char *> args{argv[0]};
  for (int i = 2; i < argc; ++i) args.push_back(argv[i]);
  args.push_back(nullptr);
  int n = static_cast<int>(args.size()) - 1;
  handed_back = args.data();
  opt(&n, &handed_back);
  char **v = handed_back;
  if (n > 1) {
    printf("handed back:");
    for (int i = 1; i < n; ++i) printf(" [%s]", v[i]);
    printf("\n");
  }
  dump();
  opt_free();
  return 0;
}
