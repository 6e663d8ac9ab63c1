// partscore-chunks: the helper of partscore-parallel for its work folder DIR.
//
//   partscore-chunks split PARTFILE DIR SIZE
//       cuts PARTFILE where the programs stop reading and splits what they read into the chunk
//       files DIR/part.<k> of about SIZE bytes at line ends; DIR/manifest lists them; prints
//       the number of chunks and the size of the largest
//   partscore-chunks pending DIR MAX
//       writes DIR/list, the first MAX chunks without results (in the order GNU parallel numbers
//       its jobs), and prints their number
//   partscore-chunks harvest DIR NAME JOBLOG|- report|quiet
//       takes the results of the finished jobs of DIR/joblog.run (DIR/out.<n>) as the results
//       of their chunks (DIR/done.<k>), appends the jobs to JOBLOG with their chunk numbers and
//       reports the failed ones with their messages; status 1 when a job failed
//   partscore-chunks join DIR NAME OUTFILE
//       writes the results of all chunks joined to OUTFILE and their messages to standard error
//
// NAME is the partition file as the user named it; messages of the chunks name it and the lines
// of the whole file.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "chunks.h"
#include "messages.h"

namespace {

constexpr const char *kProg = "partscore-parallel";

struct Entry {
  chunks::Chunk chunk;
  long lines = 0;  // lines that begin in the chunk
};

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

// The manifest: "<k> <offset> <length> <first line> <lines>" per chunk, k from 1.
std::vector<Entry> read_manifest(const std::string &dir) {
  std::vector<Entry> out;
  std::ifstream in(dir + "/manifest");
  long k;
  Entry e;
  while (in >> k >> e.chunk.offset >> e.chunk.length >> e.chunk.first_line >> e.lines) {
    out.push_back(e);
  }
  return out;
}

std::vector<long> read_list(const std::string &dir) {
  std::vector<long> out;
  std::ifstream in(dir + "/list");
  for (long k; in >> k;) out.push_back(k);
  return out;
}

int split_file(const char *partfile, const std::string &dir, const char *size_text) {
  const auto size = chunks::parse_size(size_text);
  if (!size) {
    std::fprintf(stderr, "%s: bad chunk size %s\n", kProg, size_text);
    return 2;
  }
  FILE *fp = std::fopen(partfile, "rb");
  if (!fp) {
    std::fprintf(stderr, "%s: couldn't read partitions %s: %s\n", kProg, partfile,
                 std::strerror(errno));
    return 1;
  }
  const chunks::Stop stop = chunks::find_stop(fileno(fp));
  const uint64_t bytes = stop.bytes;
  bool ok = true;
  // The warning of a single run about the "A" line, given after the messages of the chunks.
  {
    std::ofstream warning(dir + "/stop");
    if (stop.text_after)
      warning << text::a_line_ends(std::string("partfile ") + partfile, stop.line);
    warning.close();
    ok = static_cast<bool>(warning);
  }

  std::vector<chunks::Chunk> list;
  std::vector<long> newlines;
  FILE *out = nullptr;
  size_t current = 0;
  char last = '\n';
  if (ok) {
    std::rewind(fp);
    ok = chunks::split(fp, bytes, *size, list, [&](size_t k, const char *data, size_t n) {
      if (k != current) {
        if (out && std::fclose(out) != 0) return false;
        out = std::fopen(file(dir, "part", static_cast<long>(k)).c_str(), "wb");
        if (!out) return false;
        current = k;
        newlines.push_back(0);
      }
      newlines.back() += static_cast<long>(std::count(data, data + n, '\n'));
      if (n > 0) last = data[n - 1];
      return std::fwrite(data, 1, n, out) == n;
    });
    if (out && std::fclose(out) != 0) ok = false;
  }
  std::fclose(fp);
  if (!ok) {
    std::fprintf(stderr, "%s: couldn't split %s into %s\n", kProg, partfile, dir.c_str());
    return 1;
  }
  std::ofstream manifest(dir + "/manifest");
  uint64_t largest = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    const auto &c = list[i];
    const long lines = newlines[i] + (i + 1 == list.size() && last != '\n' ? 1 : 0);
    manifest << i + 1 << ' ' << c.offset << ' ' << c.length << ' ' << c.first_line << ' ' << lines
             << '\n';
    largest = std::max(largest, c.length);
  }
  manifest.close();
  if (!manifest) {
    std::fprintf(stderr, "%s: couldn't write %s/manifest\n", kProg, dir.c_str());
    return 1;
  }
  std::printf("%zu %llu\n", list.size(), static_cast<unsigned long long>(largest));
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

std::string where(const std::vector<Entry> &manifest, long k, const char *name) {
  if (k < 1 || static_cast<size_t>(k) > manifest.size()) return "";
  const Entry &e = manifest[static_cast<size_t>(k) - 1];
  const long first = e.chunk.first_line, last = first + std::max(e.lines, 1L) - 1;
  return " (lines " + std::to_string(first) + "-" + std::to_string(last) + " of " + name + ")";
}

long lines_before(const std::vector<Entry> &manifest, long k) {
  if (k < 1 || static_cast<size_t>(k) > manifest.size()) return 0;
  return manifest[static_cast<size_t>(k) - 1].chunk.first_line - 1;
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
    entries += std::to_string(k) + job.line.substr(job.line.find('\t')) + "\n";
    std::string err;
    read_file(file(dir, "out", seq, ".err"), err);
    long long bytes;
    const std::string text = chunks::messages(err, name, lines_before(manifest, k), bytes);
    const bool whole = k == 0 || (static_cast<size_t>(k) <= manifest.size() &&
                                  bytes == static_cast<long long>(manifest[k - 1].chunk.length));
    if (job.ok() && whole) {
      if (k == 0) continue;  // the run of an empty file: nothing to keep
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
      const bool known = k >= 1 && static_cast<size_t>(k) <= manifest.size();
      status = bytes < 0 || !known
                   ? std::string("exit status 0, but the job did not report its chunk")
                   : "a chunk of " + std::to_string(bytes) + " bytes instead of " +
                         std::to_string(manifest[static_cast<size_t>(k) - 1].chunk.length);
    }
    std::string chunk = k == 0 ? "the run" : "chunk " + std::to_string(k);
    std::fprintf(stderr, "%s: %s%s failed on %s with %s:\n", kProg, chunk.c_str(),
                 where(manifest, k, name).c_str(), host.c_str(), status.c_str());
    std::fwrite(text.data(), 1, text.size(), stderr);
    if (!text.empty() && text.back() != '\n') std::fputc('\n', stderr);
  }
  if (joblog != "-") {
    const bool fresh = !exists(joblog);
    std::ofstream out(joblog, std::ios::app | std::ios::binary);
    if (fresh) out << log.substr(0, log.find('\n') + 1);  // the header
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
  FILE *out = std::fopen(outfile, "wb");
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
      std::fclose(out);
      return 1;
    }
    ok = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  }
  if (std::fclose(out) != 0 || !ok) {
    std::fprintf(stderr, "%s: couldn't write %s\n", kProg, outfile);
    return 1;
  }
  // The messages of the chunks in file order, their summaries of refused lines added up into
  // one after them, as a single run gives it.
  chunks::RefusedSummary total, one;
  for (size_t k = 1; k <= manifest.size(); ++k) {
    if (!read_file(file(dir, "done", static_cast<long>(k), ".err"), text)) continue;
    long long bytes;
    const std::string m =
        chunks::messages(text, name, lines_before(manifest, static_cast<long>(k)), bytes);
    for (size_t at = 0; at < m.size();) {
      const size_t nl = m.find('\n', at);
      const size_t end = nl == std::string::npos ? m.size() : nl + 1;
      const std::string_view line(m.data() + at, end - at);
      if (chunks::parse_refused_summary(line, one)) {
        total.program = one.program;
        total.result = one.result;
        total.refused += one.refused;
      } else {
        std::fwrite(line.data(), 1, line.size(), stderr);
      }
      at = end;
    }
  }
  if (read_file(dir + "/stop", text)) std::fputs(text.c_str(), stderr);
  if (total.refused > 0) {
    uint64_t lines = 0;
    for (const Entry &e : manifest) lines += static_cast<uint64_t>(e.lines);
    std::fputs(text::refused_summary(total.program, total.refused, lines, total.result).c_str(),
               stderr);
  }
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "split" && argc == 5) return split_file(argv[2], argv[3], argv[4]);
  if (mode == "pending" && argc == 4) return pending(argv[2], std::atol(argv[3]));
  if (mode == "harvest" && argc == 6) {
    return harvest(argv[2], argv[3], argv[4], std::string(argv[5]) == "report");
  }
  if (mode == "join" && argc == 5) return join(argv[2], argv[3], argv[4]);
  std::fprintf(stderr,
               "usage: partscore-chunks split PARTFILE DIR SIZE\n"
               "       partscore-chunks pending DIR MAX\n"
               "       partscore-chunks harvest DIR NAME JOBLOG|- report|quiet\n"
               "       partscore-chunks join DIR NAME OUTFILE\n");
  return 2;
}
