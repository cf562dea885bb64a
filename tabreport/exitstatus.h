// tabreport's exit status, as its usage text tells it.
#ifndef TABREPORT_EXITSTATUS_H
#define TABREPORT_EXITSTATUS_H

#define EXIT_REPORTED    0
#define EXIT_NO_DRIVER   1
#define EXIT_USAGE       2
#define EXIT_NOT_WRITTEN 3
#define EXIT_NO_CONTEXT  4

#endif
