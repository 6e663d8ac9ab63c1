// The test host: matrix storage, the host functions declared in mex.h, and the call of a
// plug-in's mexFunction with its output, printed text and raised error captured.
#include "mexhost.hpp"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <set>
#include <utility>

// Plug-ins hold this type by pointer only and read it through the mxGet and mxIs functions. A null
// re marks a matrix that has a size but no values. A matrix with no elements still has a non-null
// re, because new double[0] returns a pointer, so empty and unbacked stay distinct in readable().
struct mxArray_tag {
  mexhost::ClassId cls = mexhost::ClassId::Double;
  bool complex = false;
  bool sparse = false;
  std::size_t m = 0;
  std::size_t n = 0;
  // Exactly m * n values for a backed double matrix (so that a read past the end is a heap
  // overflow that the sanitizers see); none otherwise.
  std::unique_ptr<double[]> re;
};

// The arrays outlive a call, so outputs can be read until they are released or the session ends.
// The other members describe one call and are reset when the next begins. created_in_call only
// points into arrays and owns nothing.
struct mexhost::Session::State {
  std::vector<std::unique_ptr<mxArray>> arrays;
  std::set<const mxArray *> created_in_call;
  std::string printed;
  std::optional<Raised> raised;
  std::vector<Raised> warnings;
  std::vector<std::string> faults;
};

namespace {

using mexhost::ClassId;
using State = mexhost::Session::State;

// The session whose call is running; the host functions act on it.
State *active = nullptr;

// Unwinds the plug-in after mexErrMsgIdAndTxt, like a host that does not return.
struct RaiseSignal {};
// Unwinds the plug-in after a breach of the host contract.
struct FaultSignal {};

[[noreturn]] void outside_call(const char *function) {
  std::fprintf(stderr, "mexhost: %s called outside a call of mexFunction\n", function);
  std::abort();
}

// Aborts instead of throwing when no call is running, because the signals below are caught only
// inside Session::call.
State &current(const char *function) {
  if (active == nullptr) outside_call(function);
  return *active;
}

// The breach is noted before the throw, so the handler in Session::call has nothing left to
// record.
[[noreturn]] void fault(const char *function, const std::string &what) {
  current(function).faults.push_back(std::string(function) + ": " + what);
  throw FaultSignal{};
}

// Formats in two passes, the first only measuring. A va_list cannot be reused once vsnprintf has
// consumed it, hence the copy. For "%d\n" with 1000 the size is 5, the buffer takes 6 for the
// terminating zero, and the text is cut back to 5. An empty result or a formatting error gives an
// empty string.
std::string format_text(const char *format, va_list args) {
  va_list again;
  va_copy(again, args);
  const int size = std::vsnprintf(nullptr, 0, format, args);
  std::string text;
  if (size > 0) {
    text.resize(static_cast<std::size_t>(size) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    text.resize(static_cast<std::size_t>(size));
  }
  va_end(again);
  return text;
}

std::unique_ptr<mxArray> make_double(std::size_t m, std::size_t n) {
  auto a = std::make_unique<mxArray>();
  a->m = m;
  a->n = n;
  // The trailing parentheses set every value to 0, which callers rely on when they give no values.
  a->re.reset(new double[m * n]());
  return a;
}

bool readable(const mxArray *a) {
  return a->cls == ClassId::Double && !a->complex && !a->sparse && a->re;
}

}  // namespace

extern "C" {

mwSize mxGetM(const mxArray *a) {
  return a->m;
}
mwSize mxGetN(const mxArray *a) {
  return a->n;
}
size_t mxGetNumberOfElements(const mxArray *a) {
  return a->m * a->n;
}
bool mxIsDouble(const mxArray *a) {
  return a->cls == ClassId::Double;
}
bool mxIsComplex(const mxArray *a) {
  return a->complex;
}
bool mxIsSparse(const mxArray *a) {
  return a->sparse;
}

double *mxGetPr(const mxArray *a) {
  if (!readable(a)) fault("mxGetPr", "the matrix holds no real full double values");
  return a->re.get();
}

mxArray *mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity complexity) {
  State &s = current("mxCreateDoubleMatrix");
  // Checked before the matrix is made, so a refused request leaves nothing in the session.
  if (complexity != mxREAL) fault("mxCreateDoubleMatrix", "only real matrices are supported");
  s.arrays.push_back(make_double(m, n));
  // Session::call looks outputs up in this set, so an input handed back as an output is reported.
  s.created_in_call.insert(s.arrays.back().get());
  return s.arrays.back().get();
}

int mexPrintf(const char *format, ...) {
  State &s = current("mexPrintf");
  va_list args;
  va_start(args, format);
  const std::string text = format_text(format, args);
  va_end(args);
  s.printed += text;
  return static_cast<int>(text.size());
}

void mexWarnMsgIdAndTxt(const char *id, const char *format, ...) {
  State &s = current("mexWarnMsgIdAndTxt");
  va_list args;
  va_start(args, format);
  s.warnings.push_back(mexhost::Raised{id, format_text(format, args)});
  va_end(args);
}

void mexErrMsgIdAndTxt(const char *id, const char *format, ...) {
  State &s = current("mexErrMsgIdAndTxt");
  va_list args;
  va_start(args, format);
  // Stored before the throw, so the error is known even if the plug-in catches the signal itself
  // and returns normally; Session::call then reports that as a fault.
  s.raised = mexhost::Raised{id, format_text(format, args)};
  va_end(args);
  throw RaiseSignal{};
}

}  // extern "C"

namespace mexhost {

Session::Session() : state_(std::make_unique<State>()) {}
// Defined here because unique_ptr needs the complete State to destroy it, and the header only
// declares that type.
Session::~Session() = default;

const mxArray *Session::matrix(std::size_t m, std::size_t n, const std::vector<double> &values) {
  auto a = make_double(m, n);
  // No values means the zeros of make_double stay. Otherwise the count must match exactly, so a
  // 3-by-2 matrix takes six values.
  if (!values.empty()) {
    if (values.size() != m * n) {
      std::fprintf(stderr, "mexhost: %zu values given for a %zu-by-%zu matrix\n", values.size(), m,
                   n);
      std::abort();
    }
    std::copy(values.begin(), values.end(), a->re.get());
  }
  state_->arrays.push_back(std::move(a));
  return state_->arrays.back().get();
}

const mxArray *Session::column(const std::vector<double> &values) {
  return matrix(values.size(), 1, values);
}

const mxArray *Session::other(ClassId cls, std::size_t m, std::size_t n, bool complex,
                              bool sparse) {
  // re stays null, so mxGetPr faults on this matrix whatever its class. unbacked() uses this for a
  // plain double matrix of any size without allocating its values.
  auto a = std::make_unique<mxArray>();
  a->cls = cls;
  a->complex = complex;
  a->sparse = sparse;
  a->m = m;
  a->n = n;
  state_->arrays.push_back(std::move(a));
  return state_->arrays.back().get();
}

const mxArray *Session::unbacked(std::size_t m, std::size_t n) {
  return other(ClassId::Double, m, n);
}

CallResult Session::call(int nlhs, const std::vector<const mxArray *> &inputs) {
  // active is shared by all sessions, so a second session cannot start a call while one runs
  // either.
  if (active != nullptr) {
    std::fprintf(stderr, "mexhost: a call is already running\n");
    std::abort();
  }
  State &s = *state_;
  s.created_in_call.clear();
  s.printed.clear();
  s.raised.reset();
  s.warnings.clear();
  s.faults.clear();

  // Room for max(nlhs, 1) outputs, as a host gives; the plug-in may set plhs[0] even when
  // nlhs is 0 (the answer variable).
  std::vector<mxArray *> plhs(static_cast<std::size_t>(std::max(nlhs, 1)), nullptr);
  std::vector<const mxArray *> prhs(inputs);

  active = &s;
  bool returned = false;
  try {
    mexFunction(nlhs, plhs.data(), static_cast<int>(prhs.size()), prhs.data());
    returned = true;
  } catch (const RaiseSignal &) {
  } catch (const FaultSignal &) {
  } catch (const std::exception &e) {
    s.faults.push_back(std::string("a C++ exception left mexFunction: ") + e.what());
  } catch (...) {
    s.faults.push_back("an exception of unknown type left mexFunction");
  }
  // Reached after a normal return and after each handler above; left set, it would make the next
  // call abort.
  active = nullptr;
  if (returned && s.raised) s.faults.push_back("mexFunction returned after raising an error");

  CallResult result;
  result.outputs.assign(plhs.size(), nullptr);
  // After a raised error the outputs stay null, even those the plug-in had already set.
  if (!s.raised) {
    for (std::size_t k = 0; k < plhs.size(); ++k) {
      if (plhs[k] != nullptr && s.created_in_call.count(plhs[k]) == 0)
        s.faults.push_back("output " + std::to_string(k + 1) + " was not created in the call");
      result.outputs[k] = plhs[k];
    }
  }
  // The texts are copied and survive the next call, while the output pointers still refer to
  // matrices owned by the session.
  result.printed = s.printed;
  result.error = s.raised;
  result.warnings = s.warnings;
  result.faults = s.faults;
  return result;
}

void Session::release(const mxArray *a) {
  auto &arrays = state_->arrays;
  // Erasing the owning pointer frees the matrix. A pointer that this session does not own changes
  // nothing.
  arrays.erase(std::remove_if(arrays.begin(), arrays.end(),
                              [a](const std::unique_ptr<mxArray> &p) { return p.get() == a; }),
               arrays.end());
  state_->created_in_call.erase(a);
}

std::size_t rows(const mxArray *a) {
  return a->m;
}
std::size_t cols(const mxArray *a) {
  return a->n;
}

std::vector<double> values(const mxArray *a) {
  // An unreadable matrix gives the same empty vector as one without elements.
  if (!readable(a)) return {};
  return std::vector<double>(a->re.get(), a->re.get() + a->m * a->n);
}

}  // namespace mexhost
