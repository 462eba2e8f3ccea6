#pragma once

// Zip archives written byte by byte, so a test can store what the framework's writer never would:
// names that are not UTF-8, link entries, sizes that lie, ZIP64 records where nothing needs them.

#include <JuceHeader.h>
#include <zlib.h>

#include <string>
#include <vector>

namespace tezmo::test
{

struct RawZipEntry
{
    std::string name;              // stored as these bytes
    std::string data;
    bool deflate = false;
    juce::int64 declaredSize = -1; // the unpacked size the headers claim; -1: the real one
    juce::uint32 unixMode = 0100644;

    // Which of the central header's fields are marked and moved into its ZIP64 extra field, which
    // holds them in this order: the unpacked size, the packed size, the local header's offset.
    enum Zip64Field { uncompressedSize = 1, compressedSize = 2, offset = 4 };
    int zip64Central = 0;
    bool zip64Local = false;           // the local header's sizes likewise (both, as tools do)
    int zip64ExtraBytes = -1;          // the central ZIP64 extra field cut to this many bytes
    juce::int64 declaredOffset = -1;   // the local header offset the directory claims; -1: the real one
};

/** How the archive ends. A ZIP64 end record and its locator go before the classic end record,
    whose fields then hold the ZIP64 marker: none of them (as Info-ZIP ends a streamed archive),
    the directory's offset only (as it ends a forced one) or every count, size and offset. */
struct RawZipEnd
{
    enum class Zip64 { none, unmarked, offsetMarked, allMarked };
    Zip64 zip64 = Zip64::none;
    juce::int64 zip64EntryCount = -1;    // what the ZIP64 end record claims; -1: the real count
    juce::int64 zip64RecordOffset = -1;  // where the locator says that record is; -1: where it is
};

/** Raw deflate of the data (no zlib header), as zip entries hold it. */
inline std::string rawDeflate (const std::string& data)
{
    z_stream z {};
    deflateInit2 (&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string out (deflateBound (&z, (uLong) data.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*> (const_cast<char*> (data.data()));
    z.avail_in = (uInt) data.size();
    z.next_out = reinterpret_cast<Bytef*> (out.data());
    z.avail_out = (uInt) out.size();
    deflate (&z, Z_FINISH);
    out.resize (z.total_out);
    deflateEnd (&z);
    return out;
}

inline juce::MemoryBlock rawZip (const std::vector<RawZipEntry>& entries, const RawZipEnd& ending = {})
{
    juce::MemoryOutputStream out, directory;
    const auto u16 = [] (juce::OutputStream& s, int v) { s.writeShort ((short) v); };
    const auto u32 = [] (juce::OutputStream& s, juce::int64 v) { s.writeInt ((int) (juce::uint32) v); };
    const auto u64 = [] (juce::OutputStream& s, juce::int64 v) { s.writeInt64 (v); };
    constexpr juce::int64 marker = 0xffffffff;

    for (const auto& e : entries)
    {
        const auto stored = e.deflate ? rawDeflate (e.data) : e.data;
        const auto crc = crc32 (0, reinterpret_cast<const Bytef*> (e.data.data()), (uInt) e.data.size());
        const auto size = e.declaredSize >= 0 ? e.declaredSize : (juce::int64) e.data.size();
        const auto packed = (juce::int64) stored.size();
        const auto offset = (juce::int64) out.getPosition();
        const auto claimedOffset = e.declaredOffset >= 0 ? e.declaredOffset : offset;

        juce::MemoryOutputStream localExtra, centralExtra;
        if (e.zip64Local)
        {
            u16 (localExtra, 1); u16 (localExtra, 16); u64 (localExtra, size); u64 (localExtra, packed);
        }
        if (e.zip64Central != 0)
        {
            juce::MemoryOutputStream fields;
            if (e.zip64Central & RawZipEntry::uncompressedSize) u64 (fields, size);
            if (e.zip64Central & RawZipEntry::compressedSize) u64 (fields, packed);
            if (e.zip64Central & RawZipEntry::offset) u64 (fields, claimedOffset);
            const auto length = e.zip64ExtraBytes >= 0 ? (int) e.zip64ExtraBytes : (int) fields.getDataSize();
            u16 (centralExtra, 1); u16 (centralExtra, length);
            centralExtra.write (fields.getData(), (size_t) length);
        }

        u32 (out, 0x04034b50); u16 (out, e.zip64Local ? 45 : 20); u16 (out, 0); u16 (out, e.deflate ? 8 : 0); u16 (out, 0); u16 (out, 0);
        u32 (out, crc); u32 (out, e.zip64Local ? marker : packed); u32 (out, e.zip64Local ? marker : size);
        u16 (out, (int) e.name.size()); u16 (out, (int) localExtra.getDataSize());
        out.write (e.name.data(), e.name.size());
        out << localExtra.getMemoryBlock();
        out.write (stored.data(), stored.size());

        const auto marked = [&] (int field, juce::int64 value) { return (e.zip64Central & field) != 0 ? marker : value; };
        u32 (directory, 0x02014b50); u16 (directory, 0x031e); u16 (directory, e.zip64Central != 0 ? 45 : 20); u16 (directory, 0);
        u16 (directory, e.deflate ? 8 : 0); u16 (directory, 0); u16 (directory, 0);
        u32 (directory, crc); u32 (directory, marked (RawZipEntry::compressedSize, packed));
        u32 (directory, marked (RawZipEntry::uncompressedSize, size));
        u16 (directory, (int) e.name.size()); u16 (directory, (int) centralExtra.getDataSize()); u16 (directory, 0); u16 (directory, 0); u16 (directory, 0);
        u32 (directory, (juce::int64) e.unixMode << 16); u32 (directory, marked (RawZipEntry::offset, claimedOffset));
        directory.write (e.name.data(), e.name.size());
        directory << centralExtra.getMemoryBlock();
    }

    const auto directoryStart = (juce::int64) out.getPosition();
    const auto directorySize = (juce::int64) directory.getDataSize();
    const auto count = (juce::int64) entries.size();
    out << directory.getMemoryBlock();

    const bool zip64 = ending.zip64 != RawZipEnd::Zip64::none;
    if (zip64)
    {
        const auto recordStart = (juce::int64) out.getPosition();
        const auto claimedCount = ending.zip64EntryCount >= 0 ? ending.zip64EntryCount : count;
        u32 (out, 0x06064b50); u64 (out, 44); u16 (out, 0x031e); u16 (out, 45); u32 (out, 0); u32 (out, 0);
        u64 (out, claimedCount); u64 (out, claimedCount); u64 (out, directorySize); u64 (out, directoryStart);
        u32 (out, 0x07064b50); u32 (out, 0);
        u64 (out, ending.zip64RecordOffset >= 0 ? ending.zip64RecordOffset : recordStart); u32 (out, 1);
    }

    const bool all = ending.zip64 == RawZipEnd::Zip64::allMarked;
    u32 (out, 0x06054b50); u16 (out, 0); u16 (out, 0);
    u16 (out, all ? 0xffff : (int) count); u16 (out, all ? 0xffff : (int) count);
    u32 (out, all ? marker : directorySize);
    u32 (out, ending.zip64 == RawZipEnd::Zip64::offsetMarked || all ? marker : directoryStart); u16 (out, 0);
    return out.getMemoryBlock();
}

inline juce::File writeRawZip (const juce::File& file, const std::vector<RawZipEntry>& entries, const RawZipEnd& ending = {})
{
    file.getParentDirectory().createDirectory();
    const auto block = rawZip (entries, ending);
    file.replaceWithData (block.getData(), block.getSize());
    return file;
}

} // namespace tezmo::test
