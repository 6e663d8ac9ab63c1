// partscore-chunks: the helper of partscore-parallel for its work folder DIR.
//
//   partscore-chunks split PARTFILE DIR SIZE
//       reads PARTFILE ("-": standard input; gzip-compressed or plain) as the programs do, cuts
//       it where they stop reading and splits the rest at line ends into the chunk files
//       DIR/part.<k> of about SIZE bytes; DIR/manifest lists them with their checksums,
//       DIR/input holds the checksum of the whole input and where it stops; prints the number
//       of chunks and the size of the largest
//   partscore-chunks checksum PARTFILE
//       prints the checksum of the whole input as split writes it into DIR/input
//   partscore-chunks verify DIR
//       checks every chunk file left in DIR against its checksum
//   partscore-chunks pending DIR MAX
//       writes DIR/list, the first MAX chunks without results (in the order GNU parallel numbers
//       its jobs), and prints their number
//   partscore-chunks progress DIR
//       prints the chunks and lines done so far, with those of this batch's job log
//   partscore-chunks harvest DIR NAME JOBLOG|- report|quiet
//       takes the results of the finished jobs of DIR/joblog.run (DIR/out.<n>) as the results
//       of their chunks (DIR/done.<k>), appends the jobs to JOBLOG with their chunks and lines,
//       and reports the failed ones with their messages; status 1 when a job failed
//   partscore-chunks join DIR NAME OUTFILE|-
//       writes the results of all chunks joined to OUTFILE ("-": standard output) and their
//       messages to standard error, with one summary of refused lines for the whole file
//   partscore-chunks options WORD...
//       refuses (status 2) program options that stop the program instead of letting it score
//   partscore-chunks inputs WORD...
//       prints the option and name of every file that program options name for reading
//
// NAME is the partition file as the user named it; messages of the chunks name it and the lines
// of the whole file.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "parallel/chunks.h"
#include "text/lines.h"

namespace {

constexpr const char *kProg = "partscore-parallel";

bool read_file(const std::string &path, std::string &text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  text = s.str();
  return !in.bad();
}

bool exists(const std::string &path) {
  return access(path.c_str(), F_OK) == 0;
}

std::string file(const std::string &dir, const char *stem, long n, const char *suffix = "") {
  return dir + "/" + stem + "." + std::to_string(n) + suffix;
}

// The manifest: "<k> <offset> <length> <first line> <lines> <checksum> <bytes>" per chunk, k
// from 1.
std::vector<chunks::Chunk> read_manifest(const std::string &dir) {
  std::vector<chunks::Chunk> out;
  std::ifstream in(dir + "/manifest");
  long k;
  chunks::Chunk c;
  std::string sum, bytes;
  while (in >> k >> c.offset >> c.length >> c.first_line >> c.lines >> sum >> bytes) {
    c.checksum = sum + " " + bytes;
    out.push_back(c);
  }
  return out;
}

// DIR/input: "checksum <hex> <bytes>" and "stop <line> <0|1>" (the "A" line, and whether text
// follows it).
struct Input {
  std::string checksum;
  long stop_line = 0;
  bool text_after = false;
};

bool read_input(const std::string &dir, Input &in) {
  std::ifstream f(dir + "/input");
  std::string word, sum, bytes;
  int after = 0;
  if (!(f >> word >> sum >> bytes) || word != "checksum") return false;
  in.checksum = sum + " " + bytes;
  if (!(f >> word >> in.stop_line >> after) || word != "stop") return false;
  in.text_after = after != 0;
  return true;
}

std::vector<long> read_list(const std::string &dir) {
  std::vector<long> out;
  std::ifstream in(dir + "/list");
  for (long k; in >> k;) out.push_back(k);
  return out;
}

// A partition file read as the programs read it (text::LineReader: "-" is standard input, a
// gzip-compressed file gives the text it holds), given as bytes.
class Source {
 public:
  explicit Source(const char *name) : in_(name, text::Gzip::kText) {
    if (in_.open_error()) error_ = std::strerror(in_.open_error());
  }
  bool ok() const { return in_.open_error() == 0; }
  const std::string &error() const { return error_; }
  // Up to n bytes into buf: 0 at the end of the input, -1 when it cannot be read (error()).
  long read(char *buf, size_t n) {
    while (at_ == size_) {
      at_ = size_ = 0;
      if (!in_.next_block(data_, size_)) {
        if (!in_.failed()) return 0;
        error_ = in_.error();
        return -1;
      }
    }
    const size_t k = std::min(n, size_ - at_);
    std::memcpy(buf, data_ + at_, k);
    at_ += k;
    return static_cast<long>(k);
  }

 private:
  text::LineReader in_;
  const char *data_ = nullptr;  // the block in hand, valid until the next next_block
  size_t size_ = 0, at_ = 0;
  std::string error_;
};

int split_file(const char *partfile, const std::string &dir, const char *size_text) {
  const auto size = chunks::parse_size(size_text);
  if (!size) {
    std::fprintf(stderr, "%s: bad chunk size %s\n", kProg, size_text);
    return 2;
  }
  Source in(partfile);
  if (!in.ok()) {
    std::fprintf(stderr, "%s: couldn't read partitions %s: %s\n", kProg, partfile,
                 in.error().c_str());
    return 1;
  }
  chunks::Cut cut;
  FILE *out = nullptr;
  size_t current = 0;
  bool write_failed = false;
  bool ok = chunks::split([&](char *buf, size_t n) { return in.read(buf, n); }, *size, cut,
                          [&](size_t k, const char *data, size_t n) {
                            if (k != current) {
                              if (out && std::fclose(out) != 0) write_failed = true;
                              out =
                                  std::fopen(file(dir, "part", static_cast<long>(k)).c_str(), "wb");
                              current = k;
                              if (!out) write_failed = true;
                              if (write_failed) return false;
                            }
                            if (std::fwrite(data, 1, n, out) != n) write_failed = true;
                            return !write_failed;
                          });
  if (out && std::fclose(out) != 0) write_failed = true;
  if (!ok && !write_failed) {
    std::fprintf(stderr, "%s: couldn't read partitions %s: %s\n", kProg, partfile,
                 in.error().c_str());
    return 1;
  }
  if (write_failed) {
    std::fprintf(stderr, "%s: couldn't write the chunks of %s into %s: %s\n", kProg, partfile,
                 dir.c_str(), std::strerror(errno));
    return 1;
  }
  std::ofstream manifest(dir + "/manifest");
  uint64_t largest = 0;
  for (size_t i = 0; i < cut.chunks.size(); ++i) {
    const auto &c = cut.chunks[i];
    manifest << i + 1 << ' ' << c.offset << ' ' << c.length << ' ' << c.first_line << ' ' << c.lines
             << ' ' << c.checksum << '\n';
    largest = std::max(largest, c.length);
  }
  manifest.close();
  std::ofstream input(dir + "/input");
  input << "checksum " << cut.checksum << "\nstop " << cut.stop_line << ' '
        << (cut.text_after ? 1 : 0) << '\n';
  input.close();
  if (!manifest || !input) {
    std::fprintf(stderr, "%s: couldn't write the list of chunks into %s\n", kProg, dir.c_str());
    return 1;
  }
  std::printf("%zu %llu\n", cut.chunks.size(), static_cast<unsigned long long>(largest));
  return 0;
}

int checksum(const char *partfile) {
  Source in(partfile);
  chunks::Checksum sum;
  std::vector<char> buf(size_t{1} << 20);
  for (;;) {
    const long n = in.ok() ? in.read(buf.data(), buf.size()) : -1;
    if (n < 0) {
      std::fprintf(stderr, "%s: couldn't read partitions %s: %s\n", kProg, partfile,
                   in.error().c_str());
      return 1;
    }
    if (n == 0) break;
    sum.add(buf.data(), static_cast<size_t>(n));
  }
  std::printf("%s\n", sum.text().c_str());
  return 0;
}

int verify(const std::string &dir) {
  const auto manifest = read_manifest(dir);
  Input input;
  if (!read_input(dir, input)) {
    std::fprintf(stderr, "%s: %s/input is missing or damaged\n", kProg, dir.c_str());
    return 1;
  }
  std::string text;
  for (size_t k = 1; k <= manifest.size(); ++k) {
    if (exists(file(dir, "done", static_cast<long>(k)))) continue;
    chunks::Checksum sum;
    if (read_file(file(dir, "part", static_cast<long>(k)), text)) sum.add(text.data(), text.size());
    if (sum.text() != manifest[k - 1].checksum) {
      std::fprintf(stderr, "%s: chunk %zu in %s is missing or damaged\n", kProg, k, dir.c_str());
      return 1;
    }
  }
  return 0;
}

int pending(const std::string &dir, long max) {
  const auto manifest = read_manifest(dir);
  std::ofstream list(dir + "/list");
  long n = 0;
  for (size_t k = 1; k <= manifest.size() && n < max; ++k) {
    if (exists(file(dir, "done", static_cast<long>(k)))) continue;
    if (!exists(file(dir, "part", static_cast<long>(k)))) {
      std::fprintf(stderr, "%s: chunk %zu is missing from %s\n", kProg, k, dir.c_str());
      return 1;
    }
    list << k << '\n';
    ++n;
  }
  list.close();
  if (!list) return 1;
  std::printf("%ld\n", n);
  return 0;
}

// "<chunks done> <chunks> <lines done> <lines> <jobs started>": the chunks with results, and
// those of the current batch that finished well according to its job log.
int progress(const std::string &dir) {
  const auto manifest = read_manifest(dir);
  const auto list = read_list(dir);
  std::vector<bool> done(manifest.size() + 1, false);
  for (size_t k = 1; k <= manifest.size(); ++k) {
    done[k] = exists(file(dir, "done", static_cast<long>(k)));
  }
  std::string log;
  long finished = 0;
  if (read_file(dir + "/joblog.run", log)) {
    for (const auto &[seq, job] : chunks::parse_joblog(log)) {
      ++finished;
      if (!job.ok() || seq < 1 || static_cast<size_t>(seq) > list.size()) continue;
      const long k = list[static_cast<size_t>(seq) - 1];
      if (k >= 1 && static_cast<size_t>(k) <= manifest.size()) done[static_cast<size_t>(k)] = true;
    }
  }
  long started = 0;
  for (size_t seq = 1; seq <= list.size(); ++seq) {
    if (exists(file(dir, "out", static_cast<long>(seq)))) ++started;
  }
  long chunks_done = 0, lines_done = 0, lines = 0;
  for (size_t k = 1; k <= manifest.size(); ++k) {
    lines += manifest[k - 1].lines;
    if (!done[k]) continue;
    ++chunks_done;
    lines_done += manifest[k - 1].lines;
  }
  std::printf("%ld %zu %ld %ld %ld\n", chunks_done, manifest.size(), lines_done, lines,
              std::max(0L, started - finished));
  return 0;
}

std::string lines_of(const std::vector<chunks::Chunk> &manifest, long k, const char *name) {
  if (k < 1 || static_cast<size_t>(k) > manifest.size()) return "";
  const auto &c = manifest[static_cast<size_t>(k) - 1];
  const long first = c.first_line, last = first + std::max(c.lines, 1L) - 1;
  return "lines " + std::to_string(first) + "-" + std::to_string(last) + " of " + name;
}

long lines_before(const std::vector<chunks::Chunk> &manifest, long k) {
  if (k < 1 || static_cast<size_t>(k) > manifest.size()) return 0;
  return manifest[static_cast<size_t>(k) - 1].first_line - 1;
}

int harvest(const std::string &dir, const char *name, const std::string &joblog, bool report) {
  const auto manifest = read_manifest(dir);
  const auto list = read_list(dir);
  std::string log;
  if (!read_file(dir + "/joblog.run", log)) return 0;  // nothing ran
  const auto jobs = chunks::parse_joblog(log);
  std::string entries;
  int failed = 0;
  for (const auto &[seq, job] : jobs) {
    if (seq < 1 || static_cast<size_t>(seq) > list.size()) continue;
    const long k = list[static_cast<size_t>(seq) - 1];
    const bool known = k >= 1 && static_cast<size_t>(k) <= manifest.size();
    // The entry with the chunk's number instead of the job's, and the chunk and its lines
    // instead of the command, which is the same for every job.
    std::string entry = std::to_string(k) + job.line.substr(job.line.find('\t'));
    const size_t command = [&] {
      size_t at = 0;
      for (int i = 0; i < 8 && at != std::string::npos; ++i) at = entry.find('\t', at + 1);
      return at;
    }();
    if (command != std::string::npos) {
      entry.resize(command + 1);
      entry += k == 0 ? std::string("the run of an empty file")
                      : "chunk " + std::to_string(k) + ": " + lines_of(manifest, k, name);
    }
    for (char &ch : entry) {
      if (ch == '\n') ch = ' ';  // a name with a line end keeps the entry on one line
    }
    entries += entry + "\n";
    std::string err;
    read_file(file(dir, "out", seq, ".err"), err);
    long long bytes;
    std::optional<chunks::Refused> refused;
    const std::string text = chunks::messages(err, name, lines_before(manifest, k), bytes, refused);
    const long long want = known ? static_cast<long long>(manifest[k - 1].length) : 0;
    const bool whole = k == 0 || (known && bytes == want);
    if (job.ok() && whole) {
      if (k == 0) {
        // The run of an empty file: only its messages (those of the tables) are kept.
        std::rename(file(dir, "out", seq, ".err").c_str(), file(dir, "done", 0, ".err").c_str());
        continue;
      }
      if (std::rename(file(dir, "out", seq).c_str(), file(dir, "done", k).c_str()) != 0 ||
          std::rename(file(dir, "out", seq, ".err").c_str(),
                      file(dir, "done", k, ".err").c_str()) != 0) {
        std::fprintf(stderr, "%s: couldn't keep the results of chunk %ld in %s\n", kProg, k,
                     dir.c_str());
        ++failed;
        continue;
      }
      std::remove(file(dir, "part", k).c_str());
      continue;
    }
    ++failed;
    if (!report) continue;
    const std::string host = job.host == ":" ? "the local host" : "host \"" + job.host + "\"";
    std::string status = job.signal != 0 ? "signal " + std::to_string(job.signal)
                                         : "exit status " + std::to_string(job.exitval);
    if (job.ok()) {
      // The program ran and succeeded, but not on the whole chunk: the launcher on the host lost
      // (part of) its standard input.
      status =
          bytes < 0 || !known
              ? std::string("exit status 0, but the job did not report its chunk")
              : "a chunk of " + std::to_string(bytes) + " bytes instead of " + std::to_string(want);
    }
    const std::string chunk = k == 0 ? "the run" : "chunk " + std::to_string(k);
    const std::string lines = known ? " (" + lines_of(manifest, k, name) + ")" : "";
    std::fprintf(stderr, "%s: %s%s failed on %s with %s:\n", kProg, chunk.c_str(), lines.c_str(),
                 host.c_str(), status.c_str());
    std::string shown = text;
    if (refused) shown += chunks::refused_text(*refused);
    std::fwrite(shown.data(), 1, shown.size(), stderr);
    if (!shown.empty() && shown.back() != '\n') std::fputc('\n', stderr);
  }
  if (joblog != "-") {
    std::ofstream out(joblog, std::ios::app | std::ios::binary);
    out.seekp(0, std::ios::end);
    if (out.tellp() == 0) {  // a fresh log: GNU parallel's header first
      out << log.substr(0, log.find('\n') + 1);
    }
    out << entries;
    if (!out) std::fprintf(stderr, "%s: couldn't write the job log %s\n", kProg, joblog.c_str());
  }
  for (size_t seq = 1; seq <= list.size(); ++seq) {
    for (const char *suffix : {"", ".err", ".seq"}) {
      std::remove(file(dir, "out", static_cast<long>(seq), suffix).c_str());
    }
  }
  std::remove((dir + "/joblog.run").c_str());
  std::remove((dir + "/list").c_str());
  return failed > 0 ? 1 : 0;
}

int join(const std::string &dir, const char *name, const char *outfile) {
  const auto manifest = read_manifest(dir);
  Input input;
  if (!read_input(dir, input)) {
    std::fprintf(stderr, "%s: %s/input is missing or damaged\n", kProg, dir.c_str());
    return 1;
  }
  const bool to_stdout = std::strcmp(outfile, "-") == 0;
  FILE *out = to_stdout ? stdout : std::fopen(outfile, "wb");
  if (!out) {
    std::fprintf(stderr, "%s: couldn't write %s: %s\n", kProg, outfile, std::strerror(errno));
    return 1;
  }
  std::string text;
  bool ok = true;
  for (size_t k = 1; k <= manifest.size() && ok; ++k) {
    if (!read_file(file(dir, "done", static_cast<long>(k)), text)) {
      std::fprintf(stderr, "%s: the results of chunk %zu are missing from %s\n", kProg, k,
                   dir.c_str());
      if (!to_stdout) std::fclose(out);
      return 1;
    }
    ok = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  }
  const int closed = to_stdout ? std::fflush(out) : std::fclose(out);
  if (closed != 0 || !ok) {
    std::fprintf(stderr, "%s: couldn't write %s: %s\n", kProg,
                 to_stdout ? "standard output" : outfile, std::strerror(errno));
    return 1;
  }
  // The messages in the order of the file, as a single run writes them: every chunk's, then the
  // stop, then one summary of refused lines with the counts of all chunks.
  // Every chunk's run loads the tables and gives their messages again: they are shown once,
  // with the first chunk's.
  std::optional<chunks::Refused> total;
  std::string tables;
  long long lines = 0;
  for (size_t k = manifest.empty() ? 0 : 1; k <= manifest.size(); ++k) {
    if (k > 0) lines += manifest[k - 1].lines;
    if (!read_file(file(dir, "done", static_cast<long>(k), ".err"), text)) continue;
    long long bytes;
    std::optional<chunks::Refused> refused;
    std::string m =
        chunks::messages(text, name, lines_before(manifest, static_cast<long>(k)), bytes, refused);
    const size_t lead = chunks::table_messages(m);
    if (k <= 1) {
      tables = m.substr(0, lead);
    } else if (m.compare(0, lead, tables) == 0) {
      m.erase(0, lead);
    }
    std::fwrite(m.data(), 1, m.size(), stderr);
    if (!refused) continue;
    if (!total) {
      total = *refused;
      total->refused = 0;
    }
    total->refused += refused->refused;
  }
  if (input.stop_line > 0 && input.text_after) {
    std::fprintf(stderr,
                 "partfile %s line %ld: a line beginning with \"A\" ends the partitions; the lines "
                 "after it are not read\n",
                 name, input.stop_line);
  }
  if (total) {
    total->lines = lines;
    const std::string summary = chunks::refused_text(*total);
    std::fwrite(summary.data(), 1, summary.size(), stderr);
  }
  return 0;
}

int options(int argc, char **argv) {
  const auto stopper = chunks::find_stopper(std::vector<std::string>(argv, argv + argc));
  if (!stopper) return 0;
  std::fprintf(stderr, "%s: OPTIONS must score: '%s'%s %s\n", kProg, stopper->word.c_str(),
               stopper->where.c_str(), stopper->what.c_str());
  return 2;
}

// "<option>\0<name>\0" for every file the options name for reading.
int inputs(int argc, char **argv) {
  for (const auto &[option, name] :
       chunks::find_inputs(std::vector<std::string>(argv, argv + argc))) {
    std::fwrite(option.c_str(), 1, option.size() + 1, stdout);
    std::fwrite(name.c_str(), 1, name.size() + 1, stdout);
  }
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "split" && argc == 5) return split_file(argv[2], argv[3], argv[4]);
  if (mode == "checksum" && argc == 3) return checksum(argv[2]);
  if (mode == "verify" && argc == 3) return verify(argv[2]);
  if (mode == "pending" && argc == 4) return pending(argv[2], std::atol(argv[3]));
  if (mode == "progress" && argc == 3) return progress(argv[2]);
  if (mode == "harvest" && argc == 6) {
    return harvest(argv[2], argv[3], argv[4], std::string(argv[5]) == "report");
  }
  if (mode == "join" && argc == 5) return join(argv[2], argv[3], argv[4]);
  if (mode == "options" && argc >= 2) return options(argc - 2, argv + 2);
  if (mode == "inputs" && argc >= 2) return inputs(argc - 2, argv + 2);
  std::fprintf(stderr,
               "usage: partscore-chunks split PARTFILE DIR SIZE\n"
               "       partscore-chunks checksum PARTFILE\n"
               "       partscore-chunks verify DIR\n"
               "       partscore-chunks pending DIR MAX\n"
               "       partscore-chunks progress DIR\n"
               "       partscore-chunks harvest DIR NAME JOBLOG|- report|quiet\n"
               "       partscore-chunks join DIR NAME OUTFILE|-\n"
               "       partscore-chunks options WORD...\n"
               "       partscore-chunks inputs WORD...\n");
  return 2;
}
