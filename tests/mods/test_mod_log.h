/* The call log every test mod writes: one line "<MOD_NAME> <text>" per call, appended to the file
   named by TEZMO_TEST_MOD_LOG (nothing when it is not set). Include after defining MOD_NAME. */

#ifndef TEZMO_TEST_MOD_LOG_H
#define TEZMO_TEST_MOD_LOG_H

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

#define TEXT_OF(x) #x
#define TEXT(x) TEXT_OF (x)

static void logLine (const char* format, ...)
{
    const char* path = getenv ("TEZMO_TEST_MOD_LOG");
    if (path == NULL)
        return;
    FILE* f = fopen (path, "a");
    if (f == NULL)
        return;
    fputs (TEXT (MOD_NAME) " ", f);
    va_list args;
    va_start (args, format);
    vfprintf (f, format, args);
    va_end (args);
    fputc ('\n', f);
    fclose (f);
}

#endif
