// Directives and special long names of the scanner.
#include <cstring>
#include <string>
#include <vector>

#include "opt_internal.h"

namespace {

// Acts on the result of a run or main function.
void run_result(int result) {
  if (result == OPT_EXIT || result == OPT_ABORT) {
    fflush(stdout);
    opt_exit();
  }
  if (result == OPT_QUIT) opt_quit();
}

// "=": runs the program's main function with the rest of the vector, or its run function.
void run_directive(ArgWalker *ag) {
  if (opt_main_fcn) {
    // The current word and all after it; the first plays the part of the program name. The
    // copy of the vector ends with an absent entry, as a main function may expect.
    std::vector<char *> words;
    for (int i = ag->iw; i < ag->nwords; ++i) words.push_back(ag->words[i]);
    const int count = static_cast<int>(words.size());
    words.push_back(nullptr);
    ag_clear(ag);
    run_result(opt_main_fcn(count, words.data()));
    return;
  }
  if (opt_run_fcn) {
    run_result(opt_run_fcn());
    return;
  }
  if (opt_menuflag) {
    opt_menuflag = 0;
    ag_clear(ag);
    return;
  }
  opt_warningf("No Run Function has been registered");
}

// The end of a special long name: outside the menu the process ends; inside it the scan goes
// on with the next word.
void special_exit(ArgWalker *ag) {
  if (!opt_menuflag) {
    fflush(stdout);
    opt_exit();
  }
  ag_w_advance(ag);
}

}  // namespace

bool opt_directive(char c, ArgWalker *ag) {
  switch (c) {
    case '@': {
      const std::string name = argnext(ag);
      const std::string tried =
          !name.empty() && name[0] == '@' ? (opt_filename ? *opt_filename : "") : name;
      if (!opt_fromfname(name.c_str()))
        opt_warningf("Cannot open options file [%s]\n", tried.c_str());
      return true;
    }
    case '%': {
      const std::string name = argnext(ag);
      opt_tofname(name.c_str());
      if (!opt_menuflag) {
        fflush(stdout);
        opt_quit();
      }
      return true;
    }
    case '?':
      if (opt_fileflag) return true;
      {
        const std::string topic = argnext(ag);
        opt_help(topic.c_str());
      }
      return true;
    case '$':
      if (opt_menuflag) {
        opt_menuflag = 0;
        ag_clear(ag);
      } else {
        opt_menu();
      }
      return true;
    case '!':
      if (!opt_menuflag) return false;
      opt_warningf("Shell to system invalid unless '%c' is the first character in the line\n", '!');
      return true;
    case '.':
      if (!opt_menuflag) return false;
      fflush(stdout);
      opt_quit();
    case '=':
      if (!opt_menuflag && !opt_fileflag) return false;
      run_directive(ag);
      return true;
    default:
      return false;
  }
}

bool opt_special_longname(ArgWalker *ag) {
  const char *rest = ag_s(ag);
  if (!rest || !*rest) return false;
  const std::string name = rest;
  if (name == "help") {
    long_usage();
    special_exit(ag);
  } else if (name == "xml-opt-interface") {
    opt_write_xml_file(stdout);
    special_exit(ag);
  } else if (name == "optVersion") {
    printf("OPT Version %s\n", OPT_LIBRARY_VERSION);
    special_exit(ag);
  } else if (name == "menu") {
    ag_w_advance(ag);
    if (opt_menu_enabled)
      opt_menu();
    else
      opt_warningf("menu not available for this application");
  } else if (name == "version" && opt_pkg_version && !opt_pkg_version->empty()) {
    printf("%s: Version %s\n", optgetTitle(), opt_pkg_version->c_str());
    special_exit(ag);
  } else {
    return false;
  }
  return true;
}
