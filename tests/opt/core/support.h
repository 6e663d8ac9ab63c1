// Shared helpers of the Options library core tests: a clean library state per test, owned
// argument vectors and capture of the warning channel.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "opt_core.h"

// Resets the registry and every library setting that a test may change.
inline void reset_library() {
  opt_free();
  opt_program_name.reset();
  opt_fileflag = 0;
  opt_menuflag = 0;
  opt_menu_enabled = 1;
  opt_exit_number = 0;
  opt_array_delim = ',';
  opt_run_fcn = nullptr;
  opt_main_fcn = nullptr;
  opt_quit_fcn = nullptr;
  opt_additional_usage_fcn = nullptr;
}

class OptCore : public ::testing::Test {
 protected:
  void SetUp() override { reset_library(); }
  void TearDown() override { reset_library(); }
};

// An argument vector whose words the test owns and the library may change in place.
class Argv {
 public:
  Argv(std::initializer_list<std::string> words) : words_(words) { build(); }
  explicit Argv(std::vector<std::string> words) : words_(std::move(words)) { build(); }
  Argv(const Argv &) = delete;
  Argv &operator=(const Argv &) = delete;
  int argc() const { return static_cast<int>(words_.size()); }
  char **argv() { return ptrs_.data(); }

 private:
  void build() {
    for (std::string &w : words_) ptrs_.push_back(w.data());
    ptrs_.push_back(nullptr);
  }
  std::vector<std::string> words_;
  std::vector<char *> ptrs_;
};

// The words of a vector as strings.
inline std::vector<std::string> words_of(int argc, char **argv) {
  std::vector<std::string> out;
  for (int i = 0; i < argc; ++i) out.emplace_back(argv[i]);
  return out;
}

// Runs f and returns what it wrote on the standard error stream.
template <class F>
std::string stderr_of(F &&f) {
  ::testing::internal::CaptureStderr();
  f();
  return ::testing::internal::GetCapturedStderr();
}
