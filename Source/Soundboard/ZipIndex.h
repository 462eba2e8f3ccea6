#pragma once

#include <JuceHeader.h>
#include <functional>
#include <string>
#include <vector>

namespace tezmo
{

/** The table of contents of a zip archive, read from its central directory with every entry name
    judged as the bytes it is stored as, before any path is made from it.

    An entry is a file to unpack only when its name is well-formed UTF-8 and stays inside the
    folder it is unpacked into (no absolute path, drive, ".." or NUL; either slash separates; at
    most 1024 bytes), and it is not a link. Folder entries are not needed: a file's folders are made as it is unpacked. */
struct ZipIndex
{
    enum class Status
    {
        ok,
        notAZip,         // no end record, or a directory that does not hold together
        tooManyEntries   // more entries than allowed, from the end record alone
    };

    struct Entry
    {
        enum class Kind
        {
            file,
            folder,
            unsafe      // skipped: a link, or a name that is not UTF-8 or leaves the folder
        };

        std::string storedName;         // the name's bytes as stored
        juce::StringArray pathParts;    // file and folder: the name's parts, none "." or ".."
        Kind kind = Kind::unsafe;
        int flags = 0;
        int method = 0;
        juce::uint32 crc = 0;
        juce::int64 compressedSize = 0;
        juce::int64 uncompressedSize = 0;
        juce::int64 localHeaderOffset = 0;
    };

    Status status = Status::notAZip;
    std::vector<Entry> entries;

    int count (Entry::Kind kind) const;

    /** Total unpacked size the headers claim for the file entries. */
    juce::int64 declaredFileBytes() const;

    /** Reads the index of the archive in the stream (which must be able to seek). At most
        maxEntries entries are accepted; the end record's count is checked before anything else.
        Counts, sizes and offsets marked for ZIP64 are taken from the ZIP64 end record and extra
        fields, under the same checks: the directory and every local header inside the file. */
    static ZipIndex read (juce::InputStream& archive, int maxEntries);

    /** Judges one stored name: its parts when it is a safe relative path, none otherwise. */
    static juce::StringArray safePathParts (const std::string& storedName);

    /** Writes one file entry's data to the stream, checking it against its header: the data
        holds exactly the unpacked size it claims (never more is written), with its checksum.
        allowMore is asked before each piece with the bytes written so far plus the piece; the
        copy fails when it says no, which the caller uses for a whole-archive budget and for
        cancelling. */
    static juce::Result unpackEntry (juce::InputStream& archive, const Entry& entry, juce::OutputStream& out,
                                     const std::function<bool (juce::int64 bytes)>& allowMore);
};

} // namespace tezmo
