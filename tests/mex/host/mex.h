/* The MEX interface as a plug-in sees it, for the test host of this folder: the matrix type,
 * the host functions a plug-in calls and the entry point it exports. Written from what the
 * dominancecount plug-in expects of its host; mexhost.hpp is the host's side. */
#ifndef PARTSCORE_TESTHOST_MEX_H
#define PARTSCORE_TESTHOST_MEX_H

#include <stddef.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#if defined(__GNUC__)
#define MEXHOST_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define MEXHOST_PRINTF(fmt, args)
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct mxArray_tag mxArray; /* defined by the host */
typedef size_t mwSize;
typedef enum { mxREAL = 0, mxCOMPLEX = 1 } mxComplexity;

mwSize mxGetM(const mxArray *a);                /* rows */
mwSize mxGetN(const mxArray *a);                /* columns (all dimensions after the first) */
size_t mxGetNumberOfElements(const mxArray *a); /* values */
bool mxIsDouble(const mxArray *a);
bool mxIsComplex(const mxArray *a);
bool mxIsSparse(const mxArray *a);
double *mxGetPr(const mxArray *a); /* real values, column-major */
mxArray *mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity complexity); /* all 0 */

int mexPrintf(const char *format, ...) MEXHOST_PRINTF(1, 2);
/* Issues a warning in the host and returns to the plug-in. */
void mexWarnMsgIdAndTxt(const char *id, const char *format, ...) MEXHOST_PRINTF(2, 3);
/* Raises an error in the host; does not return to the plug-in. */
void mexErrMsgIdAndTxt(const char *id, const char *format, ...) MEXHOST_PRINTF(2, 3);

/* Exported by the plug-in. */
void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]);

#ifdef __cplusplus
}
#endif

#endif
