// The files of partscore-partitions besides the tables: the partition files it reads (the lines
// to check, the partitions to leave out, the attested ones, the sizes to match), read through
// the programs' partition reader, and the partition file it writes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "partitions/seen.h"
#include "partitions/world.h"
#include "pipeline/output.h"
#include "pipeline/partitions.h"

namespace partitions {

inline constexpr char kProgram[] = "partscore-partitions";

// Calls f for every partition line of the file of that name ("-": standard input, gzip read as
// its text) up to its end or a line whose first token begins with "A"; option names the file in
// messages ("exclude <name>"). Returns the message of a failure (with its line end), or empty;
// a line with a token that is not a whole number is such a failure.
// The warning about text after an "A" line goes to standard error.
std::string read_partition_file(const std::string &name, const std::string &option,
                                const std::function<void(const pipeline::PartitionLine &)> &f);

// Adds the partitions of the file of that name (option "exclude") to exclude, each given by its
// numbers ascending and tagged -1; a line that names no category of w is left out.
std::string load_exclude(const std::string &name, const World &w, Seen &exclude);

// The category numbers of a line, ascending; false when one is not in 1..ncategories.
bool sorted_numbers(const pipeline::PartitionLine &p, long ncategories,
                    std::vector<uint32_t> &numbers);

// Appends the numbers, separated by spaces, and a line end.
void append_line(std::string &out, std::span<const uint32_t> numbers);

// The partition file written: "-" is standard output. Lines are gathered and written whole.
class LineOutput {
 public:
  // Opens (creates or truncates) the file; error() tells whether that failed.
  explicit LineOutput(const std::string &name);
  ~LineOutput();
  LineOutput(const LineOutput &) = delete;
  LineOutput &operator=(const LineOutput &) = delete;

  // The message of a file that could not be opened or written, or empty.
  const std::string &error() const { return error_; }

  // Text to write: whole lines. False once writing has failed.
  bool add(std::string_view text);
  // Writes what is gathered. False once writing has failed.
  bool flush();
  // Flushes and closes; false once writing has failed.
  bool close();

 private:
  void failed(int err);

  std::string name_;
  int fd_ = -1;
  bool owned_ = false;
  std::unique_ptr<pipeline::ResultFile> file_;
  std::string pending_;
  std::string error_;
};

}  // namespace partitions
