// Zip archives laid out by hand for the tests of what reads them: local
// headers with their data (stored or deflated), the central directory and
// the end record.
#pragma once
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ziptest {

// Writes the low byte first, as zip fields need on any host: 0x0403 becomes the bytes 03 04. Bits
// above the low 16 are dropped.
inline void Put16(std::string& s, uint32_t v) {
  s.push_back(char(v & 0xFF));
  s.push_back(char((v >> 8) & 0xFF));
}
// Low half first, so 0x04034b50 comes out as 50 4b 03 04, the "PK" mark that opens a local header.
inline void Put32(std::string& s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

inline std::string Deflate(const std::string& in) {
  z_stream z{};
  // Negative window bits make zlib write a raw deflate stream; a zlib header and checksum around
  // it would not be valid member data in a zip.
  deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // With room for the worst case, the single Z_FINISH call below can write the whole stream; the
  // string is then cut to the bytes really written.
  std::string out(deflateBound(&z, uLong(in.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = uInt(in.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

struct Member {
  std::string name, content;
  bool deflated;
};

inline std::string Zip(const std::vector<Member>& members) {
  std::string archive, central;
  for (const Member& m : members) {
    const std::string data = m.deflated ? Deflate(m.content) : m.content;
    // The checksum covers the content before compression, for deflated members too.
    const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(m.content.data()), uInt(m.content.size())));
    // Taken before the local header is appended, since the central entry must point at the
    // header's first byte. After a stored member "a" with content "hi", the next offset is 30 + 1
    // + 2 = 33.
    const uint32_t offset = uint32_t(archive.size());
    Put32(archive, 0x04034b50);
    Put16(archive, 20);
    Put16(archive, 0);
    Put16(archive, m.deflated ? 8 : 0);
    Put32(archive, 0);
    Put32(archive, crc);
    Put32(archive, uint32_t(data.size()));
    Put32(archive, uint32_t(m.content.size()));
    Put16(archive, uint32_t(m.name.size()));
    Put16(archive, 0);
    archive += m.name + data;
    Put32(central, 0x02014b50);
    Put16(central, 20);
    Put16(central, 20);
    Put16(central, 0);
    Put16(central, m.deflated ? 8 : 0);
    Put32(central, 0);
    Put32(central, crc);
    Put32(central, uint32_t(data.size()));
    Put32(central, uint32_t(m.content.size()));
    Put16(central, uint32_t(m.name.size()));
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0);
    Put32(central, 0);
    Put32(central, offset);
    central += m.name;
  }
  // Must be read before the central directory is appended, because the end record gives the place
  // where the directory starts.
  const uint32_t at = uint32_t(archive.size());
  archive += central;
  Put32(archive, 0x06054b50);
  Put16(archive, 0);
  Put16(archive, 0);
  Put16(archive, uint32_t(members.size()));
  Put16(archive, uint32_t(members.size()));
  Put32(archive, uint32_t(central.size()));
  Put32(archive, at);
  Put16(archive, 0);
  return archive;
}

}  // namespace ziptest
