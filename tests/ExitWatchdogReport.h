#pragma once

// The pieces of the exit watchdog's report (ExitWatchdog.h), shared by its files: the threads and
// their stacks (ExitWatchdogThreads.cpp), the files the frames are in (ExitWatchdogMaps.cpp) and
// the frames' names (ExitWatchdogNames.cpp).
//
// Once the watchdog fires, the other threads stand wherever they hung, maybe inside malloc or
// holding the dynamic loader's lock: from then on nothing here allocates, takes a lock of the C
// library's or asks the loader. Everything it needs is made when it is armed, and what it fills
// is static. Each wait has an end.

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

namespace tezmo::test::exitWatchdog::report
{

constexpr int maxFrames = 64;

struct Stack
{
    pid_t tid = 0;
    int count = 0;   // frames; 0 when the thread did not answer
    int first = 0;   // the interrupted frame: those before it are the signal handler's
    void* frames[maxFrames] {};
    char name[32] {};
};

//==============================================================================
// Writing without the C library's buffers, and the clock.
void writeAll (const char* text, size_t size);
void say (const char* format, ...) __attribute__ ((format (printf, 1, 2)));
int64_t nowMs();

//==============================================================================
// The process's threads.
pid_t currentTid();
void readThreadName (pid_t tid, char* name, size_t size);

/** The process's threads, the main thread first. */
int listThreads (pid_t* tids, int capacity);

/** Made ready when the watchdog is armed: the signal each thread answers with its stack. False
    when it could not be. */
bool prepareStackRequests();

enum class Answer { given, gone, none };

/** Asks the thread stack.tid for its stack and waits up to waitMs for it to write it into
    `stack`. A thread that answered stays in the signal handler for good: let go, a thread hung
    in the exit could finish it and end the process with its own exit code. */
Answer askForStack (Stack& stack, int waitMs);

//==============================================================================
// The files the frames are in, read from /proc/self/maps.
struct Module
{
    const char* path = nullptr;   // inside the maps read, not terminated: pathLength bytes
    size_t pathLength = 0;
    uintptr_t base = 0;           // where its file's start is mapped
};

/** Reads the process's mappings, once the stacks are in. */
void readMaps();
bool findModule (uintptr_t address, Module& module);
const char* baseName (const Module& module, size_t& length);
uintptr_t readHex (const char*& text);

/** The address to name for a frame: a return address points past its call. */
uintptr_t lookupAddress (const Stack& stack, int index);

/** Each frame as its file and offset. */
void printRawStack (const Stack& stack);

//==============================================================================
// Naming the frames: a symboliser run on each file the frames are in, given their offsets.

/** Finds the symboliser and prepares its start, when the watchdog is armed. */
void prepareNamer();

/** Names the stacks' frames, until deadlineMs; the frames not named by then stay as offsets. */
void nameFrames (const Stack* stacks, int stackCount, int64_t deadlineMs);

/** Each frame by its name where it has one, else as its file and offset. */
void printNamedStack (const Stack& stack);

} // namespace tezmo::test::exitWatchdog::report
