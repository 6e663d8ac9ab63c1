// A small MEX host for unit tests: it owns the matrices, calls a plug-in's mexFunction the way
// MATLAB or Octave would, captures what the plug-in prints through mexPrintf, the warnings it
// issues through mexWarnMsgIdAndTxt and the error it raises through mexErrMsgIdAndTxt, and
// notes every breach of the host contract (a C++ exception leaving mexFunction, returning
// after raising an error, an output the host did not create, reading the values of a matrix
// that is not double).
#ifndef PARTSCORE_TESTHOST_MEXHOST_HPP
#define PARTSCORE_TESTHOST_MEXHOST_HPP

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mex.h"

namespace mexhost {

enum class ClassId { Double, Single, Char, Logical, Int32, Cell };

struct Raised {
  std::string id;
  std::string message;
};

struct CallResult {
  std::vector<const mxArray *> outputs;  // plhs after the call, nullptr where unset
  std::string printed;                   // everything printed through mexPrintf
  std::optional<Raised> error;           // the error raised, if any
  std::vector<Raised> warnings;          // the warnings issued, in order
  std::vector<std::string> faults;       // breaches of the host contract; empty when none
};

// Owns every matrix made by the test or created by the plug-in during a call, until it ends.
// One session calls at a time.
class Session {
 public:
  Session();
  ~Session();
  Session(const Session &) = delete;
  Session &operator=(const Session &) = delete;

  // A real double m-by-n matrix with the given column-major values (all 0 when empty).
  const mxArray *matrix(std::size_t m, std::size_t n, const std::vector<double> &values = {});
  // A column of the given values.
  const mxArray *column(const std::vector<double> &values);
  // A matrix of another class, or a complex or sparse double one. Its values are not
  // readable through mxGetPr.
  const mxArray *other(ClassId cls, std::size_t m, std::size_t n, bool complex = false,
                       bool sparse = false);
  // A double matrix that reports its size but holds no values (for huge shapes).
  const mxArray *unbacked(std::size_t m, std::size_t n);

  CallResult call(int nlhs, const std::vector<const mxArray *> &inputs);

  // Destroys a matrix of this session (for long runs of calls); its pointer becomes invalid.
  void release(const mxArray *a);

  struct State;

 private:
  std::unique_ptr<State> state_;
};

std::size_t rows(const mxArray *a);
std::size_t cols(const mxArray *a);
std::vector<double> values(const mxArray *a);  // column-major

}  // namespace mexhost

#endif
