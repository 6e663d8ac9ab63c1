// The argument grammar, option actions and hooks, and the sources that opt and getopts read.
#include <cstdlib>
#include <cstring>

#include "support.h"

namespace {

// The options of the grammar table: a BOOL, n INT, v INTLEVEL, t TOGGLE and the long option
// nsearch INT, plus a long-only string outfile.
struct Grammar : OptCore {
  // The initial values are chosen so that an untouched option stands out: parsing sets the flag a
  // to 0 or 1, so a 5 that is still there shows it was never applied.
  int a = 5, n = -1, v = 4, t = 0, nsearch = -1;
  char *outfile = nullptr;
  void SetUp() override {
    // The base fixture goes first, so that the options below are registered into a fresh library
    // and not wiped afterwards.
    OptCore::SetUp();
    optrega(&a, OPT_BOOL, 'a', nullptr, "a flag");
    optrega(&n, OPT_INT, 'n', nullptr, "a number");
    optrega(&v, OPT_INTLEVEL, 'v', nullptr, "a level");
    optrega(&t, OPT_TOGGLE, 't', nullptr, "a toggle");
    optrega(&nsearch, OPT_INT, 0, "nsearch", "budget");
    optrega(&outfile, OPT_STRING, 0, "outfile", "output");
  }
  void TearDown() override {
    // The library allocates the text when --outfile is read, but it belongs to the program. It is
    // still null when the option was not given, which free accepts.
    free(outfile);
    OptCore::TearDown();
  }
  // Runs opt over "prog" and the words; returns the words handed back after the program name.
  std::vector<std::string> run(std::vector<std::string> words, std::string *err = nullptr) {
    // opt takes the first word as the program name and does not scan it for options, so the test
    // words need one in front.
    words.insert(words.begin(), "prog");
    Argv args(words);
    opt_program_name.reset();  // taken from the words of the previous run
    int argc = args.argc();
    char **argv = args.argv();
    // opt changes argc and argv through the pointers. From here on they describe the words handed
    // back, while args still owns the original vector.
    const std::string e = stderr_of([&] { opt(&argc, &argv); });
    if (err) *err = e;
    std::vector<std::string> back = words_of(argc, argv);
    EXPECT_EQ(argv[argc], nullptr);  // consumed or not, the vector ends with an absent entry
    EXPECT_EQ(back.at(0), "prog");
    back.erase(back.begin());
    // With nothing but the program name there is nothing to hand back, and opt leaves the caller's
    // pointer as it was.
    if (words.size() == 1) {
      EXPECT_EQ(argv, args.argv());
    }
    return back;
  }
};

// The words after the program name, the values the variables should have after the scan, and the
// words that should come back.
struct GrammarCase {
  std::vector<std::string> words;
  int a, n, v, t, nsearch;
  std::vector<std::string> back;
};

class GrammarTable : public Grammar, public ::testing::WithParamInterface<GrammarCase> {};

TEST_P(GrammarTable, Row) {
  const GrammarCase &c = GetParam();
  std::string err;
  // The scan has to run before the variables are compared. For "-an5" it sets a to 1, moves on in
  // the same word to n and gives it the rest, 5. For "-vv" the level climbs twice, from 4 to 6.
  // "-n" with no word after it reads an empty text as 0, and without a warning.
  EXPECT_EQ(run(c.words, &err), c.back);
  EXPECT_EQ(err, "");
  EXPECT_EQ(a, c.a);
  EXPECT_EQ(n, c.n);
  EXPECT_EQ(v, c.v);
  EXPECT_EQ(t, c.t);
  EXPECT_EQ(nsearch, c.nsearch);
}

using W = std::vector<std::string>;
// Initial values: a 5, n -1, v 4, t 0, nsearch -1.
INSTANTIATE_TEST_SUITE_P(
    Forms, GrammarTable,
    ::testing::Values(
        GrammarCase{W{}, 5, -1, 4, 0, -1, W{}},          // nothing
        GrammarCase{W{"-at"}, 1, -1, 4, 1, -1, W{}},     // short group
        GrammarCase{W{"-n5"}, 5, 5, 4, 0, -1, W{}},      // attached value
        GrammarCase{W{"-n", "5"}, 5, 5, 4, 0, -1, W{}},  // value in next word
        GrammarCase{W{"-an5"}, 1, 5, 4, 0, -1, W{}},     // group + value
        GrammarCase{W{"-a+"}, 1, -1, 4, 0, -1, W{}},     // explicit states
        GrammarCase{W{"-a1"}, 1, -1, 4, 0, -1, W{}}, GrammarCase{W{"-a-"}, 0, -1, 4, 0, -1, W{}},
        GrammarCase{W{"-a0"}, 0, -1, 4, 0, -1, W{}},
        GrammarCase{W{"-vv"}, 5, -1, 6, 0, -1, W{}},  // levels
        GrammarCase{W{"-v3"}, 5, -1, 3, 0, -1, W{}}, GrammarCase{W{"-v-"}, 5, -1, 0, 0, -1, W{}},
        GrammarCase{W{"-v+"}, 5, -1, 5, 0, -1, W{}},
        GrammarCase{W{"--nsearch=5000"}, 5, -1, 4, 0, 5000, W{}},  // long forms
        GrammarCase{W{"--nsearch", "5000"}, 5, -1, 4, 0, 5000, W{}},
        GrammarCase{W{"--nsearch=", "5000"}, 5, -1, 4, 0, 5000, W{}},
        GrammarCase{W{"--"}, 5, -1, 4, 0, -1, W{}},  // end of options
        GrammarCase{W{"-a", "--", "-t", "x"}, 1, -1, 4, 0, -1, W{"-t", "x"}},
        GrammarCase{W{"-"}, 5, -1, 4, 0, -1, W{"-"}},                            // lone dash
        GrammarCase{W{"data.txt", "-a"}, 5, -1, 4, 0, -1, W{"data.txt", "-a"}},  // bare word
        GrammarCase{W{";", "-a"}, 5, -1, 4, 0, -1, W{}},                         // comment
        GrammarCase{W{"-t", ";comment", "-n5"}, 5, -1, 4, 1, -1, W{}},
        // more edge cases
        GrammarCase{W{"-tt"}, 5, -1, 4, 0, -1, W{}}, GrammarCase{W{"-n"}, 5, 0, 4, 0, -1, W{}},
        GrammarCase{W{"--nsearch"}, 5, -1, 4, 0, 0, W{}},
        GrammarCase{W{"-n-5", "--nsearch", "-5"}, 5, -5, 4, 0, -5, W{}},
        GrammarCase{W{"--nsearch=-5"}, 5, -1, 4, 0, -5, W{}},
        GrammarCase{W{"+5"}, 5, -1, 4, 0, -1, W{"+5"}},
        GrammarCase{W{"7", "-a"}, 5, -1, 4, 0, -1, W{"7", "-a"}},
        GrammarCase{W{"a;b"}, 5, -1, 4, 0, -1, W{"a;b"}},
        GrammarCase{W{"", " ", "-a"}, 1, -1, 4, 0, -1, W{}},
        GrammarCase{W{"\t-a"}, 1, -1, 4, 0, -1, W{}},  // a tab is skipped like a space
        // bytes of 128 or more and control characters start bare words
        GrammarCase{W{"\xe9t", "-a"}, 5, -1, 4, 0, -1, W{"\xe9t", "-a"}},
        GrammarCase{W{"\x01", "-a"}, 5, -1, 4, 0, -1, W{"\x01", "-a"}}));

TEST_F(Grammar, UnknownNamesWarn) {
  std::string err;
  // An unknown letter is reported and skipped, and the scan goes on in the same word, so the a
  // behind it is still applied.
  EXPECT_EQ(run({"-xa"}, &err), W{});
  EXPECT_EQ(err, "OPT Warning: x not a registered option name\n\n");
  EXPECT_EQ(a, 1);

  // An unknown long name, by contrast, stops the scan: the word is handed back with those after
  // it, and -t is never applied.
  EXPECT_EQ(run({"--foo=bar", "-t"}, &err), (W{"--foo=bar", "-t"}));
  EXPECT_EQ(err, "OPT Warning: foo not a registered option name\n\n");
  EXPECT_EQ(t, 0);

  EXPECT_EQ(run({"--=x"}, &err), W{"--=x"});
  EXPECT_EQ(err, "OPT Warning:  not a registered option name\n\n");

  // A semicolon starts a comment at the beginning of a word; inside a group of letters it is
  // looked up like any other letter.
  EXPECT_EQ(run({"-a;"}, &err), W{});
  EXPECT_EQ(err, "OPT Warning: ; not a registered option name\n\n");

  // A level takes a single digit. The 1 is used as the level, and the 2 is then read as the next
  // option letter.
  run({"-v12"}, &err);
  EXPECT_EQ(err, "OPT Warning: 2 not a registered option name\n\n");

  // Long names are case-sensitive; "--help=x" is an ordinary long name.
  run({"--NSEARCH"}, &err);
  EXPECT_EQ(err, "OPT Warning: NSEARCH not a registered option name\n\n");
  run({"--help=x"}, &err);
  EXPECT_EQ(err, "OPT Warning: help not a registered option name\n\n");
}

TEST_F(Grammar, VersionIsSpecialOnlyWithAPackageVersion) {
  // While no package version is set, "version" is an ordinary long name that a program can
  // register for itself.
  int version = 0;
  optrega(&version, OPT_INT, 0, "version", nullptr);
  std::string err;
  run({"--version=3"}, &err);
  EXPECT_EQ(err, "");
  EXPECT_EQ(version, 3);
  // With a package version the special name comes first and ends the program.
  EXPECT_EXIT(
      {
        opt_program_name.reset();  // taken from the words of the run above
        optVersion("1.0");
        opt_lineprocess("--version -a");
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(Grammar, LongNameTakesTheNextWordWhatever) {
  // A long name that needs a value and has no '=' takes the next word without looking at it, so
  // --nsearch=5 becomes the text of outfile and nsearch stays at -1.
  EXPECT_EQ(run({"--outfile", "--nsearch=5"}), W{});
  EXPECT_STREQ(outfile, "--nsearch=5");
  EXPECT_EQ(nsearch, -1);
  std::string err;
  // The same holds for short names. The "--" is used up as the value of n, so it does not end the
  // options and -a is still read.
  EXPECT_EQ(run({"-n", "--", "-a"}, &err), W{});
  EXPECT_EQ(err, "OPT Warning: String [--] is not a valid integer, will use [0]\n");
  EXPECT_EQ(n, 0);
  EXPECT_EQ(a, 1);
}

TEST_F(Grammar, HandsBackUnconsumedWords) {
  // The first bare word ends the scan, so --outfile=x behind it comes back unread although it is a
  // registered option.
  EXPECT_EQ(run({"--nsearch=10", "data.txt", "--outfile=x"}), (W{"data.txt", "--outfile=x"}));
  EXPECT_EQ(nsearch, 10);
  EXPECT_EQ(outfile, nullptr);
  // The stored options-file name is gone after opt.
  EXPECT_FALSE(opt_filename);
}

TEST_F(Grammar, FlagsAndLevelsByLongName) {
  int on = 0, flip = 1;
  optrega(&on, OPT_BOOL, 0, "flag", nullptr);
  optrega(&flip, OPT_TOGGLE, 0, "tog", nullptr);
  // A flag named without '=' does not take the next word, so --tog is read as an option of its
  // own.
  run({"--flag", "--tog"});
  EXPECT_EQ(on, 1);
  EXPECT_EQ(flip, 0);
  run({"--flag=0", "--tog=+"});
  EXPECT_EQ(on, 0);
  EXPECT_EQ(flip, 1);
  // 'y' is not consumed: the rest is a bare word, and no positional option takes it.
  EXPECT_EQ(run({"--flag=yes"}), W{"--flag=yes"});
  // The flag was switched on before the rest of the word stopped the scan; being handed back does
  // not mean the word had no effect.
  EXPECT_EQ(on, 1);
}

TEST_F(OptCore, PositionalAndFlexible) {
  char *first = nullptr, *second = nullptr;
  int flex = 0;
  optrega(&first, OPT_STRING, 0, nullptr, "first");
  optregf(&flex, OPT_INT, 'f', "flex", "flexible");
  // OPT_UNDELIM makes the option positional although it has a letter and a long name.
  optrega(&second, OPT_UNDELIM, 's', "second", "second");
  Argv args{"prog", "a", "7", "b", "c"};
  int argc = args.argc();
  char **argv = args.argv();
  // Bare words go to the options that accept them in the order of registration: "a" to first, "7"
  // to flex, "b" to second. No option is left for "c", so the scan stops there.
  opt(&argc, &argv);
  EXPECT_STREQ(first, "a");
  EXPECT_EQ(flex, 7);
  EXPECT_STREQ(second, "b");
  EXPECT_EQ(words_of(argc, argv), (W{"prog", "c"}));
  free(first);
  free(second);

  // A flexible option set by name is skipped by position.
  reset_library();
  // The old text was freed above, and the library may release what the variable points to when it
  // sets the option, so it must not start out with the stale address.
  first = nullptr;
  optregf(&flex, OPT_INT, 'f', "flex", "flexible");
  optrega(&first, OPT_STRING, 0, nullptr, "first");
  Argv more{"prog", "-f3", "word"};
  argc = more.argc();
  argv = more.argv();
  opt(&argc, &argv);
  // Setting flex by name counted as an invocation, so "word" passes it by and goes to the next
  // option. Otherwise flex would have been offered the word first.
  EXPECT_EQ(flex, 3);
  EXPECT_STREQ(first, "word");
  EXPECT_EQ(argc, 1);
  EXPECT_EQ(optinvoked(&flex), 1);
  EXPECT_EQ(optinvoked(&first), 1);
  free(first);
}

TEST_F(OptCore, OddModesArePositional) {
  int x = 0;
  optrega(&x, OPT_INT, 'x', nullptr, nullptr);
  // Mode 7 draws a warning, which is swallowed here; the mode is stored anyway.
  stderr_of([&] { optmode(&x, 7); });
  EXPECT_EQ(opt_lineprocess("12"), 1);
  EXPECT_EQ(x, 12);
}

// ---- Actions. ----

class Action : public OptCore {
 protected:
  // Applies option i to the words and returns the cursor afterwards as {iw, ic}.
  std::pair<int, int> apply(int i, std::vector<std::string> words, int ic = 0) {
    // Must outlive the walker, which reads the words through this vector.
    Argv args(std::move(words));
    ArgWalker *ag = ag_new(args.argc(), args.argv());
    // Places the cursor inside the first word. For "-n12" an ic of 2 skips the dash and the
    // letter, so that the action starts at "12" as it would after the scanner has read the name.
    ag->ic = ic;
    EXPECT_EQ(opt_action(i, ag), 1);
    // The position is copied out before ag_free releases the walker.
    const std::pair<int, int> at{ag->iw, ag->ic};
    ag_free(ag);
    return at;
  }
};

TEST_F(Action, InvalidIndexWarns) {
  Argv args{"x"};
  ArgWalker *ag = ag_new(args.argc(), args.argv());
  // Nothing is registered, so even index 0 is out of range. The action reports it and returns 0
  // instead of touching a record.
  EXPECT_EQ(stderr_of([&] { EXPECT_EQ(opt_action(0, ag), 0); }),
            "OPT Warning: opt_action: invalid number 0\n\n");
  EXPECT_EQ(stderr_of([&] { EXPECT_EQ(opt_action(-2, ag), 0); }),
            "OPT Warning: opt_action: invalid number -2\n\n");
  ag_free(ag);
}

// Flags: the variable before, the character under the cursor, the variable after, and whether
// the character was consumed.
struct FlagActionCase {
  // An empty word stands for an option at the end of its word, with no state character behind it.
  OptType type;
  int before;
  const char *word;
  int after;
  int ic_after;
};

class FlagAction : public Action, public ::testing::WithParamInterface<FlagActionCase> {};

TEST_P(FlagAction, Sets) {
  const FlagActionCase &c = GetParam();
  int var = c.before;
  const int i = optrega(&var, c.type, 'f', nullptr, nullptr);
  // A character that names a state (+, 1, - or 0) is consumed; an "x" is left for the scanner.
  // Without one, a toggle turns 1 into 0, and both 0 and 7 into 1. The NEG types swap the meaning
  // of the state characters, so "+" gives 0, yet a plain OPT_NEGTOGGLE still just flips.
  EXPECT_EQ(apply(i, {c.word}), std::make_pair(0, c.ic_after));
  EXPECT_EQ(var, c.after);
  EXPECT_EQ(optinvoked_n(i), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Types, FlagAction,
    ::testing::Values(
        FlagActionCase{OPT_BOOL, 0, "", 1, 0}, FlagActionCase{OPT_BOOL, 0, "+", 1, 1},
        FlagActionCase{OPT_BOOL, 1, "-", 0, 1}, FlagActionCase{OPT_BOOL, 1, "0", 0, 1},
        FlagActionCase{OPT_BOOL, 0, "x", 1, 0}, FlagActionCase{OPT_TOGGLE, 0, "", 1, 0},
        FlagActionCase{OPT_TOGGLE, 1, "", 0, 0}, FlagActionCase{OPT_TOGGLE, 7, "", 1, 0},
        FlagActionCase{OPT_TOGGLE, 0, "1", 1, 1}, FlagActionCase{OPT_TOGGLE, 1, "-", 0, 1},
        FlagActionCase{OPT_NEGBOOL, 1, "", 0, 0}, FlagActionCase{OPT_NEGBOOL, 0, "-", 1, 1},
        FlagActionCase{OPT_NEGBOOL, 1, "+", 0, 1}, FlagActionCase{OPT_NEGTOGGLE, 0, "", 1, 0},
        FlagActionCase{OPT_NEGTOGGLE, 1, "", 0, 0}, FlagActionCase{OPT_NEGTOGGLE, 1, "0", 1, 1},
        FlagActionCase{OPT_NEGTOGGLE, 0, "1", 0, 1}));

TEST_F(Action, Levels) {
  // With no digit or sign the level goes up by one: 2 becomes 3, and the "x" is not consumed. Of
  // "12" only the 1 is used, so the cursor stops at 1.
  const struct {
    int before;
    const char *word;
    int after, ic;
  } rows[] = {{2, "", 3, 0},  {2, "7", 7, 1}, {2, "-", 0, 1},
              {2, "+", 3, 1}, {2, "x", 3, 0}, {0, "12", 1, 1}};
  for (const auto &r : rows) {
    // Drops the record that points to the previous row's v, which no longer exists, and frees the
    // letter for the next registration.
    reset_library();
    int v = r.before;
    const int i = optrega(&v, OPT_INTLEVEL, 'v', nullptr, nullptr);
    EXPECT_EQ(apply(i, {r.word}), std::make_pair(0, r.ic)) << r.word;
    EXPECT_EQ(v, r.after) << r.word;
  }
}

TEST_F(Action, CharactersTakeOneCharacterOfTheWord) {
  char c = 'q';
  unsigned char u = 0;
  const int i = optrega(&c, OPT_CHAR, 'c', nullptr, nullptr);
  const int j = optrega(&u, OPT_UCHAR, 'u', nullptr, nullptr);
  // One character is taken and the cursor stays on the "y", unlike with numbers and strings, which
  // use up the rest of the word.
  EXPECT_EQ(apply(i, {"xy"}), std::make_pair(0, 1));
  EXPECT_EQ(c, 'x');
  // At the end of its word: 0, and the next word stays for the scanner.
  EXPECT_EQ(apply(i, {"-c", "next"}, 2), std::make_pair(0, 2));
  EXPECT_EQ(c, '\0');
  EXPECT_EQ(apply(j, {"\xff"}), std::make_pair(0, 1));
  EXPECT_EQ(u, 0xff);
}

TEST_F(Action, NumbersTakeTheValueText) {
  int n = 0;
  double d = 0;
  unsigned short us = 0;
  const int i = optrega(&n, OPT_INT, 'n', nullptr, nullptr);
  const int j = optrega(&d, OPT_DOUBLE, 'd', nullptr, nullptr);
  const int k = optrega(&us, OPT_USHORT, 'u', nullptr, nullptr);
  // A number takes the rest of its word and leaves the cursor at the start of the next one.
  EXPECT_EQ(apply(i, {"-n12", "x"}, 2), std::make_pair(1, 0));
  EXPECT_EQ(n, 12);
  // The cursor is at the end of "-d", so the value comes from the next word and the walker ends up
  // two words further on.
  EXPECT_EQ(apply(j, {"-d", "2.5", "x"}, 2), std::make_pair(2, 0));
  EXPECT_EQ(d, 2.5);
  EXPECT_EQ(apply(k, {"7"}), std::make_pair(1, 0));
  EXPECT_EQ(us, 7);
  // No word left: the empty text.
  EXPECT_EQ(apply(i, {"-n"}, 2), std::make_pair(1, 0));
  EXPECT_EQ(n, 0);
}

TEST_F(Action, StringsAreCopiedAndReplaced) {
  // An array on the stack, so the library must not free it when the first value replaces it.
  char initial[] = "program's own";
  char *s = initial;
  const int i = optrega(&s, OPT_STRING, 's', nullptr, nullptr);
  apply(i, {"first"});
  EXPECT_STREQ(s, "first");
  EXPECT_STREQ(initial, "program's own");
  apply(i, {"second"});  // the first library copy is released (checked by the leak checker)
  EXPECT_STREQ(s, "second");
  // The count goes up each time the option is applied, not just the first time.
  EXPECT_EQ(optinvoked_n(i), 2);
  // The latest copy belongs to the program.
  free(s);

  char buf[160] = "old";
  const int j = optrega(buf, OPT_CSTRING, 'c', nullptr, nullptr);
  // The text is copied into the program's own buffer, blank included, so the variable's address
  // never changes and nothing has to be freed.
  apply(j, {"-cnew name"}, 2);
  EXPECT_STREQ(buf, "new name");
}

// The text given to the option and the integers it should split into.
struct ArrayCase {
  const char *text;
  std::vector<int> elements;
};

class ArrayAction : public Action, public ::testing::WithParamInterface<ArrayCase> {};

TEST_P(ArrayAction, Elements) {
  int count = 2;
  // Comes from malloc because setting the option replaces the block; the test frees only the one
  // that base points to at the end.
  int *base = static_cast<int *>(malloc(2 * sizeof(int)));
  base[0] = 8;
  base[1] = 9;
  const int i = optrega_array(&count, &base, OPT_INT, 'i', nullptr, nullptr);
  EXPECT_STREQ(*static_cast<char **>(optlist[i].value), "8,9");
  apply(i, {GetParam().text});
  // The stored text is the one given, not a new rendering of the elements: "1,2," keeps its last
  // comma although it yields two elements.
  EXPECT_STREQ(*static_cast<char **>(optlist[i].value), GetParam().text);
  // For the empty text base is null and count is 0, which makes an empty range and so an empty
  // vector.
  EXPECT_EQ(std::vector<int>(base, base + count), GetParam().elements);
  if (GetParam().elements.empty()) {
    EXPECT_EQ(base, nullptr);
  }
  free(base);
}

// A delimiter ends an element rather than separating two. "1,2," therefore has two elements, and
// "," has one, which is empty and reads as 0. An empty text has no elements at all.
INSTANTIATE_TEST_SUITE_P(Texts, ArrayAction,
                         ::testing::Values(ArrayCase{"1,2,3", {1, 2, 3}}, ArrayCase{"", {}},
                                           ArrayCase{"1,,2", {1, 0, 2}}, ArrayCase{"1,2,", {1, 2}},
                                           ArrayCase{",", {0}}, ArrayCase{"4,,5,", {4, 0, 5}},
                                           ArrayCase{"-7", {-7}}));

TEST_F(Action, ArraysOfOtherTypesAndDelimiters) {
  int n = 0;
  double *ds = nullptr;
  const int i = optrega_array(&n, &ds, OPT_DOUBLE, 'd', nullptr, nullptr);
  // Has to be set before the option is applied, because the text is split with the delimiter the
  // record holds at that time.
  optarraydelim_n(i, ';');
  apply(i, {"0.5;2;1e3"});
  ASSERT_EQ(n, 3);
  EXPECT_EQ(ds[0], 0.5);
  EXPECT_EQ(ds[2], 1000);
  apply(i, {"1.5"});  // a second setting replaces the block and the text
  ASSERT_EQ(n, 1);
  EXPECT_EQ(ds[0], 1.5);
  EXPECT_STREQ(*static_cast<char **>(optlist[i].value), "1.5");
  free(ds);

  int m = 0;
  short *sh = nullptr;
  const int j = optrega_array(&m, &sh, OPT_SHORT, 's', nullptr, nullptr);
  // Elements are converted one by one, so a bad one gets a warning and a substitute value while
  // its neighbours are kept.
  std::string err = stderr_of([&] { apply(j, {"1,x,40000"}); });
  ASSERT_EQ(m, 3);
  EXPECT_EQ(sh[0], 1);
  EXPECT_EQ(sh[1], 0);
  EXPECT_EQ(sh[2], 32767);  // the nearest end of the range
  EXPECT_EQ(err,
            "OPT Warning: String [x] is not a valid integer, will use [0]\n"
            "OPT Warning: String [40000] is not a valid integer, will use [32767]\n");
  free(sh);

  int k = 0;
  char **strs = nullptr;
  const int s = optrega_array(&k, &strs, OPT_STRING, 't', nullptr, nullptr);
  apply(s, {"ab,,c"});
  ASSERT_EQ(k, 3);
  EXPECT_STREQ(strs[0], "ab");
  // An empty element of a string array is an empty text, not a null pointer.
  EXPECT_STREQ(strs[1], "");
  EXPECT_STREQ(strs[2], "c");
  char *text = optarray_getstrval(k, &strs, OPT_STRING, ',');
  EXPECT_STREQ(text, "\"ab\",\"\",\"c\"");
  free(text);
  // Each string is its own allocation and belongs to the program, as does the block of pointers.
  for (int e = 0; e < k; ++e) free(strs[e]);
  free(strs);
}

// ---- Hooks. ----

int hook_result = OPT_CONTINUE;
void *hook_value = nullptr;
int hook_invoked = -1;
// Notes what it was called with and returns whatever the test put in hook_result. The count is
// read from index 0, so the option under test has to be the first one registered.
int recording_hook(void *value) {
  hook_value = value;
  hook_invoked = optinvoked_n(0);
  return hook_result;
}

TEST_F(Action, HooksRunAfterTheCountAndMayContinue) {
  int n = 0;
  const int i = optrega(&n, OPT_INT, 'n', nullptr, nullptr);
  opthook_n(i, recording_hook);
  // Ordinary numbers such as 1, 5 and -1 carry on just like OPT_CONTINUE. The braces make that
  // constant an int, so that the list has a single element type.
  for (int result : {int{OPT_CONTINUE}, 1, 5, -1}) {
    hook_result = result;
    apply(i, {"3"});
    EXPECT_EQ(hook_value, &n);
    // The hook saw the same count that holds now, so the invocation was counted before the hook
    // ran.
    EXPECT_EQ(hook_invoked, optinvoked_n(i));
  }
  // OPT_EXIT inside the menu carries on.
  opt_menuflag = 1;
  hook_result = OPT_EXIT;
  apply(i, {"4"});
  EXPECT_EQ(n, 4);
  const int e = optexec("go", recording_hook, "runs");
  hook_result = OPT_CONTINUE;
  apply(e, {"ignored"});
  // An optexec option has no variable, so its hook is handed null.
  EXPECT_EQ(hook_value, nullptr);
  EXPECT_EQ(optinvoked_n(e), 1);
}

TEST_F(Action, HookResultsThatEndTheProcess) {
  int n = 0;
  const int i = optrega(&n, OPT_INT, 'n', nullptr, nullptr);
  opthook_n(i, recording_hook);
  // The three results below all end the process with this number.
  optExitNumber(6);
  hook_result = OPT_EXIT;
  // Runs in a child process, so this process goes on and its n and invocation count stay as they
  // were.
  EXPECT_EXIT(apply(i, {"1"}), ::testing::ExitedWithCode(6), "");
  hook_result = OPT_ABORT;
  EXPECT_EXIT(apply(i, {"1"}), ::testing::ExitedWithCode(6), "");
  hook_result = OPT_QUIT;
  // Writes to stderr because that is the stream EXPECT_EXIT matches its pattern against.
  optQuit([] {
    fputs("quit function\n", stderr);
    return 0;
  });
  EXPECT_EXIT(apply(i, {"1"}), ::testing::ExitedWithCode(6), "^quit function\n$");
}

// ---- Sources. ----

TEST_F(OptCore, SourcesInOrder) {
  char *last = nullptr;
  int count = 0, fromdef = 0, fromenv = 0;
  optrega(&last, OPT_STRING, 's', nullptr, nullptr);
  optrega(&count, OPT_INTLEVEL, 'c', nullptr, nullptr);
  optrega(&fromdef, OPT_INT, 'd', nullptr, nullptr);
  optrega(&fromenv, OPT_INT, 'e', nullptr, nullptr);
  // The letter c appears once in each of three sources, so a final level of 3 shows that all of
  // them were read. The letters d and e each come from one source, and s appears in all three to
  // show which is applied last.
  optDefaultString("-s default -c -d1");
  optDefaultFile("no-such-file.opt");
  optEnvVarName("OPT_CORE_TEST_ENV");
  // The quotes keep "from env" together as one value; without them "env" would be a bare word and
  // end that line before -c and -e2.
  setenv("OPT_CORE_TEST_ENV", "-s \"from env\" -c -e2", 1);
  Argv args{"dir/prog.exe", "-s", "cmd", "-c"};
  int argc = args.argc();
  char **argv = args.argv();
  const std::string err = stderr_of([&] { opt(&argc, &argv); });
  EXPECT_EQ(err, "");  // a missing default file is skipped silently
  // The command line is read last, so it overrides the defaults and the environment.
  EXPECT_STREQ(last, "cmd");
  EXPECT_EQ(count, 3);
  EXPECT_EQ(fromdef, 1);
  EXPECT_EQ(fromenv, 2);
  EXPECT_EQ(opt_program_name, "prog");
  EXPECT_EQ(argc, 1);
  free(last);
  // The environment belongs to the whole process, so the variable is removed before other tests
  // run.
  unsetenv("OPT_CORE_TEST_ENV");
}

TEST_F(OptCore, EmptyEnvironmentValueAndProgramNameSet) {
  int x = 0;
  optrega(&x, OPT_INT, 'x', nullptr, nullptr);
  optEnvVarName("OPT_CORE_TEST_EMPTY");
  // Set but empty: the variable is found, yet it adds no words.
  setenv("OPT_CORE_TEST_EMPTY", "", 1);
  char name[] = "given";
  optProgName(name);
  Argv args{"other", "-x4"};
  int argc = args.argc();
  char **argv = args.argv();
  opt(&argc, &argv);
  EXPECT_EQ(x, 4);
  // A name set beforehand is not replaced by the first word of the vector, which is why Grammar's
  // run clears it before each scan.
  EXPECT_EQ(opt_program_name, "given");
  unsetenv("OPT_CORE_TEST_EMPTY");
}

TEST_F(OptCore, OptWithNoWordsKeepsTheFileName) {
  Argv none{};
  int argc = 0;
  char **argv = none.argv();
  char name[] = "prog";
  optProgName(name);
  opt(&argc, &argv);
  EXPECT_EQ(argc, 0);
  // The options-file name is built from the program name. With no words at all opt leaves it in
  // place, whereas a normal run clears it.
  EXPECT_EQ(opt_filename, "prog.opt");
}

TEST_F(OptCore, GetoptsLeavesTheVectorAndTheFileName) {
  int x = 0;
  optrega(&x, OPT_INT, 'x', nullptr, nullptr);
  Argv args{"scorecost", "-x3", "rest"};
  // The result covers the whole vector, program name included. The caller's words are not removed,
  // so after "rest" stops the scan they can still be read at their old places.
  EXPECT_EQ(getopts(args.argc(), args.argv()), 3);
  EXPECT_EQ(x, 3);
  EXPECT_EQ(opt_filename, "scorecost.opt");
  EXPECT_STREQ(args.argv()[2], "rest");
}

TEST_F(OptCore, LineProcessing) {
  int x = 0;
  char *s = nullptr;
  optrega(&x, OPT_INT, 'x', nullptr, nullptr);
  optrega(&s, OPT_STRING, 0, "name", nullptr);
  EXPECT_EQ(opt_lineprocess(nullptr), 0);
  EXPECT_EQ(opt_lineprocess(""), 0);
  // The quoted text is a word of its own, which makes four: -x, 5, --name= and the text. A long
  // name that ends in '=' takes the word that follows.
  EXPECT_EQ(opt_lineprocess("-x 5 --name=\"two words\""), 4);
  EXPECT_EQ(x, 5);
  EXPECT_STREQ(s, "two words");
  // A stop in a line only ends that line.
  EXPECT_EQ(opt_lineprocess("stray -x6"), 2);
  EXPECT_EQ(x, 5);
  free(s);
}

TEST_F(OptCore, ParseHelpers) {
  int a = 0, b = 0;
  char *p = nullptr;
  optrega(&a, OPT_BOOL, 'a', "alpha", nullptr);
  optrega(&b, OPT_INT, 'b', nullptr, nullptr);
  optrega(&p, OPT_STRING, 0, nullptr, nullptr);
  // The words have no dashes because these helpers expect the cursor to be on the name, where the
  // scanner leaves it after skipping them.
  Argv args{"alpha=-", "a", "b7", "z", "word"};
  ArgWalker *ag = ag_new(args.argc(), args.argv());
  EXPECT_EQ(opt_parse_longdelim(ag), 1);
  EXPECT_EQ(a, 0);
  // A flag leaves the cursor in its own word, so the test has to move on by hand. After "b7" no
  // such step is needed: reading a number already goes to the next word.
  ag_w_advance(ag);
  EXPECT_EQ(opt_parse_delim(ag), 1);
  EXPECT_EQ(a, 1);
  ag_w_advance(ag);
  EXPECT_EQ(opt_parse_delim(ag), 1);
  EXPECT_EQ(b, 7);
  EXPECT_EQ(stderr_of([&] { EXPECT_EQ(opt_parse_delim(ag), 0); }),
            "OPT Warning: z not a registered option name\n\n");
  // An unknown letter returns 0, and the test steps over the rest of that word itself.
  ag_w_advance(ag);
  EXPECT_EQ(opt_parse_positional(ag), 1);
  EXPECT_STREQ(p, "word");
  // The sole positional option has been used and no words remain, so there is nothing more to
  // assign.
  EXPECT_EQ(opt_parse_positional(ag), 0);
  ag_free(ag);
  free(p);
}

TEST_F(OptCore, ProcessReturnsTheWalkerWhereItStopped) {
  // No words, no walker: callers must be ready for null.
  EXPECT_EQ(opt_process(0, nullptr), nullptr);
  // Here the first word is scanned too; there is no program name in front.
  Argv args{"-q", "stop", "more"};
  ArgWalker *ag = nullptr;
  stderr_of([&] { ag = opt_process(args.argc(), args.argv()); });
  ASSERT_NE(ag, nullptr);
  // The unknown -q was skipped with a warning, and the walker stands at the start of "stop", the
  // word nothing could take. The caller owns the walker and frees it.
  EXPECT_EQ(ag->iw, 1);
  EXPECT_EQ(ag->ic, 0);
  ag_free(ag);
}

}  // namespace
