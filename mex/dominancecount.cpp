// c = dominancecount(x, y): for every row of the score columns x and y, the number of rows
// that it dominates (see dominance/dominance.hpp for the rule).
//
// x is a real double m-by-n matrix of which only the first m values (its first column) are
// read; y is a real double matrix with at least m values, of which the first m are read.
// c is a new m-by-n double matrix whose first column holds the counts; further columns are 0.
// Prints "%d\n" for every multiple of 1000 below m as progress. An x of one row and several
// columns is counted as the one row it is, with the warning "dominancecount:rowVector".
//
// A thin adapter over dominance::count_fast, built unchanged in this folder by Octave's
// `mkoctfile --mex -I../dominance dominancecount.cpp` and MATLAB's
// `mex -I../dominance dominancecount.cpp`. Bad calls raise errors with identifiers
// "dominancecount:...". Defining DOMINANCECOUNT_QUADRATIC builds the m^2 form instead, for
// benchmarks.
#include <cstddef>
#include <cstdint>

#include "dominance.hpp"
#include "mex.h"

namespace {

enum { IN_X, IN_Y, IN_END };
enum { OUT_C, OUT_END };

const std::size_t kMaxRows = 2147483647;  // row numbers are signed 32-bit integers
const std::int32_t kProgressStep = 1000;

bool is_real_double_matrix(const mxArray *a) {
  return mxIsDouble(a) && !mxIsComplex(a) && !mxIsSparse(a);
}

// Counts into c; false when the working memory could not be had. No host call happens
// here, and no exception leaves.
bool count_rows(const double *x, const double *y, std::int32_t m, double *c) {
  try {
#ifdef DOMINANCECOUNT_QUADRATIC
    dominance::count_quadratic(x, y, m, c);
#else
    dominance::count_fast(x, y, m, c);
#endif
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  if (nrhs < IN_END) {
    mexErrMsgIdAndTxt("dominancecount:notEnoughInputs",
                      "Two inputs, x and y, are needed; %d given.", nrhs);
    return;
  }
  if (nlhs > OUT_END) {
    mexErrMsgIdAndTxt("dominancecount:tooManyOutputs", "There is one output; %d requested.", nlhs);
    return;
  }
  if (!is_real_double_matrix(prhs[IN_X])) {
    mexErrMsgIdAndTxt("dominancecount:notRealDouble",
                      "Input 1 (x) must be a real, full double matrix.");
    return;
  }
  if (!is_real_double_matrix(prhs[IN_Y])) {
    mexErrMsgIdAndTxt("dominancecount:notRealDouble",
                      "Input 2 (y) must be a real, full double matrix.");
    return;
  }

  const mwSize m = mxGetM(prhs[IN_X]);
  const mwSize n = mxGetN(prhs[IN_X]);
  // The rows counted are the values of the first column; an m-by-0 x has none.
  const std::size_t rows = n == 0 ? 0 : static_cast<std::size_t>(m);
  if (rows > kMaxRows) {
    mexErrMsgIdAndTxt(
        "dominancecount:tooManyRows", "Input 1 (x) has %llu rows; at most %llu rows are supported.",
        static_cast<unsigned long long>(rows), static_cast<unsigned long long>(kMaxRows));
    return;
  }
  const std::size_t yvalues = mxGetNumberOfElements(prhs[IN_Y]);
  if (yvalues < rows) {
    mexErrMsgIdAndTxt("dominancecount:tooFewValues",
                      "Input 2 (y) has %llu values but needs one for each of the %llu rows "
                      "of input 1 (x).",
                      static_cast<unsigned long long>(yvalues),
                      static_cast<unsigned long long>(rows));
    return;
  }

  // A row vector x is almost always a column of candidates passed the wrong way round.
  if (m == 1 && n > 1) {
    mexWarnMsgIdAndTxt("dominancecount:rowVector",
                       "x is 1-by-%llu: candidates are rows, pass column vectors "
                       "(x(:), y(:)); counted as one row.",
                       static_cast<unsigned long long>(n));
  }

  plhs[OUT_C] = mxCreateDoubleMatrix(m, n, mxREAL);
  if (rows == 0) return;
  const std::int32_t count = static_cast<std::int32_t>(rows);

  // The progress lines are printed first; the counting does not go row by row.
  for (std::int64_t i = 0; i < count; i += kProgressStep) mexPrintf("%d\n", static_cast<int>(i));

  if (!count_rows(mxGetPr(prhs[IN_X]), mxGetPr(prhs[IN_Y]), count, mxGetPr(plhs[OUT_C]))) {
    mexErrMsgIdAndTxt("dominancecount:outOfMemory", "Not enough memory to count %d rows.",
                      static_cast<int>(count));
  }
}
