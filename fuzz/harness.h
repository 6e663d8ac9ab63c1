// Shared by the fuzz targets: the library's exits turned into an exception the target catches,
// quiet standard streams, and small helpers for inputs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace fuzz {

// Thrown instead of ending the process when the Options library exits (its function opt_exit
// is wrapped at link time, ld --wrap=opt_exit).
struct LibraryExit {};

// Reports a broken property: prints the message and aborts, so the fuzzer keeps the input.
[[noreturn]] void fail(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

// Standard input as the library sees it: the given bytes (empty when none), until the end of
// the scope.
class StdinFrom {
 public:
  explicit StdinFrom(std::string_view bytes);
  ~StdinFrom();
  StdinFrom(const StdinFrom &) = delete;
  StdinFrom &operator=(const StdinFrom &) = delete;

 private:
  std::string bytes_;
  FILE *saved_;
};

// A regular file holding the given bytes (in memory, memfd), open for reading from its start.
// path() names it for functions that open files by name.
class MemFile {
 public:
  explicit MemFile(std::string_view bytes);
  ~MemFile();
  MemFile(const MemFile &) = delete;
  MemFile &operator=(const MemFile &) = delete;
  FILE *fp() const { return fp_; }
  const std::string &path() const { return path_; }

 private:
  FILE *fp_ = nullptr;
  std::string path_;
};

// Moves into a private empty folder once, so that file names in inputs (which the targets keep
// free of '/') touch nothing else; returns false if that failed.
bool in_private_folder();
// Removes the files that an input wrote into the private folder.
void clear_private_folder();

}  // namespace fuzz
