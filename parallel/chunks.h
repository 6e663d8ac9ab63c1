// What partscore-parallel needs to split a partition file into chunks and join their results:
// where the programs stop reading, the chunks, the job log of GNU parallel, and the messages of
// a chunk run translated so that they name the lines of the whole file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace chunks {

// Where both programs stop reading the partition file: the bytes in front of the first line
// whose first token begins with 'A' (tokens separated by any white space), or the whole file;
// that line's number (0: none) and whether anything but white space follows it (the programs
// then warn about it).
struct Stop {
  uint64_t bytes = 0;
  long line = 0;
  bool text_after = false;
};
Stop find_stop(int fd);

// The number of bytes of find_stop.
uint64_t cut_offset(FILE *fp);

// Whether a message line is the programs' summary of refused lines ("<program>: K of M lines
// refused (scored R); see the messages above"), and its parts.
struct RefusedSummary {
  std::string program, result;
  uint64_t refused = 0, lines = 0;
};
bool parse_refused_summary(std::string_view line, RefusedSummary &out);

// A chunk size in bytes with GNU parallel's suffixes: k, m, g are powers of 1000, K, M, G
// powers of 1024. Nothing for a malformed or zero size.
std::optional<uint64_t> parse_size(std::string_view text);

// One chunk of the partition file: its bytes and the number of its first line.
struct Chunk {
  uint64_t offset = 0, length = 0;
  long first_line = 1;
};

// Cuts the first bytes of a file into chunks at line ends: each chunk ends at the first line end
// at or after size bytes from its start (a longer line stays whole), the last one at bytes.
// Calls write(number, data, n) with the data of every chunk (numbered from 1), in pieces; a
// false result stops. Returns false on a read error, a file shorter than bytes, or a stop.
bool split(FILE *fp, uint64_t bytes, uint64_t size, std::vector<Chunk> &out,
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

// The first line that a chunk run writes on standard error: its chunk's size and file name.
inline constexpr std::string_view kMarker = "partscore-parallel-chunk ";

// One message line of a chunk run as it would read in a run on the whole file: the chunk's file
// name replaced by name, and the line number after the partition file's label shifted by
// before (the lines in front of the chunk; -1: not shifted). Labels: "partfile <file>"
// (scorecomplexity) and "partitions" (scorecost), each optionally after "warning: " and
// followed by an optional ':'.
std::string translate(std::string_view message, std::string_view chunkfile, std::string_view name,
                      long before);

// The messages of one chunk run (the contents of its standard error) without the marker line,
// translated; bytes is set to the chunk size of the marker (-1 without one).
std::string messages(std::string_view text, std::string_view name, long before, long long &bytes);

}  // namespace chunks
