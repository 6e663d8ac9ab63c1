// Internal declarations of the Options library, shared by its source files; not installed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "opt.h"

// The lines that opt_getline and opt_menu_getline store in their callers' buffers hold at most
// this many characters; the library's own readers take lines whole.
inline constexpr int OPT_MAXLINE = 2558;

// Deepest nesting of options files read from inside each other; a file that names itself
// would otherwise be read again without end.
inline constexpr int OPT_MAXFILEDEPTH = 16;

// The white space of the C locale's isspace, without its locale lookup and its undefined
// behaviour for negative chars.
constexpr bool opt_is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The array part of an array option.
struct OptArray {
  void *base = nullptr;    // address of the program's array pointer
  int *count = nullptr;    // address of the program's element count
  char delim = ',';        // delimiter of the rendered text
  OptType type = OPT_NUL;  // element type
  // The element block this library built at the last setting and its number of elements; the
  // texts of an OPT_STRING block built here are released when the block is replaced.
  void *built = nullptr;
  int nbuilt = 0;
};

// One registered option.
struct Option {
  void *value = nullptr;  // program variable; for an array option, the library's text cell
  OptType type = OPT_NUL;
  char name = 0;  // short name, 0 for none
  std::optional<std::string> longname;
  unsigned mode = OPT_POSITIONAL;
  std::optional<std::string> descript;
  std::optional<std::string> help;
  int invoked = 0;
  OptHook hook = nullptr;
  std::unique_ptr<OptArray> array;
  std::unique_ptr<char *> cell;  // owns the text cell of an array option (value points here)
};

// Cursor over an argument vector.
struct ArgWalker {
  char **words = nullptr;
  int nwords = 0;
  int iw = 0;  // current word
  int ic = 0;  // current character within the current word
};

// ---- The registry and the library settings (process-global). ----
extern std::vector<Option> optlist;
inline int opt_nreg() {
  return static_cast<int>(optlist.size());
}

extern std::optional<std::string> opt_program_name;  // the library's copy
extern std::optional<std::string> opt_titlestring;
extern std::optional<std::string> opt_usagestring;
extern std::optional<std::string> opt_pkg_version;
extern std::optional<std::string> opt_envstring;
extern std::optional<std::string> opt_defstring;
extern std::optional<std::string> opt_defaultfile;
extern std::optional<std::string> opt_filename;
extern int opt_fileflag;
extern int opt_menuflag;
extern int opt_menu_enabled;
extern const char *MENUPROMPT;
extern int opt_exit_number;
// Exit status of an option word that names no option (optRefuseUnknown); 0 keeps the warning.
extern int opt_refuse_status;
// Where the text being scanned comes from, as a refused option word's message names it:
// "scorecost", "scorecost.opt line 3", "environment variable SCORE_OPTS".
extern std::string opt_source;
extern char opt_array_delim;
extern OptRunFcn opt_run_fcn;
extern OptMainFcn opt_main_fcn;
extern OptQuitFcn opt_quit_fcn;
extern OptUsageFcn opt_additional_usage_fcn;
extern const char *const OPT_LIBRARY_VERSION;  // "3.19"

// Program name as printed ("" when none is set).
inline const char *opt_progname_text() {
  return opt_program_name ? opt_program_name->c_str() : "";
}

// Writes a warning built with a printf format ("OPT Warning: ", the message, a newline).
void opt_warningf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// Writes a fatal error built with a printf format and exits with the exit number.
[[noreturn]] void opt_fatalf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// Ends the process with the library's exit number, through exit(). Every exit of the library
// except that after a failed allocation goes through it; it has a file of its own (exit.cpp), so
// that a test or fuzz program can intercept it at link time (ld --wrap=opt_exit): a C name, so
// that the wrapper needs no mangled one.
extern "C" [[noreturn]] void opt_exit();

// Ends the process after a failed allocation: "ERROR: malloc failed" (no line end) on standard
// error, status 1. The raw allocations of the library go through the three functions below, which
// never return nullptr.
[[noreturn]] void opt_alloc_failed();
void *opt_malloc(size_t size);
void *opt_realloc(void *block, size_t size);
char *opt_strdup(const char *text);

// printf into a new string of any length.
std::string opt_format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

// Owns a word vector made by line2argv: releases every word and the vector.
struct OptWords {
  int argc = 0;
  char **argv = nullptr;
  OptWords() = default;
  OptWords(const OptWords &) = delete;
  OptWords &operator=(const OptWords &) = delete;
  ~OptWords() {
    for (int i = 0; i < argc; ++i) free(argv[i]);
    free(argv);
  }
};

// Reads one line (the newline is not kept) into out, whole however long it is; with a limit
// (the fixed buffers of opt_getline and opt_menu_getline), after limit characters the line is
// cut with the warning "Options line too long" and the rest stays in the stream. Returns the
// number of characters stored (at most INT_MAX); *eof is set when the end of the stream was met
// before any character or newline was read, *newline when the line ended with its newline.
int opt_read_line(FILE *fp, std::string &out, bool *eof, bool *newline = nullptr,
                  size_t limit = SIZE_MAX);

// Sets opt_source while a source is scanned and gives the one before it back afterwards.
class OptSourceScope {
 public:
  explicit OptSourceScope(std::string source) : saved_(std::move(opt_source)) {
    opt_source = std::move(source);
  }
  OptSourceScope(const OptSourceScope &) = delete;
  OptSourceScope &operator=(const OptSourceScope &) = delete;
  ~OptSourceScope() { opt_source = std::move(saved_); }

 private:
  std::string saved_;
};

// ---- Directives and special long names, called by the scanner. ----
// c is the directive character just read ('@', '%', '?', '$', '!', '.', '='). Returns true when
// it was handled (the cursor stands where the scan goes on), false when the scanner must treat
// it as the start of a bare word.
bool opt_directive(char c, ArgWalker *ag);
// Called after "--" with the cursor on the first character of the name. Returns true when the
// rest of the word is a special long name and was handled, false for an ordinary long name.
bool opt_special_longname(ArgWalker *ag);
