// What partscore-parallel needs to split a partition file into chunks and join their results:
// where the programs stop reading, the chunks and their checksums, the job log of GNU parallel,
// the messages of a chunk run translated so that they name the lines of the whole file, and the
// options that would stop a program instead of letting it score.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace parallel {

// A content checksum (64-bit FNV-1a), fed in pieces.
class Checksum {
 public:
  void add(const char *data, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      hash_ = (hash_ ^ static_cast<unsigned char>(data[i])) * 0x100000001b3ULL;
    }
    bytes_ += n;
  }
  uint64_t bytes() const { return bytes_; }
  // "<16 hex digits> <bytes>".
  std::string text() const;

 private:
  uint64_t hash_ = 0xcbf29ce484222325ULL;
  uint64_t bytes_ = 0;
};

// A chunk size in bytes with GNU parallel's suffixes: k, m, g are powers of 1000, K, M, G
// powers of 1024. Nothing for a malformed or zero size.
std::optional<uint64_t> parse_size(std::string_view text);

// One chunk of the partition file: its bytes, the number of its first line, the number of lines
// that begin in it and its checksum.
struct Chunk {
  uint64_t offset = 0, length = 0;
  long first_line = 1;
  long lines = 0;
  std::string checksum;
};

// What the cut of a whole partition file gave.
struct Cut {
  std::vector<Chunk> chunks;
  long stop_line = 0;       // the line whose first token begins with "A" (0: none)
  bool text_after = false;  // whether anything but white space follows that line
  std::string checksum;     // of the whole input, read to its end
};

// Reads the text of a partition file (read(buf, n) gives up to n bytes, 0 at the end, -1 on an
// error) and cuts it as both programs read it: lines are read whole, and the first line whose
// first token (after any white space) begins with "A" ends the partitions. The lines before it
// go into chunks at line ends: each chunk ends at the first line end at or after size bytes
// from its start (a longer line stays whole), the last one where the partitions end. Calls
// write(number, data, n) with the data of every chunk (numbered from 1), in pieces; a false
// result stops. The input is read to its end for its checksum. Returns false on a read error or
// a stop.
bool split(const std::function<long(char *, size_t)> &read, uint64_t size, Cut &out,
           const std::function<bool(size_t, const char *, size_t)> &write);

// The last entry of one job in GNU parallel's job log.
struct Job {
  std::string host;
  int exitval = 0;
  int signal = 0;
  std::string line;  // the whole entry, without its line end
  bool ok() const { return exitval == 0 && signal == 0; }
};

// Jobs by sequence number; a later entry for the same number replaces the earlier one. Lines
// that are not job entries (the header) are skipped.
std::map<long, Job> parse_joblog(std::string_view text);

// The first line that a chunk run writes on standard error, and its last: the bytes of the
// chunk that reached the program.
inline constexpr std::string_view kMarker = "partscore-parallel-chunk";
inline constexpr std::string_view kBytes = "partscore-parallel-bytes ";

// One message line of a chunk run (which read its chunk from standard input, "-") as it would
// read in a run on the whole file: the partition file's label "partfile -" becomes "partfile
// <name>" and the line number after it is shifted by before (the lines in front of the chunk).
std::string translate(std::string_view message, std::string_view name, long before);

// The summary of refused lines that a program writes at the end of a run:
// "<program>: K of M lines refused (scored X); see the messages above".
struct Refused {
  std::string program, scored;
  uint64_t refused = 0, lines = 0;
};
std::optional<Refused> parse_refused(std::string_view line);
std::string refused_text(const Refused &r);

// The summary of scorecomplexity --exact=1, after that of refused lines:
// "<program>: K of M lines not proven (third column 0)".
struct Unproven {
  std::string program;
  uint64_t unproven = 0, lines = 0;
};
std::optional<Unproven> parse_unproven(std::string_view line);

// The messages of one chunk run (the contents of its standard error): what comes before the
// marker line (a host's shell start-up) and the marker and bytes lines are left out, the rest is
// translated. bytes gets the count of the bytes line (-1 without one); the summaries at the end,
// of refused lines and of lines not proven, are left out and given in refused and unproven.
std::string messages(std::string_view text, std::string_view name, long before, long long &bytes,
                     std::optional<Refused> &refused);
std::string messages(std::string_view text, std::string_view name, long before, long long &bytes,
                     std::optional<Refused> &refused, std::optional<Unproven> &unproven);

// The length of the messages at the start of a chunk run's translated messages that come before
// the first message about the partition file: those of loading the tables, which every chunk's
// run gives again.
size_t table_messages(std::string_view messages);

// The first option of a program's command line that stops the program instead of letting it
// score (an options file written, the usage text, the menu, a version, the XML interface), with
// what it does.
struct Stopper {
  std::string word, where, what;  // where: "" or " (in @file)"
};

// A program's options as the program reads them: the Options library's scan of the environment
// variable env_name (when given and set) and then of args, "@file" and "@@" (the program name
// followed by ".opt") read as the library reads them, nested files too, relative to the current
// folder. The scan stops where the program's would: at the first option that stops the program,
// a bare word or "--".
struct ProgramOptions {
  std::optional<Stopper> stopper;
  // Every --<name>file=F or --<name>file F met but --outfile: the option (without "--") and F.
  std::vector<std::pair<std::string, std::string>> files;
  // The files the program reads as tables: the last setting of each of those options, but
  // --partfile, which the runner sets for every chunk.
  std::vector<std::pair<std::string, std::string>> tables() const;
};
ProgramOptions read_program_options(const std::string &program,
                                    const std::vector<std::string> &args,
                                    const char *env_name = nullptr);

// The stopper and the files of args read without a program name.
std::optional<Stopper> find_stopper(const std::vector<std::string> &args);
std::vector<std::pair<std::string, std::string>> find_inputs(const std::vector<std::string> &args);

}  // namespace parallel
