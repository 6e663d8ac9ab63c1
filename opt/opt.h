/*
 * opt.h -- the Options library.
 *
 * Typed options bound to program variables, set from a default string, a default options file,
 * an environment variable, the command line, options files and an interactive menu; with
 * generated usage text, per-option help and an XML description of the interface.
 *
 * Plain C interface (C11 and C++). Every text and vector passed in stays the caller's: the
 * library keeps copies. Texts the caller frees are released with free().
 */
#ifndef OPT_H
#define OPT_H

#include <stdint.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define OPT_NORETURN __attribute__((__noreturn__))
#else
#define OPT_NORETURN
#endif

/* Value types (codes 0..19). */
typedef enum {
  OPT_NUL = 0,
  OPT_INT,
  OPT_SHORT,
  OPT_LONG,
  OPT_CHAR,
  OPT_UINT,
  OPT_USHORT,
  OPT_ULONG,
  OPT_UCHAR,
  OPT_FLOAT,
  OPT_DOUBLE,
  OPT_TOGGLE,
  OPT_BOOL,
  OPT_NEGTOGGLE,
  OPT_NEGBOOL,
  OPT_INTLEVEL,
  OPT_STRING,
  OPT_UNDELIM,
  OPT_CSTRING,
  OPT_UNDELIMC
} OptType;

/* How an option may be given: by position, by name, or both. */
typedef enum { OPT_POSITIONAL = 0, OPT_DELIMITED = 1, OPT_FLEXIBLE = 2 } OptMode;

/* Results of hooks and of run and main functions. */
enum { OPT_CONTINUE = 0, OPT_EXIT = 2, OPT_QUIT = 3, OPT_ABORT = 4 };

typedef int (*OptHook)(void *value);
typedef int (*OptRunFcn)(void);
typedef int (*OptMainFcn)(int argc, char **argv);
typedef int (*OptQuitFcn)(void);
typedef int (*OptUsageFcn)(void);

/* Cursor over an argument vector. */
typedef struct ArgWalker ArgWalker;

/* ---- Registration: each call appends one option and returns its index. ---- */
int optrega(void *var, OptType type, char name, const char *longname, const char *descript);
int optreg(void *var, OptType type, char name, const char *descript);
int optregcb(void *var, OptType type, char name, const char *descript);
int optregc(void *var, OptType type, char name);
int optregsb(void *var, OptType type, const char *longname, const char *descript);
int optregs(void *var, OptType type, const char *longname);
int optregf(void *var, OptType type, char name, const char *longname, const char *descript);
int optregp(void *var, OptType type, const char *longname, const char *descript);
int optexec(const char *longname, OptHook hook, const char *descript);

/*
 * Per-type registration families: optrega_T, optreg_T, optregcb_T, optregc_T, optregsb_T and
 * optregs_T for each suffix T below (suffix, type code).
 */
#define OPT_FOR_EACH_SUFFIX(X) \
  X(NUL, OPT_NUL)              \
  X(INT, OPT_INT)              \
  X(SHORT, OPT_SHORT)          \
  X(LONG, OPT_LONG)            \
  X(CHAR, OPT_CHAR)            \
  X(UINT, OPT_UINT)            \
  X(UNSINT, OPT_UINT)          \
  X(USHORT, OPT_USHORT)        \
  X(ULONG, OPT_ULONG)          \
  X(UCHAR, OPT_UCHAR)          \
  X(FLOAT, OPT_FLOAT)          \
  X(DOUBLE, OPT_DOUBLE)        \
  X(TOGGLE, OPT_TOGGLE)        \
  X(BOOL, OPT_BOOL)            \
  X(NEGTOGGLE, OPT_NEGTOGGLE)  \
  X(NEGBOOL, OPT_NEGBOOL)      \
  X(INTLEVEL, OPT_INTLEVEL)    \
  X(STRING, OPT_STRING)        \
  X(VSTRING, OPT_STRING)       \
  X(UNDELIM, OPT_UNDELIM)      \
  X(UNDELIMV, OPT_UNDELIM)     \
  X(CSTRING, OPT_CSTRING)      \
  X(UNDELIMC, OPT_UNDELIMC)

#define OPT_DECLARE_FAMILY(T, code)                                                  \
  int optrega_##T(void *var, char name, const char *longname, const char *descript); \
  int optreg_##T(void *var, char name, const char *descript);                        \
  int optregcb_##T(void *var, char name, const char *descript);                      \
  int optregc_##T(void *var, char name);                                             \
  int optregsb_##T(void *var, const char *longname, const char *descript);           \
  int optregs_##T(void *var, const char *longname);
OPT_FOR_EACH_SUFFIX(OPT_DECLARE_FAMILY)
#undef OPT_DECLARE_FAMILY

/* Array options: count is the program's element count, base the address of its array pointer. */
int optrega_array(int *count, void *base, OptType type, char name, const char *longname,
                  const char *descript);
int optreg_array(int *count, void *base, OptType type, char name, const char *descript);
int optregcb_array(int *count, void *base, OptType type, char name, const char *descript);
int optregc_array(int *count, void *base, OptType type, char name);
int optregsb_array(int *count, void *base, OptType type, const char *longname,
                   const char *descript);
int optregs_array(int *count, void *base, OptType type, const char *longname);
int optregf_array(int *count, void *base, OptType type, char name, const char *longname,
                  const char *descript);
int optregp_array(int *count, void *base, OptType type, const char *longname, const char *descript);

/* ---- Per-option settings, by variable and by index. ---- */
void optmode(void *var, int mode);
void optmode_n(int i, int mode);
void optdescript(void *var, const char *descript);
void optdescript_n(int i, const char *descript);
void optlongname(void *var, const char *longname);
void optlongname_n(int i, const char *longname);
void opthelp(void *var, const char *help);
void opthelp_n(int i, const char *help);
void opthook(void *var, OptHook hook);
void opthook_n(int i, OptHook hook);
void optchar(void *var, char name);
void optchar_n(int i, char name);
int optinvoked(void *var);
int optinvoked_n(int i);
int opt_char_number(char c);
void optarraydelim(void *var, char delim);
void optarraydelim_n(int i, char delim);

/* ---- Values. ---- */
void opt_setvalue(void *var, int type, const char *text);
char *opt_getstrval(void *var, int type); /* shared buffer, valid until the next call */
char *optstrval(int i);
char *optstrtyp(int i); /* shared buffer, valid until the next call */
char *optarray_getstrval(int n, void *base, int type, char delim); /* caller frees */
int opt_isvalidnumber(const char *text);
int32_t opt_atoi(const char *text);
uint32_t opt_atou(const char *text);
double opt_atof(const char *text);
char *opt_setstring(char **place, const char *text);

/* ---- Library settings and diagnostics. ---- */
void optTitle(const char *text);
void optUsage(const char *text);
void optEnvVarName(const char *text);
void optDefaultString(const char *text);
void optDefaultFile(const char *text);
void optVersion(const char *text);
void optProgName(char *text);
void optRun(OptRunFcn fcn);
void optMain(OptMainFcn fcn);
void optQuit(OptQuitFcn fcn);
void optAdditionalUsage(OptUsageFcn fcn);
void optDisableMenu(void);
void optExitNumber(int n);
/* From now on an option word that names no registered option, outside the menu, is an error:
 * "<source>: unknown option --name" on stderr and exit with status (0, the start, keeps the
 * warning). The source is the program name, "<file> line <n>" or "environment variable <name>". */
void optRefuseUnknown(int status);
char *short_progname(char *path);
const char *optgetTitle(void);
void opt_message(const char *text);
void opt_warning(const char *text);
void opt_fatal(const char *text) OPT_NORETURN;
int optBeginRun(OptRunFcn fcn);
int optBeginMain(OptMainFcn fcn, int argc, char **argv);
void optAbortRun(void) OPT_NORETURN;
void optAbortMain(void) OPT_NORETURN;
void opt_quit(void) OPT_NORETURN;
void opt_free(void);
void opt_freestrings(void);
void opt_readline_init(void);

/* ---- Scanning. ---- */
void opt(int *argc, char ***argv);
int getopts(int argc, char **argv);
int opt_lineprocess(const char *line);
int opt_getline(char *buf, FILE *fp); /* buf holds 2558 characters and two zero bytes */
ArgWalker *opt_process(int argc, char **argv);
int opt_action(int i, ArgWalker *ag);
int opt_parse_longdelim(ArgWalker *ag);
int opt_parse_delim(ArgWalker *ag);
int opt_parse_positional(ArgWalker *ag);

/* ---- Argument walker and line splitting. ---- */
ArgWalker *ag_new(int argc, char **argv);
ArgWalker *ag_copy(ArgWalker *ag);
ArgWalker *ag_prepend_argv0(ArgWalker *ag, char *argv0);
void ag_free(ArgWalker *ag);
void ag_freeall(ArgWalker *ag);
void ag_fprint(FILE *fp, ArgWalker *ag);
int ag_argc(ArgWalker *ag);
char **ag_argv(ArgWalker *ag);
int ag_w_number(ArgWalker *ag);
ArgWalker *ag_reset(ArgWalker *ag);
ArgWalker *ag_w_advance(ArgWalker *ag);
ArgWalker *ag_backword(ArgWalker *ag);
int ag_eow(ArgWalker *ag);
int ag_end(ArgWalker *ag);
char ag_c(ArgWalker *ag);
char ag_c_next(ArgWalker *ag);
char ag_cnn_next(ArgWalker *ag);
char *ag_s(ArgWalker *ag);
char *ag_s_next(ArgWalker *ag);
char ag_c_advance(ArgWalker *ag);
char *ag_s_advance(ArgWalker *ag);
char *argnext(ArgWalker *ag);
char ag_backspace(ArgWalker *ag);
int ag_clear(ArgWalker *ag);
int line2argv(int *argc, char ***argv, const char *line);
int l2a(char *buf, char **argv);

/* ---- Options files, usage, help, XML, menu. ---- */
void opt_tofile(FILE *fp);
int opt_tofname(const char *fname);
int opt_fromfname(const char *fname);
void short_usage(void);
int long_usage(void);
int optPrintUsage(void);
int opt_usage(void);
char *opt_justify(const char *text, int width, int indent, int initial,
                  const char *prefix); /* caller frees */
void opt_help(const char *text);
void opt_get_help(char c);
void opt_xml(int i, FILE *fp);
void opt_write_xml_file(FILE *fp);
int opt_menu(void);
void write_the_menu(int first, int end);
char *opt_mstring(int i); /* caller frees; NULL when the option has no row */
int opt_menu_getline(const char *prompt, char *buf);

#ifdef __cplusplus
}
#endif

#endif /* OPT_H */
