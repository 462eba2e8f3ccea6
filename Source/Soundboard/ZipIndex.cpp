#include "Soundboard/ZipIndex.h"

#include "Platform/FolderListing.h"

#include <zlib.h>

namespace tezmo
{
namespace
{
constexpr juce::uint32 endRecordSignature = 0x06054b50;
constexpr juce::uint32 directorySignature = 0x02014b50;
constexpr juce::uint32 localHeaderSignature = 0x04034b50;
constexpr juce::uint32 zip64EndRecordSignature = 0x06064b50;
constexpr juce::uint32 zip64LocatorSignature = 0x07064b50;
constexpr int endRecordSize = 22;
constexpr int directoryHeaderSize = 46;
constexpr int localHeaderSize = 30;
constexpr int zip64EndRecordSize = 56;
constexpr int zip64LocatorSize = 20;
constexpr int zip64ExtraId = 0x0001;
constexpr juce::uint32 zip64Marker16 = 0xffff;
constexpr juce::uint32 zip64Marker32 = 0xffffffff;
// Sizes claimed past this are kept at it: far over any budget, and sums of them cannot overflow
// before they are compared.
constexpr juce::uint64 largestClaim = (juce::uint64) 1 << 62;
constexpr int maxNamePartBytes = 255;   // longer parts cannot be files on the usual file systems
constexpr size_t maxNameBytes = 1024;   // with the target folder, well inside the longest path

juce::uint32 u16 (const unsigned char* p) { return (juce::uint32) p[0] | ((juce::uint32) p[1] << 8); }
juce::uint32 u32 (const unsigned char* p) { return u16 (p) | (u16 (p + 2) << 16); }
juce::uint64 u64 (const unsigned char* p) { return (juce::uint64) u32 (p) | ((juce::uint64) u32 (p + 4) << 32); }

/** start + length lies inside [0, limit], without overflow. */
bool fitsBelow (juce::uint64 start, juce::uint64 length, juce::uint64 limit)
{
    return start <= limit && length <= limit - start;
}

bool readExactly (juce::InputStream& in, juce::int64 position, void* destination, int size)
{
    return in.setPosition (position) && in.read (destination, size) == size;
}

/** Where the end record starts, or -1. It is the last 22 bytes unless a comment follows it. */
juce::int64 findEndRecord (juce::InputStream& in)
{
    const auto total = in.getTotalLength();
    if (total < endRecordSize)
        return -1;

    const auto searchStart = juce::jmax ((juce::int64) 0, total - endRecordSize - 0xffff);
    juce::HeapBlock<unsigned char> tail ((size_t) (total - searchStart));
    if (! readExactly (in, searchStart, tail.get(), (int) (total - searchStart)))
        return -1;

    for (auto offset = total - endRecordSize; offset >= searchStart; --offset)
    {
        const auto* p = tail.get() + (offset - searchStart);
        if (u32 (p) == endRecordSignature && offset + endRecordSize + u16 (p + 20) <= total)
            return offset;
    }
    return -1;
}

/** What the end records say about the central directory. */
struct DirectoryExtent
{
    juce::uint64 entryCount = 0, size = 0, start = 0;
    juce::int64 limit = 0;      // the directory ends at or before this position
    bool valid = false;
};

/** The end record's fields; when any of them holds the ZIP64 marker and a ZIP64 locator sits just
    before the end record, the ZIP64 end record it points to supplies them. Such records are
    written for small archives too (streamed or forced by the writing tool). */
DirectoryExtent readDirectoryExtent (juce::InputStream& in, juce::int64 endRecord, const unsigned char* end)
{
    DirectoryExtent extent;
    extent.entryCount = u16 (end + 10);
    extent.size = u32 (end + 12);
    extent.start = u32 (end + 16);
    extent.limit = endRecord;
    extent.valid = true;

    const bool marked = u16 (end + 8) == zip64Marker16 || extent.entryCount == zip64Marker16
                     || extent.size == zip64Marker32 || extent.start == zip64Marker32;
    unsigned char locator[zip64LocatorSize];
    if (! marked || endRecord < zip64LocatorSize
        || ! readExactly (in, endRecord - zip64LocatorSize, locator, zip64LocatorSize)
        || u32 (locator) != zip64LocatorSignature)
        return extent; // the classic fields as they stand; markers there fail the checks that follow

    // From here on a broken ZIP64 record makes the directory unreadable.
    extent.valid = false;
    const auto locatorStart = (juce::uint64) (endRecord - zip64LocatorSize);
    const auto recordStart = u64 (locator + 8);
    unsigned char record[zip64EndRecordSize];
    if (! fitsBelow (recordStart, zip64EndRecordSize, locatorStart)
        || ! readExactly (in, (juce::int64) recordStart, record, zip64EndRecordSize)
        || u32 (record) != zip64EndRecordSignature
        || ! fitsBelow (recordStart + 12, u64 (record + 4), locatorStart)
        || u64 (record + 4) < zip64EndRecordSize - 12)
        return extent;

    extent.entryCount = u64 (record + 32);
    extent.size = u64 (record + 40);
    extent.start = u64 (record + 48);
    extent.limit = (juce::int64) recordStart;
    extent.valid = true;
    return extent;
}

/** Replaces the central header's marked sizes and offset with the values of its ZIP64 extra
    field, which holds, in this order, only those that are marked. False when that field is too
    short for them; a header without the field keeps its values. */
bool applyZip64Extra (const std::vector<unsigned char>& extra, juce::uint64& uncompressed, juce::uint64& compressed,
                      juce::uint64& offset)
{
    size_t at = 0;
    while (at + 4 <= extra.size())
    {
        const auto id = u16 (extra.data() + at);
        const size_t length = u16 (extra.data() + at + 2);
        const auto* data = extra.data() + at + 4;
        if (length > extra.size() - at - 4)
            return true; // a torn extra block: nothing more can be read from it
        at += 4 + length;
        if (id != zip64ExtraId)
            continue;

        size_t used = 0;
        for (auto* field : { &uncompressed, &compressed, &offset })
        {
            if (*field != zip64Marker32)
                continue;
            if (used + 8 > length)
                return false;
            *field = u64 (data + used);
            used += 8;
        }
        return true;
    }
    return true;
}
} // namespace

//==============================================================================
int ZipIndex::count (Entry::Kind kind) const
{
    int n = 0;
    for (const auto& e : entries)
        n += e.kind == kind ? 1 : 0;
    return n;
}

juce::int64 ZipIndex::declaredFileBytes() const
{
    // Each claim and the running total stay at most 2^62, so no sum of two can overflow.
    juce::uint64 total = 0;
    for (const auto& e : entries)
        if (e.kind == Entry::Kind::file)
            total = juce::jmin (largestClaim, total + (juce::uint64) e.uncompressedSize);
    return (juce::int64) total;
}

juce::StringArray ZipIndex::safePathParts (const std::string& storedName)
{
    if (storedName.empty() || storedName.size() > maxNameBytes || storedName.find ('\0') != std::string::npos
        || ! platform::isValidUtf8 (storedName.data(), storedName.size()))
        return {};

    // Archives made on Windows may separate with backslashes; a leading one, a leading slash or a
    // drive makes the name absolute.
    std::string name (storedName);
    for (auto& c : name)
        if (c == '\\')
            c = '/';
    if (name[0] == '/' || (name.size() >= 2 && name[1] == ':'))
        return {};

    juce::StringArray parts;
    size_t start = 0;
    while (start <= name.size())
    {
        const auto end = juce::jmin (name.find ('/', start), name.size());
        const auto part = name.substr (start, end - start);
        start = end + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == ".." || part.size() > (size_t) maxNamePartBytes)
            return {};
        parts.add (juce::String::fromUTF8 (part.data(), (int) part.size()));
    }
    return parts;
}

ZipIndex ZipIndex::read (juce::InputStream& in, int maxEntries)
{
    ZipIndex index;
    const auto endRecord = findEndRecord (in);
    unsigned char end[endRecordSize];
    if (endRecord < 0 || ! readExactly (in, endRecord, end, endRecordSize))
        return index;

    const auto extent = readDirectoryExtent (in, endRecord, end);
    if (! extent.valid)
        return index;
    if (extent.entryCount > (juce::uint64) juce::jmax (0, maxEntries))
    {
        index.status = Status::tooManyEntries;
        return index;
    }
    if (! fitsBelow (extent.start, extent.size, (juce::uint64) extent.limit))
        return index;

    const auto entryCount = (int) extent.entryCount;
    const auto directoryStart = (juce::int64) extent.start;
    const auto directoryEnd = directoryStart + (juce::int64) extent.size;
    auto position = directoryStart;
    index.entries.reserve ((size_t) entryCount);
    std::vector<unsigned char> extra;
    for (int i = 0; i < entryCount; ++i)
    {
        unsigned char h[directoryHeaderSize];
        if (position + directoryHeaderSize > directoryEnd || ! readExactly (in, position, h, directoryHeaderSize)
            || u32 (h) != directorySignature)
            return {};

        const auto nameLength = (int) u16 (h + 28);
        const auto extraLength = (int) u16 (h + 30);
        const auto commentLength = (int) u16 (h + 32);
        const auto next = position + directoryHeaderSize + nameLength + extraLength + commentLength;
        if (next > directoryEnd)
            return {};

        Entry e;
        e.storedName.resize ((size_t) nameLength);
        if (nameLength > 0 && in.read (e.storedName.data(), nameLength) != nameLength)
            return {};

        auto uncompressed = (juce::uint64) u32 (h + 24);
        auto compressed = (juce::uint64) u32 (h + 20);
        auto offset = (juce::uint64) u32 (h + 42);
        if (uncompressed == zip64Marker32 || compressed == zip64Marker32 || offset == zip64Marker32)
        {
            extra.resize ((size_t) extraLength);
            if ((extraLength > 0 && in.read (extra.data(), extraLength) != extraLength)
                || ! applyZip64Extra (extra, uncompressed, compressed, offset))
                return {};
        }

        // Every local header lies before the directory.
        if (! fitsBelow (offset, localHeaderSize, (juce::uint64) directoryStart))
            return {};

        e.flags = (int) u16 (h + 8);
        e.method = (int) u16 (h + 10);
        e.crc = u32 (h + 16);
        e.compressedSize = (juce::int64) juce::jmin (compressed, largestClaim);
        e.uncompressedSize = (juce::int64) juce::jmin (uncompressed, largestClaim);
        e.localHeaderOffset = (juce::int64) offset;

        const auto fileType = (u32 (h + 38) >> 28) & 0xf;  // the Unix mode's type bits
        const bool isLink = fileType == 0xa;
        e.pathParts = safePathParts (e.storedName);
        if (isLink || e.pathParts.isEmpty())
            e.kind = Entry::Kind::unsafe;
        else if (e.storedName.back() == '/' || e.storedName.back() == '\\' || fileType == 0x4)
            e.kind = Entry::Kind::folder;
        else
            e.kind = Entry::Kind::file;

        index.entries.push_back (std::move (e));
        position = next;
    }

    index.status = Status::ok;
    return index;
}

//==============================================================================
juce::Result ZipIndex::unpackEntry (juce::InputStream& archive, const Entry& entry, juce::OutputStream& out,
                                    const std::function<bool (juce::int64)>& allowMore)
{
    if ((entry.flags & 1) != 0)
        return juce::Result::fail ("encrypted");
    if (entry.method != 0 && entry.method != 8)
        return juce::Result::fail ("unknown compression");
    if (entry.method == 0 && entry.compressedSize != entry.uncompressedSize)
        return juce::Result::fail ("stored sizes differ");

    unsigned char h[localHeaderSize];
    if (! readExactly (archive, entry.localHeaderOffset, h, localHeaderSize) || u32 (h) != localHeaderSignature)
        return juce::Result::fail ("no local header");

    const auto dataStart = entry.localHeaderOffset + localHeaderSize + u16 (h + 26) + u16 (h + 28);
    if (dataStart + entry.compressedSize > archive.getTotalLength())
        return juce::Result::fail ("data past the end");

    std::unique_ptr<juce::InputStream> data = std::make_unique<juce::SubregionStream> (&archive, dataStart,
                                                                                         entry.compressedSize, false);
    if (entry.method == 8)
        data = std::make_unique<juce::GZIPDecompressorInputStream> (data.release(), true,
                                                                    juce::GZIPDecompressorInputStream::deflateFormat);

    constexpr int pieceSize = 1 << 16;
    juce::HeapBlock<char> piece (pieceSize);
    juce::int64 written = 0;
    uLong crc = crc32 (0, nullptr, 0);
    while (written < entry.uncompressedSize)
    {
        const int wanted = (int) juce::jmin ((juce::int64) pieceSize, entry.uncompressedSize - written);
        const int n = data->read (piece.get(), wanted);
        if (n <= 0)
            break;
        if (! allowMore (written + n))
            return juce::Result::fail ("stopped");
        if (! out.write (piece.get(), (size_t) n))
            return juce::Result::fail ("write failed");
        crc = crc32 (crc, reinterpret_cast<const Bytef*> (piece.get()), (uInt) n);
        written += n;
    }

    if (written != entry.uncompressedSize)
        return juce::Result::fail ("shorter than its header says");
    char extra = 0;
    if (data->read (&extra, 1) > 0)
        return juce::Result::fail ("longer than its header says");
    if ((juce::uint32) crc != entry.crc)
        return juce::Result::fail ("checksum mismatch");
    return juce::Result::ok();
}

} // namespace tezmo
