// A program's options read as the Options library's scanner reads them, without acting on them:
// the library's own walker, word splitting (line2argv), options-file line reader and nesting
// bound, so that what the runner finds is what each chunk's program will do.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "opt_internal.h"
#include "parallel/chunks.h"

namespace parallel {

namespace {

// Words of a line as line2argv gives them, released with the C library's free.
struct Words {
  int argc = 0;
  char **argv = nullptr;
  explicit Words(const std::string &line) { line2argv(&argc, &argv, line.c_str()); }
  Words(const Words &) = delete;
  Words &operator=(const Words &) = delete;
  ~Words() {
    for (int i = 0; i < argc; ++i) std::free(argv[i]);
    std::free(argv);
  }
};

struct FileCloser {
  void operator()(FILE *fp) const { std::fclose(fp); }
};

// The scan of the sources of one program's options. Both programs register long options only,
// each taking a value, and no run or main function: a bare word ends the scan of its vector.
class Scan {
 public:
  explicit Scan(std::string default_file) : default_file_(std::move(default_file)) {}

  // One argument vector (the command line, an options-file line, the environment's value);
  // where names the source in a message.
  void words(int argc, char **argv, const std::string &where);
  ProgramOptions result;

 private:
  void stop(ArgWalker *ag, const std::string &word, const std::string &where, const char *what) {
    result.stopper = Stopper{word, where, what};
    ag_clear(ag);
  }
  void long_name(ArgWalker *ag, const std::string &where);
  void file(const std::string &name);

  std::string default_file_;  // what "@@" reads: the program name followed by ".opt"
  int depth_ = 0;             // options files being read
  bool unwinding_ = false;    // the nesting bound was hit: every file being read stops
};

void Scan::words(int argc, char **argv, const std::string &where) {
  if (argc <= 0) return;
  std::unique_ptr<ArgWalker, void (*)(ArgWalker *)> walker(ag_new(argc, argv), ag_free);
  ArgWalker *ag = walker.get();
  while (!ag_end(ag) && !result.stopper) {
    if (ag_eow(ag)) ag_w_advance(ag);
    const int at = ag_w_number(ag);
    const std::string word = ag_argc(ag) > 0 ? ag_argv(ag)[0] : "";  // from its start
    const char c = ag_c_advance(ag);
    switch (c) {
      case '\0':
      case ' ':
      case '\t':
        break;
      case '-':
        if (ag_eow(ag)) return;  // a lone "-" is a bare word
        if (ag_c(ag) != '-') {
          // A group of short names: the programs register none, so each only draws a warning.
          while (ag_w_number(ag) == at && !ag_eow(ag)) ag_c_advance(ag);
          break;
        }
        ag_c_advance(ag);
        if (ag_eow(ag)) return;  // "--": the end of the options
        long_name(ag, where);
        if (result.stopper) result.stopper->word = word;
        break;
      case ';':
        ag_clear(ag);  // a comment, to the end of the vector
        break;
      case '@':
        file(argnext(ag));
        break;
      case '%':
        stop(ag, word, where, "writes an options file and stops the program");
        break;
      case '?':
        if (depth_ > 0) break;  // skipped in an options file
        stop(ag, word, where, "prints help text among the results");
        break;
      case '$':
        stop(ag, word, where, "opens the interactive menu, which a chunk cannot show");
        break;
      case '=':
        if (depth_ > 0) break;  // in a file: no run function, only a warning
        return;
      default:
        return;  // a bare word ('!' and '.' too, outside the menu): no positional options
    }
  }
}

void Scan::long_name(ArgWalker *ag, const std::string &where) {
  static const std::pair<const char *, const char *> kSpecial[] = {
      {"help", "prints the usage text and stops the program"},
      {"xml-opt-interface", "prints the options as XML and stops the program"},
      {"optVersion", "prints the version of the Options library and stops the program"},
      {"menu", "opens the interactive menu, which a chunk cannot show"},
      {"version", "prints the version and stops the program"},
  };
  const char *rest = ag_s(ag);
  const std::string text = rest ? rest : "";
  for (const auto &[name, what] : kSpecial) {
    if (text == name) return stop(ag, "", where, what);
  }
  const std::string name = text.substr(0, text.find('='));
  for (;;) {
    const char c = ag_c_advance(ag);
    if (c == '\0' || c == '=') break;
  }
  // The value as the library takes it: the rest of the word, else the next word.
  const std::string value = argnext(ag);
  if (name.size() > 4 && name.compare(name.size() - 4, 4, "file") == 0 && name != "outfile") {
    result.files.emplace_back(name, value);
  }
}

void Scan::file(const std::string &given) {
  if (given.empty()) return;  // the program warns
  const std::string name = given[0] == '@' ? default_file_ : given;
  std::unique_ptr<FILE, FileCloser> fp(std::fopen(name.c_str(), "r"));
  if (!fp) return;  // the program warns and goes on
  if (depth_ >= OPT_MAXFILEDEPTH) {
    unwinding_ = true;
    return;
  }
  ++depth_;
  std::string line;
  while (!unwinding_ && !result.stopper) {
    bool eof = false;
    opt_read_line(fp.get(), line, &eof);
    if (line.empty()) break;  // an empty line ends the reading
    if (line[0] == '\0') continue;
    Words w(line);
    words(w.argc, w.argv, " (in @" + name + ")");
  }
  if (--depth_ == 0) unwinding_ = false;
}

}  // namespace

ProgramOptions read_program_options(const std::string &program,
                                    const std::vector<std::string> &args, const char *env_name) {
  // The program name as the library takes it from argv[0].
  std::string path = program;
  Scan scan(std::string(short_progname(path.data())) + ".opt");
  if (env_name) {
    if (const char *value = std::getenv(env_name); value && *value) {
      Words w(value);
      scan.words(w.argc, w.argv, std::string(" (in $") + env_name + ")");
    }
  }
  std::vector<char *> argv;
  std::vector<std::string> copy(args);
  for (std::string &a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  if (!scan.result.stopper) scan.words(static_cast<int>(copy.size()), argv.data(), "");
  return scan.result;
}

std::vector<std::pair<std::string, std::string>> ProgramOptions::tables() const {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto &[option, name] : files) {
    if (option == "partfile") continue;  // the runner gives each chunk's program its own
    bool seen = false;
    for (auto &[o, n] : out) {
      if (o == option) {
        n = name;  // a later setting replaces an earlier one
        seen = true;
      }
    }
    if (!seen) out.emplace_back(option, name);
  }
  return out;
}

std::optional<Stopper> find_stopper(const std::vector<std::string> &args) {
  return read_program_options("", args).stopper;
}

std::vector<std::pair<std::string, std::string>> find_inputs(const std::vector<std::string> &args) {
  return read_program_options("", args).files;
}

}  // namespace parallel
