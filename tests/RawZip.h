#pragma once

// Zip archives written byte by byte, so a test can store what the framework's writer never would:
// names that are not UTF-8, link entries, sizes that lie.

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

inline juce::MemoryBlock rawZip (const std::vector<RawZipEntry>& entries)
{
    juce::MemoryOutputStream out, directory;
    const auto u16 = [] (juce::OutputStream& s, int v) { s.writeShort ((short) v); };
    const auto u32 = [] (juce::OutputStream& s, juce::int64 v) { s.writeInt ((int) (juce::uint32) v); };

    for (const auto& e : entries)
    {
        const auto stored = e.deflate ? rawDeflate (e.data) : e.data;
        const auto crc = crc32 (0, reinterpret_cast<const Bytef*> (e.data.data()), (uInt) e.data.size());
        const auto size = e.declaredSize >= 0 ? e.declaredSize : (juce::int64) e.data.size();
        const auto offset = out.getPosition();

        u32 (out, 0x04034b50); u16 (out, 20); u16 (out, 0); u16 (out, e.deflate ? 8 : 0); u16 (out, 0); u16 (out, 0);
        u32 (out, crc); u32 (out, stored.size()); u32 (out, size); u16 (out, (int) e.name.size()); u16 (out, 0);
        out.write (e.name.data(), e.name.size());
        out.write (stored.data(), stored.size());

        u32 (directory, 0x02014b50); u16 (directory, 0x031e); u16 (directory, 20); u16 (directory, 0);
        u16 (directory, e.deflate ? 8 : 0); u16 (directory, 0); u16 (directory, 0);
        u32 (directory, crc); u32 (directory, stored.size()); u32 (directory, size);
        u16 (directory, (int) e.name.size()); u16 (directory, 0); u16 (directory, 0); u16 (directory, 0); u16 (directory, 0);
        u32 (directory, (juce::int64) e.unixMode << 16); u32 (directory, offset);
        directory.write (e.name.data(), e.name.size());
    }

    const auto directoryStart = out.getPosition();
    out << directory.getMemoryBlock();
    u32 (out, 0x06054b50); u16 (out, 0); u16 (out, 0); u16 (out, (int) entries.size()); u16 (out, (int) entries.size());
    u32 (out, directory.getDataSize()); u32 (out, directoryStart); u16 (out, 0);
    return out.getMemoryBlock();
}

inline juce::File writeRawZip (const juce::File& file, const std::vector<RawZipEntry>& entries)
{
    file.getParentDirectory().createDirectory();
    const auto block = rawZip (entries);
    file.replaceWithData (block.getData(), block.getSize());
    return file;
}

} // namespace tezmo::test
