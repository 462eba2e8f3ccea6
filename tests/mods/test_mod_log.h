/* The call log every test mod writes: one line "<MOD_NAME> <text>" per call, appended to the file
   named by TEZMO_TEST_MOD_LOG while that file exists (nothing when it is not set or not there: the
   tests switch logging on and off by making and removing it). Each line goes out in one write,
   without stdio, so lines from several threads stay whole. Include after defining MOD_NAME. */

#ifndef TEZMO_TEST_MOD_LOG_H
#define TEZMO_TEST_MOD_LOG_H

#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#define TEXT_OF(x) #x
#define TEXT(x) TEXT_OF (x)

static void logLine (const char* format, ...)
{
    const char* path = getenv ("TEZMO_TEST_MOD_LOG");
    if (path == NULL)
        return;
    const int fd = open (path, O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0)
        return;

    char line[2048];
    int length = snprintf (line, sizeof (line), "%s ", TEXT (MOD_NAME));
    va_list args;
    va_start (args, format);
    const int text = vsnprintf (line + length, sizeof (line) - (size_t) length - 1, format, args);
    va_end (args);
    length += text < 0 ? 0 : text;
    if (length > (int) sizeof (line) - 2)
        length = (int) sizeof (line) - 2;
    line[length++] = '\n';
    (void) ! write (fd, line, (size_t) length);
    close (fd);
}

#endif
