// Command line of scorecomplexity.
#pragma once

// Gives every field of ps its default, registers the twelve options, processes the command line
// into ps and releases the option registry.
void parameters_getps(int *argc, char ***argv);
