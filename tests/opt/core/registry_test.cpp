// Registration, array options, per-option settings and the library settings.
#include <cstdlib>
#include <cstring>

#include "support.h"

namespace {

// Checks what registration stores, how arrays are rendered and delimited, and how per-option and
// library-wide settings are changed and released. Most tests register local variables and then
// read the records straight from the global optlist, where a record's position is the index that
// the registering call returned. That registry and the opt_ settings are shared state, so tests
// built on OptCore count on starting with an empty registry: many of them expect the first index
// to be 0. Text the library writes to stderr is caught with stderr_of and compared whole, so an
// extra or absent warning fails the test.
int hook_calls = 0;
int counting_hook(void *) {
  ++hook_calls;
  return OPT_CONTINUE;
}

TEST_F(OptCore, RegistrationFillsTheRecord) {
  int n = 0;
  // The return value is the index of the new record, 0 for the first one.
  EXPECT_EQ(optrega(&n, OPT_INT, 'n', "count", "how many"), 0);
  ASSERT_EQ(opt_nreg(), 1);
  const Option &o = optlist[0];
  EXPECT_EQ(o.value, &n);
  EXPECT_EQ(o.type, OPT_INT);
  EXPECT_EQ(o.name, 'n');
  EXPECT_EQ(o.longname, "count");
  EXPECT_EQ(o.mode, unsigned{OPT_DELIMITED});
  EXPECT_EQ(o.descript, "how many");
  EXPECT_FALSE(o.help);
  EXPECT_EQ(o.invoked, 0);
  EXPECT_EQ(o.hook, nullptr);
  EXPECT_FALSE(o.array);
}

TEST_F(OptCore, RegistrationKeepsCopies) {
  int n = 0;
  char longname[] = "alpha";
  char descript[] = "first";
  optrega(&n, OPT_INT, 0, longname, descript);
  // "omega" is as long as "alpha", so it fits the buffer. Had the record kept the pointer instead
  // of the text, the checks below would read the new words.
  strcpy(longname, "omega");
  strcpy(descript, "other");
  EXPECT_EQ(optlist[0].longname, "alpha");
  EXPECT_EQ(optlist[0].descript, "first");
}

// Which arguments each family passes on, and the mode it leaves.
TEST_F(OptCore, RegistrationFamilies) {
  int v[10] = {};
  struct Row {
    int index;
    char name;
    std::optional<std::string> longname, descript;
    unsigned mode;
  };
  // The elements of a braced list are evaluated from left to right, so the registrations run in
  // row order and row k gets index k. Each row uses its own variable, letter and long name, which
  // keeps duplicate warnings out.
  const Row rows[] = {
      {optrega(&v[0], OPT_INT, 'a', "al", "d0"), 'a', "al", "d0", OPT_DELIMITED},
      {optreg(&v[1], OPT_INT, 'b', "d1"), 'b', std::nullopt, "d1", OPT_DELIMITED},
      {optregcb(&v[2], OPT_INT, 'c', "d2"), 'c', std::nullopt, "d2", OPT_DELIMITED},
      {optregc(&v[3], OPT_INT, 'd'), 'd', std::nullopt, std::nullopt, OPT_DELIMITED},
      {optregsb(&v[4], OPT_INT, "el", "d4"), 0, "el", "d4", OPT_DELIMITED},
      {optregs(&v[5], OPT_INT, "fl"), 0, "fl", "fl", OPT_DELIMITED},
      {optregf(&v[6], OPT_INT, 'g', "gl", "d6"), 'g', "gl", "d6", OPT_FLEXIBLE},
      {optregp(&v[7], OPT_INT, "hl", "d7"), 0, "hl", "d7", OPT_POSITIONAL},
      {optrega(&v[8], OPT_INT, 0, "", "d8"), 0, "", "d8", OPT_POSITIONAL},
      {optrega(&v[9], OPT_INT, 0, nullptr, nullptr), 0, std::nullopt, std::nullopt, OPT_POSITIONAL},
  };
  for (int k = 0; k < static_cast<int>(std::size(rows)); ++k) {
    const Row &r = rows[k];
    // Fatal to the test, because the checks below would otherwise compare a row with another
    // option's record.
    ASSERT_EQ(r.index, k);
    const Option &o = optlist[k];
    EXPECT_EQ(o.value, &v[k]) << k;
    EXPECT_EQ(o.name, r.name) << k;
    EXPECT_EQ(o.longname, r.longname) << k;
    EXPECT_EQ(o.descript, r.descript) << k;
    EXPECT_EQ(o.mode, r.mode) << k;
  }
}

// The per-type families fix the type; spot-check a suffix of every kind, including the aliases.
TEST_F(OptCore, PerTypeFamilies) {
  // One row of raw bytes per option, large enough for a character buffer. As 160 is a multiple of
  // 8, each row starts on an 8-byte boundary and can also stand for a double or a pointer.
  alignas(8) unsigned char v[12][160] = {};
  EXPECT_EQ(optrega_DOUBLE(v[0], 'a', "al", "d"), 0);
  optreg_UNSINT(v[1], 'b', "d");
  optregcb_VSTRING(v[2], 'c', "d");
  optregc_NEGBOOL(v[3], 'e');
  optregsb_CSTRING(v[4], "cs", "d");
  optregs_INTLEVEL(v[5], "lv");
  optrega_UNDELIM(v[6], 'u', "ul", "d");
  optregs_UNDELIMV(v[7], "uv");
  optregsb_UNDELIMC(v[8], "uc", "d");
  optregc_NUL(v[9], 'z');
  optrega_ULONG(v[10], 'q', nullptr, nullptr);
  // The record holds the resolved type, not the suffix: UNSINT becomes OPT_UINT and VSTRING
  // becomes OPT_STRING. The three UNDELIM forms become string or character buffer options in
  // positional mode, even when they were given a letter or a long name.
  const struct {
    OptType type;
    unsigned mode;
  } want[] = {
      {OPT_DOUBLE, OPT_DELIMITED},  {OPT_UINT, OPT_DELIMITED},    {OPT_STRING, OPT_DELIMITED},
      {OPT_NEGBOOL, OPT_DELIMITED}, {OPT_CSTRING, OPT_DELIMITED}, {OPT_INTLEVEL, OPT_DELIMITED},
      {OPT_STRING, OPT_POSITIONAL}, {OPT_STRING, OPT_POSITIONAL}, {OPT_CSTRING, OPT_POSITIONAL},
      {OPT_NUL, OPT_DELIMITED},     {OPT_ULONG, OPT_DELIMITED}};
  ASSERT_EQ(opt_nreg(), static_cast<int>(std::size(want)));
  for (int k = 0; k < opt_nreg(); ++k) {
    EXPECT_EQ(optlist[k].type, want[k].type) << k;
    EXPECT_EQ(optlist[k].mode, want[k].mode) << k;
  }
  // A family that takes no description but has a long name uses that name as the description; one
  // with just a letter leaves the description unset.
  EXPECT_EQ(optlist[5].descript, "lv");
  EXPECT_FALSE(optlist[3].descript);
}

TEST_F(OptCore, DuplicatesWarnOnceAndLowerIndexWins) {
  int a = 0, b = 0, c = 0;
  optrega(&a, OPT_INT, 'x', "same", nullptr);
  // The second call clashes by letter and by long name, the third by letter alone, hence three
  // warnings. The third gives one line although two earlier options already use 'x'.
  const std::string err = stderr_of([&] {
    optrega(&b, OPT_INT, 'x', "same", nullptr);
    optrega(&c, OPT_INT, 'x', nullptr, nullptr);
  });
  EXPECT_EQ(err,
            "OPT Warning: optrega: Duplicate option name 'x'\n"
            "OPT Warning: optrega: Duplicate option longname \"same\"\n"
            "OPT Warning: optrega: Duplicate option name 'x'\n");
  // A duplicate is still registered after its warning; looking up the letter simply finds the
  // lowest index first.
  EXPECT_EQ(opt_nreg(), 3);
  EXPECT_EQ(opt_char_number('x'), 0);
  EXPECT_EQ(opt_char_number('y'), -1);
  // 0 stands for "no short name" and is never a match.
  EXPECT_EQ(opt_char_number(0), -1);
  // Empty long names are never duplicates.
  EXPECT_EQ(stderr_of([&] {
              optrega(&a, OPT_INT, 0, "", nullptr);
              optrega(&b, OPT_INT, 0, "", nullptr);
            }),
            "");
}

TEST_F(OptCore, OptexecRegistersAHookWithoutVariable) {
  // An option made by optexec has a long name and a hook but no variable, so its type is OPT_NUL
  // and its value pointer is null.
  const int i = optexec("run", counting_hook, "runs it");
  const Option &o = optlist[i];
  EXPECT_EQ(o.value, nullptr);
  EXPECT_EQ(o.type, OPT_NUL);
  EXPECT_EQ(o.name, 0);
  EXPECT_EQ(o.longname, "run");
  EXPECT_EQ(o.hook, counting_hook);
  EXPECT_EQ(o.mode, unsigned{OPT_DELIMITED});
}

TEST_F(OptCore, PerOptionSettings) {
  int a = 0, b = 0, stranger = 0;
  optrega(&a, OPT_INT, 'a', "aa", "first");
  optrega(&b, OPT_INT, 'b', nullptr, nullptr);
  // The plain setters find the record by the address of the registered variable; the _n forms take
  // the index that registration returned.
  optdescript(&a, "changed");
  optlongname(&a, "renamed");
  opthelp(&a, "long help");
  opthook(&a, counting_hook);
  optchar(&a, 'z');
  optdescript_n(1, "second");
  optlongname_n(1, "bb");
  opthelp_n(1, "help b");
  opthook_n(1, counting_hook);
  optchar_n(1, 'y');
  EXPECT_EQ(optlist[0].descript, "changed");
  EXPECT_EQ(optlist[0].longname, "renamed");
  EXPECT_EQ(optlist[0].help, "long help");
  EXPECT_EQ(optlist[0].hook, counting_hook);
  EXPECT_EQ(optlist[0].name, 'z');
  EXPECT_EQ(optlist[1].descript, "second");
  EXPECT_EQ(optlist[1].longname, "bb");
  EXPECT_EQ(optlist[1].help, "help b");
  EXPECT_EQ(optlist[1].name, 'y');

  // Unknown variables and indexes outside the registry are ignored.
  optdescript(&stranger, "x");
  // With two options the valid indexes are 0 and 1, so -1 and 2 lie just outside on either side.
  optmode_n(-1, OPT_FLEXIBLE);
  optmode_n(2, OPT_FLEXIBLE);
  opthelp_n(99, "x");
  EXPECT_EQ(optinvoked(&stranger), 0);
  EXPECT_EQ(optinvoked_n(-1), 0);
  EXPECT_EQ(optinvoked_n(2), 0);

  optmode(&a, OPT_FLEXIBLE);
  EXPECT_EQ(optlist[0].mode, unsigned{OPT_FLEXIBLE});
  // The warning does not reject the mode: 5 is stored all the same, as the next check shows.
  EXPECT_EQ(stderr_of([] { optmode_n(1, 5); }),
            "OPT Warning: optmode() was passed an invalid mode\n");
  EXPECT_EQ(optlist[1].mode, 5u);
}

TEST_F(OptCore, FindByVariableUsesTheArrayBase) {
  int n = 0;
  int *arr = nullptr;
  int other = 0;
  optrega(&other, OPT_INT, 'o', nullptr, nullptr);
  const int i = optrega_array(&n, &arr, OPT_INT, 'a', nullptr, nullptr);
  // The option is known to the program by the address of its base pointer, &arr. The record's
  // value field points to text the library keeps for the array, so looking that address up finds
  // nothing.
  optdescript(&arr, "found by base");
  EXPECT_EQ(optlist[i].descript, "found by base");
  EXPECT_EQ(opt_find_var(&arr), i);
  EXPECT_EQ(opt_find_var(optlist[i].value), -1);
}

// ---- Arrays. ----

TEST_F(OptCore, ArrayRendering) {
  int *ints = static_cast<int *>(malloc(3 * sizeof(int)));
  ints[0] = 1;
  ints[1] = 2;
  ints[2] = 3;
  // The function takes the address of the base pointer and returns text that the caller must free.
  char *text = optarray_getstrval(3, &ints, OPT_INT, ',');
  EXPECT_STREQ(text, "1,2,3");
  free(text);
  // A count of zero or less gives null, not an empty text.
  EXPECT_EQ(optarray_getstrval(0, &ints, OPT_INT, ','), nullptr);
  EXPECT_EQ(optarray_getstrval(-1, &ints, OPT_INT, ','), nullptr);

  const char *strs[] = {"a", "b"};
  const char **sp = strs;
  text = optarray_getstrval(2, &sp, OPT_STRING, ',');
  // String elements are put in double quotes, which number elements are not.
  EXPECT_STREQ(text, "\"a\",\"b\"");
  free(text);

  // Two-byte elements show that the renderer steps by the size of the given type: steps of an int
  // would skip the 7.
  short shorts[] = {-1, 7};
  short *shp = shorts;
  text = optarray_getstrval(2, &shp, OPT_SHORT, ' ');
  EXPECT_STREQ(text, "-1 7");
  free(text);

  double ds[] = {0.5, 2};
  double *dp = ds;
  text = optarray_getstrval(2, &dp, OPT_DOUBLE, ';');
  EXPECT_STREQ(text, "0.5;2");
  free(text);
  free(ints);
}

TEST_F(OptCore, ArrayRegistrationAndDelimiters) {
  // The count and block are filled before registration, because the record's text is rendered from
  // them at that moment.
  int n = 3;
  int *ints = static_cast<int *>(malloc(3 * sizeof(int)));
  ints[0] = 1;
  ints[1] = 2;
  ints[2] = 3;
  int m = 0;
  double *ds = nullptr;
  const int i = optrega_array(&n, &ints, OPT_INT, 'i', "ints", "numbers");
  const int j = optregs_array(&m, &ds, OPT_DOUBLE, "ds");
  // Taken after both registrations, because a growing optlist may move its records and leave an
  // earlier reference dangling.
  const Option &o = optlist[i];
  // An array option is scanned as a string; the element type, count, base and delimiter sit in the
  // record's array part.
  EXPECT_EQ(o.type, OPT_STRING);
  ASSERT_TRUE(o.array);
  EXPECT_EQ(o.array->base, &ints);
  EXPECT_EQ(o.array->count, &n);
  EXPECT_EQ(o.array->delim, ',');
  EXPECT_EQ(o.array->type, OPT_INT);
  EXPECT_STREQ(*static_cast<char **>(o.value), "1,2,3");
  // An array with no elements has a null text, in line with what optarray_getstrval returns for a
  // count of 0.
  EXPECT_EQ(*static_cast<char **>(optlist[j].value), nullptr);
  EXPECT_EQ(optlist[j].descript, "ds");

  // Changing the delimiter renders the stored text again from the current elements, so "1,2,3"
  // turns into "1;2;3". The other array and the default are not touched.
  optarraydelim(&ints, ';');
  EXPECT_EQ(optlist[i].array->delim, ';');
  EXPECT_STREQ(*static_cast<char **>(optlist[i].value), "1;2;3");
  EXPECT_EQ(optlist[j].array->delim, ',');
  EXPECT_EQ(opt_array_delim, ',');

  // Without a variable: the default for later arrays and every registered array.
  optarraydelim(nullptr, ':');
  EXPECT_EQ(opt_array_delim, ':');
  EXPECT_STREQ(*static_cast<char **>(optlist[i].value), "1:2:3");
  EXPECT_EQ(optlist[j].array->delim, ':');
  optarraydelim_n(j, '/');
  EXPECT_EQ(optlist[j].array->delim, '/');
  optarraydelim_n(99, '/');  // ignored
  // The default is still ':' because optarraydelim_n changed nothing but array j, so the new array
  // starts with ':' and not '/'.
  const int k = optregc_array(&m, &ds, OPT_FLOAT, 'f');
  EXPECT_EQ(optlist[k].array->delim, ':');
  free(ints);
}

TEST_F(OptCore, ArrayFamilyModes) {
  int n = 0;
  int *p = nullptr;
  // The fixed indexes below hold only if the registry starts empty.
  EXPECT_EQ(optlist.size(), 0u);
  optreg_array(&n, &p, OPT_INT, 'a', "d");
  optregcb_array(&n, &p, OPT_INT, 'b', "d");
  optregsb_array(&n, &p, OPT_INT, "cl", "d");
  optregf_array(&n, &p, OPT_INT, 'e', "el", "d");
  optregp_array(&n, &p, OPT_INT, "fl", "d");
  EXPECT_FALSE(optlist[0].longname);
  EXPECT_EQ(optlist[2].name, 0);
  EXPECT_EQ(optlist[3].mode, unsigned{OPT_FLEXIBLE});
  EXPECT_EQ(optlist[4].mode, unsigned{OPT_POSITIONAL});
  EXPECT_EQ(optlist[4].name, 0);
}

TEST_F(OptCore, UnsupportedArrayElementTypesWarn) {
  int n = 0;
  // With a count of 0 there are no elements to read, so one untyped null pointer can serve for all
  // the element types.
  void *p = nullptr;
  const struct {
    OptType type;
    const char *warning;
  } rows[] = {
      {OPT_CHAR, "OPT Warning: Undefined behavior for <CHAR ARRAY> array\n"},
      {OPT_BOOL, "OPT Warning: Undefined behavior for <BOOL ARRAY> array\n"},
      {OPT_INTLEVEL, "OPT Warning: Undefined behavior for <INTLEVEL ARRAY> array\n"},
      {OPT_CSTRING, "OPT Warning: Undefined behavior for <STRING ARRAY> array\n"},
      {OPT_UNDELIM, "OPT Warning: Undefined behavior for <UNDELIM ARRAY> array\n"},
      {OPT_UNDELIMC, "OPT Warning: Undefined behavior for <UNDELIMC ARRAY> array\n"},
      {OPT_NUL, "OPT Warning: Undefined behavior for <NUL ARRAY> array\n"},
      {OPT_STRING, ""},
      {OPT_USHORT, ""},
  };
  // The warning does not stop the registration: each type, supported or not, ends up in a record
  // with its array part filled in.
  for (const auto &r : rows) {
    int i = -1;
    EXPECT_EQ(stderr_of([&] { i = optrega_array(&n, &p, r.type, 0, nullptr, nullptr); }),
              r.warning);
    ASSERT_TRUE(optlist[i].array);
    EXPECT_EQ(optlist[i].array->type, r.type);
  }
}

TEST_F(OptCore, ElementSizes) {
  EXPECT_EQ(optsizeof(OPT_SHORT), 2);
  EXPECT_EQ(optsizeof(OPT_USHORT), 2);
  EXPECT_EQ(optsizeof(OPT_CHAR), 1);
  EXPECT_EQ(optsizeof(OPT_UCHAR), 1);
  EXPECT_EQ(optsizeof(OPT_DOUBLE), 8);
  EXPECT_EQ(optsizeof(OPT_STRING), static_cast<int>(sizeof(char *)));
  // OPT_LONG and OPT_ULONG count as four bytes, so their variables must be of a four-byte type
  // even where a C long has eight. Types that arrays do not support report 4 as well.
  for (OptType t : {OPT_NUL, OPT_INT, OPT_LONG, OPT_UINT, OPT_ULONG, OPT_FLOAT, OPT_TOGGLE,
                    OPT_BOOL, OPT_NEGTOGGLE, OPT_NEGBOOL, OPT_INTLEVEL, OPT_CSTRING})
    EXPECT_EQ(optsizeof(t), 4) << t;
}

// ---- Library settings. ----

TEST_F(OptCore, TextSettingsAreCopies) {
  char title[] = "Title";
  optTitle(title);
  strcpy(title, "Other");
  EXPECT_EQ(opt_titlestring, "Title");
  optUsage("[files]");
  optEnvVarName("PROG_OPTS");
  optDefaultString("-a");
  optDefaultFile("prog.opt");
  optVersion("1.2");
  EXPECT_EQ(opt_usagestring, "[files]");
  EXPECT_EQ(opt_envstring, "PROG_OPTS");
  EXPECT_EQ(opt_defstring, "-a");
  EXPECT_EQ(opt_defaultfile, "prog.opt");
  EXPECT_EQ(opt_pkg_version, "1.2");
  // Neither an empty nor a null version replaces the one already set.
  optVersion("");
  optVersion(nullptr);
  EXPECT_EQ(opt_pkg_version, "1.2");
  opt_freestrings();
  EXPECT_FALSE(opt_titlestring || opt_usagestring || opt_envstring || opt_defstring ||
               opt_defaultfile || opt_pkg_version || opt_filename);
}

TEST_F(OptCore, TitleFallsBackToProgramName) {
  // Must be a writable array, since optProgName cuts the ending inside the caller's text; a string
  // literal would not do.
  char path[] = "dir/sub/prog.exe";
  optProgName(path);
  EXPECT_EQ(opt_program_name, "prog");
  EXPECT_STREQ(path, "dir/sub/prog");  // the ending is cut in place, then the name copied
  EXPECT_STREQ(optgetTitle(), "prog");
  // An empty title counts as no title, so the program name is used again.
  optTitle("");
  EXPECT_STREQ(optgetTitle(), "prog");
  optTitle("Nice title");
  EXPECT_STREQ(optgetTitle(), "Nice title");
}

TEST_F(OptCore, ProgNameIsCopied) {
  char *path = strdup("bin/tool");
  optProgName(path);
  // The caller may change and release its text; the library keeps its own copy.
  memset(path, 'x', strlen(path));
  free(path);
  EXPECT_EQ(opt_program_name, "tool");
  EXPECT_STREQ(optgetTitle(), "tool");
  // Null clears the name.
  optProgName(nullptr);
  EXPECT_FALSE(opt_program_name);
}

TEST_F(OptCore, FunctionSetters) {
  // Lambdas without captures convert to plain function pointers. The unary plus in the checks
  // below forces that conversion, so that the pointers can be compared.
  auto run = []() { return 7; };
  auto main_fn = [](int argc, char **) { return argc; };
  optRun(run);
  optMain(main_fn);
  optQuit(run);
  optAdditionalUsage(run);
  optDisableMenu();
  optExitNumber(3);
  EXPECT_EQ(opt_run_fcn, +run);
  EXPECT_EQ(opt_quit_fcn, +run);
  EXPECT_EQ(opt_additional_usage_fcn, +run);
  EXPECT_EQ(opt_main_fcn, +main_fn);
  EXPECT_EQ(opt_menu_enabled, 0);
  EXPECT_EQ(opt_exit_number, 3);
  EXPECT_EQ(optBeginRun(run), 7);
  // The null vector does no harm, as main_fn reads nothing but the count.
  EXPECT_EQ(optBeginMain(main_fn, 4, nullptr), 4);
  EXPECT_STREQ(MENUPROMPT, "-> ");
  EXPECT_STREQ(OPT_LIBRARY_VERSION, "3.19");
}

// A path and the program name that short_progname has to find in it.
struct ProgCase {
  const char *path;
  const char *name;
};

class ShortProgname : public ::testing::TestWithParam<ProgCase> {};

TEST_P(ShortProgname, NameWithinPath) {
  // A private copy, because the function may cut the ending in the text it is given, and it needs
  // a writable buffer for that.
  std::string path = GetParam().path;
  char *name = short_progname(path.data());
  EXPECT_STREQ(name, GetParam().name);
  // The result points into the same buffer. The upper bound is inclusive: for "dir/" the name is
  // empty and the pointer sits on the terminator.
  EXPECT_GE(name, path.data());
  EXPECT_LE(name, path.data() + path.size());
}

// The name starts after the last '/', '\\' or ':'. The ending is cut when it is all lower or all
// upper case, so "x/Tool.Exe" keeps its ending, and a name that is nothing but ".exe" stays whole.
INSTANTIATE_TEST_SUITE_P(
    Paths, ShortProgname,
    ::testing::Values(ProgCase{"/usr/bin/tool.exe", "tool"}, ProgCase{"C:\\dir\\TOOL.EXE", "TOOL"},
                      ProgCase{".exe", ".exe"}, ProgCase{"a.exe", "a"}, ProgCase{"dir/", ""},
                      ProgCase{"prog", "prog"}, ProgCase{"x/Tool.Exe", "Tool.Exe"},
                      ProgCase{"c:prog", "prog"}, ProgCase{"a/b\\c:d.EXE", "d"}, ProgCase{"", ""}));

TEST_F(OptCore, FreeReleasesEverythingAndMayRepeat) {
  int n = 2;
  int *ints = static_cast<int *>(malloc(2 * sizeof(int)));
  ints[0] = 4;
  ints[1] = 5;
  int v = 0;
  optrega_array(&n, &ints, OPT_INT, 'i', "ints", "d");
  optrega(&v, OPT_INT, 'v', "v", "d");
  opthelp(&v, "help");
  optTitle("t");
  optVersion("1.0");
  char path[] = "bin/prog";
  optProgName(path);
  optExitNumber(4);
  optDisableMenu();
  optarraydelim(nullptr, ';');
  // Without captures, so it converts to the function pointer that optQuit stores and that the
  // check below compares.
  auto quit = []() { return 0; };
  optQuit(quit);
  opt_free();
  EXPECT_EQ(opt_nreg(), 0);
  // A capacity of 0 means the storage was given back, not just that the records were cleared.
  EXPECT_EQ(optlist.capacity(), 0u);
  EXPECT_FALSE(opt_titlestring || opt_pkg_version);
  // What is not an owned text survives.
  EXPECT_EQ(opt_program_name, "prog");
  EXPECT_EQ(opt_exit_number, 4);
  EXPECT_EQ(opt_menu_enabled, 0);
  EXPECT_EQ(opt_array_delim, ';');
  EXPECT_EQ(opt_quit_fcn, +quit);
  // A second call on an empty registry must change nothing.
  opt_free();
  EXPECT_EQ(opt_nreg(), 0);
  // The program's variables are untouched; registering starts again at index 0.
  EXPECT_EQ(ints[1], 5);
  EXPECT_EQ(optrega(&v, OPT_INT, 'v', nullptr, nullptr), 0);
  free(ints);
}

TEST(Diagnostics, WarningAndMessageForms) {
  // A null text is treated as an empty one, so the prefix and the line end still appear.
  EXPECT_EQ(stderr_of([] { opt_warning(nullptr); }), "OPT Warning: \n");
  EXPECT_EQ(stderr_of([] { opt_warning("careful"); }), "OPT Warning: careful\n");
  ::testing::internal::CaptureStdout();
  // Messages go to stdout without prefix or line end, and null prints nothing.
  opt_message("as is");
  opt_message(nullptr);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "as is");
}

TEST(Diagnostics, FatalExitsWithTheExitNumber) {
  // EXPECT_EXIT runs its statement in a child process, so the 3 set in the second case does not
  // reach this one. The first case relies on the exit number being 0 in the parent.
  EXPECT_EXIT(opt_fatal("x"), ::testing::ExitedWithCode(0), "^OPT Fatal error: x$");
  EXPECT_EXIT(
      {
        optExitNumber(3);
        opt_fatal("x");
      },
      ::testing::ExitedWithCode(3), "^OPT Fatal error: x$");
}

}  // namespace
