// The report's files and the program's wide texts: a file is written as
// text, with the very bytes standard output would get, and its name, a
// folder's name or the system's reason may hold any character.
#ifndef TABREPORT_OUTPUT_H
#define TABREPORT_OUTPUT_H

#include <windows.h>
#include <stdio.h>

// Room for the system's reason for an error.
#define REASON_SIZE 512

// Creates the file `name` to write a report into: `creation` CREATE_ALWAYS
// replaces a file of that name, CREATE_NEW never touches one. NULL, with
// the system's error code in *error, when it cannot be created.
FILE *CreateOutput(const wchar_t *name, DWORD creation, DWORD *error);

// Writes what is left and closes the file; answers 0 when all of it was
// written, else the system's error code, after deleting the file from its
// disk so that no part of a report is left looking whole.
DWORD CloseOutput(FILE *file, const wchar_t *name);

// The system's text for an error code, on one line.
void ErrorText(DWORD error, wchar_t *text, size_t size);

// Writes text to a standard handle (STD_OUTPUT_HANDLE, STD_ERROR_HANDLE): a
// console shows it as it is; a file or pipe gets it in the ANSI code page.
void PutText(DWORD standardHandle, const wchar_t *text);

#endif
