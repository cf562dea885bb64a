// The command line. Pure code, no platform calls.
#ifndef TABREPORT_ARGUMENTS_H
#define TABREPORT_ARGUMENTS_H

#include <stdint.h>

struct Arguments {
    bool help;              // --help or /?, alone
    uint32_t penSeconds;    // --pen [SECONDS]; 0 without
    const wchar_t *output;  // -o FILE or --output FILE; NULL without
};

// Reads the arguments that follow the program's name, each option at most
// once and in any order: --pen takes a following argument that does not
// begin with "-" as its SECONDS; -o needs a FILE, which may not be empty or
// begin with "-". False for anything else.
bool ParseArguments(int count, const wchar_t *const *args, Arguments *parsed);

#endif
