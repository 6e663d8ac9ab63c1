// Library settings, program-supplied functions, diagnostics and the release of what the
// library owns.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "opt_core.h"

std::vector<Option> optlist;

namespace {
// The registry is destroyed with the other globals at process exit; the texts that the cells of
// array options hold are released with it. Defined after optlist, so it runs first.
struct CellTexts {
  // This frees only the texts. Each char * cell belongs to its unique_ptr and goes with its
  // Option. After opt_free the list is empty and the loop finds nothing to release twice.
  ~CellTexts() {
    for (Option &o : optlist)
      if (o.cell) {
        free(*o.cell);
        *o.cell = nullptr;
      }
  }
} cell_texts;
}  // namespace

std::optional<std::string> opt_program_name;
std::optional<std::string> opt_titlestring;
std::optional<std::string> opt_usagestring;
std::optional<std::string> opt_pkg_version;
std::optional<std::string> opt_envstring;
std::optional<std::string> opt_defstring;
std::optional<std::string> opt_defaultfile;
std::optional<std::string> opt_filename;
int opt_fileflag = 0;
int opt_menuflag = 0;
int opt_menu_enabled = 1;
const char *MENUPROMPT = "-> ";
int opt_exit_number = 0;
int opt_refuse_status = 0;
std::string opt_source;
char opt_array_delim = ',';
OptRunFcn opt_run_fcn = nullptr;
OptMainFcn opt_main_fcn = nullptr;
OptQuitFcn opt_quit_fcn = nullptr;
OptUsageFcn opt_additional_usage_fcn = nullptr;
const char *const OPT_LIBRARY_VERSION = "3.19";

namespace {

// A null text leaves the setting absent and an empty one leaves it present but empty, so a reader
// that needs real text has to test for both, as optgetTitle does.
void set_text(std::optional<std::string> &place, const char *text) {
  if (text)
    place = text;
  else
    place.reset();
}

}  // namespace

// ---- Setters. ----

void optTitle(const char *text) {
  set_text(opt_titlestring, text);
}
void optUsage(const char *text) {
  set_text(opt_usagestring, text);
}
void optEnvVarName(const char *text) {
  set_text(opt_envstring, text);
}
void optDefaultString(const char *text) {
  set_text(opt_defstring, text);
}
void optDefaultFile(const char *text) {
  set_text(opt_defaultfile, text);
}
void optVersion(const char *text) {
  // Null or empty text is ignored here instead of clearing the setting, so an earlier version text
  // stays.
  if (text && *text) opt_pkg_version = text;
}
void optProgName(char *text) {
  // The name is cut out of the text as short_progname does (in place), then copied: the caller
  // may release its text.
  if (text)
    opt_program_name = short_progname(text);
  else
    opt_program_name.reset();
}
void optRun(OptRunFcn fcn) {
  opt_run_fcn = fcn;
}
void optMain(OptMainFcn fcn) {
  opt_main_fcn = fcn;
}
void optQuit(OptQuitFcn fcn) {
  opt_quit_fcn = fcn;
}
void optAdditionalUsage(OptUsageFcn fcn) {
  opt_additional_usage_fcn = fcn;
}
void optDisableMenu(void) {
  opt_menu_enabled = 0;
}
void optExitNumber(int n) {
  // An option word refused under optRefuseUnknown overwrites this number with its own status just
  // before the exit.
  opt_exit_number = n;
}
void optRefuseUnknown(int status) {
  opt_refuse_status = status;
}

// The result points into path and is not a copy. The buffer must be writable, because a trailing
// ".exe" is cut off in place.
char *short_progname(char *path) {
  if (!path) return nullptr;
  char *name = path;
  // The name starts after the last separator: "C:\bin\tool.exe" gives "tool.exe" here and "tool"
  // after the cut below. A path that ends in a separator gives an empty name.
  for (char *p = path; *p; ++p)
    if (*p == '/' || *p == '\\' || *p == ':') name = p + 1;
  const size_t n = strlen(name);
  // Asking for more than four characters keeps a file named just ".exe" from ending up with an
  // empty name.
  if (n > 4 && (strcmp(name + n - 4, ".exe") == 0 || strcmp(name + n - 4, ".EXE") == 0))
    name[n - 4] = '\0';
  return name;
}

const char *optgetTitle(void) {
  if (opt_titlestring && !opt_titlestring->empty()) return opt_titlestring->c_str();
  return opt_progname_text();
}

// ---- Diagnostics. ----

void opt_message(const char *text) {
  if (text) fputs(text, stdout);
}

void opt_warning(const char *text) {
  fputs("OPT Warning: ", stderr);
  if (text) fputs(text, stderr);
  fputc('\n', stderr);
}

void opt_fatal(const char *text) {
  fputs("OPT Fatal error: ", stderr);
  if (text) fputs(text, stderr);
  opt_exit();
}

void opt_warningf(const char *fmt, ...) {
  fputs("OPT Warning: ", stderr);
  va_list ap;
  va_start(ap, fmt);
  vfprintf(stderr, fmt, ap);
  va_end(ap);
  fputc('\n', stderr);
}

void opt_fatalf(const char *fmt, ...) {
  fputs("OPT Fatal error: ", stderr);
  va_list ap;
  va_start(ap, fmt);
  vfprintf(stderr, fmt, ap);
  va_end(ap);
  opt_exit();
}

std::string opt_format(const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  // The first vsnprintf uses up ap, so the second pass needs its own copy of the arguments.
  va_list ap2;
  va_copy(ap2, ap);
  const int n = vsnprintf(nullptr, 0, fmt, ap);
  va_end(ap);
  std::string out(n > 0 ? n : 0, '\0');
  // The size passed counts the terminator, which lands on the string's own closing zero: 5
  // characters need a size of 6, and the length stays 5.
  if (n > 0) vsnprintf(out.data(), out.size() + 1, fmt, ap2);
  va_end(ap2);
  return out;
}

void opt_alloc_failed() {
  fputs("ERROR: malloc failed", stderr);
  exit(1);
}

void *opt_malloc(size_t size) {
  // malloc(0) may return null without having failed. Asking for one byte makes null mean failure
  // and nothing else.
  void *block = malloc(size ? size : 1);
  if (!block) opt_alloc_failed();
  return block;
}

void *opt_realloc(void *block, size_t size) {
  void *grown = realloc(block, size ? size : 1);
  if (!grown) opt_alloc_failed();
  return grown;
}

char *opt_strdup(const char *text) {
  const size_t n = strlen(text) + 1;
  return static_cast<char *>(memcpy(opt_malloc(n), text, n));
}

// ---- Program-supplied functions. ----

int optBeginRun(OptRunFcn fcn) {
  return fcn ? fcn() : OPT_CONTINUE;
}
int optBeginMain(OptMainFcn fcn, int argc, char **argv) {
  return fcn ? fcn(argc, argv) : OPT_CONTINUE;
}
void optAbortRun(void) {
  opt_exit();
}
void optAbortMain(void) {
  opt_exit();
}

void opt_quit(void) {
  // The program's function runs first, while the registry and the texts still exist. opt_free does
  // not touch opt_exit_number, so the status set by then still counts.
  if (opt_quit_fcn) opt_quit_fcn();
  opt_free();
  opt_exit();
}

// ---- Release. ----

void opt_free(void) {
  for (Option &o : optlist) {
    o.longname.reset();
    o.help.reset();
    o.descript.reset();
    if (o.array) {
      // The text is released with free and the cell by its unique_ptr, in that order, since the
      // cell holds the only pointer used here to reach the text. value pointed at the cell and is
      // cleared with it.
      if (o.cell) free(*o.cell);
      o.cell.reset();
      o.value = nullptr;
      // OptArray has no destructor, so the element block that built points to outlives the
      // registry.
      o.array.reset();
    }
  }
  // clear() would keep the vector's capacity, while swapping with an empty vector gives that
  // memory back too.
  std::vector<Option>().swap(optlist);
  opt_freestrings();
}

void opt_freestrings(void) {
  opt_filename.reset();
  opt_defaultfile.reset();
  opt_titlestring.reset();
  opt_usagestring.reset();
  opt_envstring.reset();
  opt_defstring.reset();
  opt_pkg_version.reset();
}

void opt_readline_init(void) {}
