#pragma once

namespace tezmo::platform
{

/** A write into a pipe whose reader has gone (a sound device's plug-in writing into a FIFO, a
    child process that quit) or past the user's file-size limit raises a signal whose default ends
    the whole program. These make such a write fail with its error instead, which every writer
    here already handles. Handlers rather than "ignore": programs the process starts get the
    default back. Safe to call more than once; a handler someone else installed is kept. */
void keepRunningOnFailedWrites();

} // namespace tezmo::platform
