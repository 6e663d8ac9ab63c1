/*
 * Defines the storage that kFileOptions points into and parameters_getps fills.
 */
#include "params.h"

CostParams ps;
