// The work folder of a run of partscore-parallel: the chunk files cut from the partition file
// with their list (manifest) and checksums, the results of the chunks that finished (done.<k>
// and their messages done.<k>.err), and their join into the result file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "parallel/chunks.h"

namespace parallel {

// DIR/<stem>.<n><suffix>.
std::string file(const std::string &dir, const char *stem, long n, const char *suffix = "");

// The whole content of a file; false when it cannot be read.
bool read_file(const std::string &path, std::string &text);

// DIR/manifest: "<k> <offset> <length> <first line> <lines> <checksum> <bytes>" per chunk, k
// from 1.
std::vector<Chunk> read_manifest(const std::string &dir);

// DIR/input: the checksum of the whole input, the line that ends the partitions and whether
// text follows it.
struct Input {
  std::string checksum;
  long stop_line = 0;
  bool text_after = false;
};
bool read_input(const std::string &dir, Input &in);

// Reads PARTFILE ("-": standard input; gzip-compressed or plain) as the programs do, cuts it
// where they stop reading and splits the rest into DIR/part.<k> of about size bytes, with
// DIR/manifest and DIR/input. stop() is asked between pieces and ends the cut when true.
// Returns the number of chunks and the size of the largest, or nothing after its message.
struct Split {
  size_t chunks = 0;
  uint64_t largest = 0;
};
std::optional<Split> split_file(const std::string &partfile, const std::string &dir, uint64_t size,
                                const std::function<bool()> &stop);

// The checksum of the whole input as split_file writes it into DIR/input; nothing after its
// message when it cannot be read.
std::optional<std::string> checksum_file(const std::string &partfile);

// Whether every chunk file left in DIR (of a chunk without results) matches its checksum.
bool verify(const std::string &dir, const std::vector<Chunk> &manifest);

// "lines <first>-<last> of <name>" of chunk k.
std::string lines_of(const std::vector<Chunk> &manifest, long k, const std::string &name);
// The lines of the partition file before chunk k.
long lines_before(const std::vector<Chunk> &manifest, long k);

// Writes the results of all chunks joined to out (named shown in a message) and their messages
// to standard error as a single run writes them, with one summary of refused lines for the
// whole file. False after its message when a result is missing or out cannot be written.
bool join(const std::string &dir, const std::string &name, FILE *out, const std::string &shown);

}  // namespace parallel
