// Packing of the settings block, checked against an independent zlib (Python's)
// and against damaged stored areas.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "settings/devmode/devmode_zlib.h"
#include "test_root.h"

namespace {

namespace fs = std::filesystem;

// Builds a valid expanded block from a few public fields. A failing FillDefaults is reported
// through EXPECT, which does not stop the test, so the block is returned even then.
std::vector<BYTE> FreshBlock() {
  std::vector<BYTE> block(kJXExpandedSize);
  DEVMODEW dm{};
  dm.dmSize = sizeof dm;
  dm.dmPaperSize = DMPAPER_LETTER;
  dm.dmColor = DMCOLOR_COLOR;
  dm.dmCopies = 1;
  EXPECT_TRUE(JXPrivateDevMode::FillDefaults(block.data(), block.size(), JXPublicDevMode::FromDevMode(dm),
                                             {u"tovuser", false}));
  return block;
}

// Random bytes hardly compress, so this block cannot fit the stored area. The fixed seed gives the
// same bytes on every run, and the valid 12-byte header written over them makes size the only
// reason for a refusal.
std::vector<BYTE> NoiseBlock() {
  std::vector<BYTE> block(kJXExpandedSize);
  std::mt19937 rng(7);
  for (BYTE& b : block) b = static_cast<BYTE>(rng());
  const BYTE header[12] = {0xE8, 0x13, 0, 0, 0x44, 0x45, 0x58, 0x4A, 0x30, 0x00, 0x01, 0x00};
  std::memcpy(block.data(), header, 12);
  return block;
}

class TempDir {
 public:
  TempDir() {
    // mkdtemp replaces the six X characters in place, so the template must be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/tovdmzXXXXXX";
    path_ = mkdtemp(tmpl);
  }
  ~TempDir() {
    // The overload taking an error_code reports a failed removal there instead of throwing, which
    // would end the program from inside a destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

void WriteFile(const std::string& path, const BYTE* data, size_t size) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// A file that cannot be opened yields an empty vector, so callers compare the size before they use
// the content.
std::vector<BYTE> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<BYTE>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(DevModePacking, StoredAreaIsWhatAnyInflateReadsBack) {
  std::vector<BYTE> block = FreshBlock();
  // The 0xEE filling exposes any byte that PackTo leaves unwritten: the script below demands zeros
  // behind the stream, so the packer has to clear the tail itself.
  std::vector<BYTE> area(kJXStoredSize, 0xEE);
  DevModeZLIB zlib;
  ASSERT_EQ(zlib.PackTo(area.data(), block.data()), 1);

  // Header: 5096, the stored signature, the block's version.
  const BYTE header[12] = {0xE8, 0x13, 0x00, 0x00, 0x49, 0x55, 0x58, 0x4A, 0x30, 0x00, 0x01, 0x00};
  EXPECT_EQ(0, std::memcmp(area.data(), header, 12));

  TempDir dir;
  WriteFile(dir.File("area"), area.data(), area.size());
  WriteFile(dir.File("block"), block.data(), block.size());
  // Python's zlib inflates bytes 12.. back to the block; everything after the
  // stream's end is zero.
  std::string script =
      "import sys, zlib\n"
      "a = open(sys.argv[1], 'rb').read(); e = open(sys.argv[2], 'rb').read()\n"
      "d = zlib.decompressobj(); out = d.decompress(a[12:])\n"
      "ok = d.eof and out == e and len(a) == 5096 and d.unused_data == bytes(len(d.unused_data))\n"
      "sys.exit(0 if ok else 1)\n";
  // d.eof becomes true only once the whole stream, with its checksum, has been read. unused_data
  // then holds the bytes behind it, which are compared with as many zeros.
  WriteFile(dir.File("check.py"), reinterpret_cast<const BYTE*>(script.data()), script.size());
  EXPECT_EQ(tovtest::RunShell("python3 " + dir.File("check.py") + " " + dir.File("area") + " " + dir.File("block")), 0);
}

TEST(DevModePacking, StreamsOfOtherCompressorsUnpack) {
  std::vector<BYTE> block = FreshBlock();
  block[3036] = 'Q';  // any content of the block survives
  TempDir dir;
  WriteFile(dir.File("block"), block.data(), block.size());
  for (int level : {0, 1, 9}) {
    SCOPED_TRACE(level);
    // Level 0 stores the block raw: too large for the area, so Python pads it
    // only when it fits and the case is skipped otherwise.
    std::string script =
        "import sys, zlib, struct\n"
        "e = open(sys.argv[1], 'rb').read(); s = zlib.compress(e, " + std::to_string(level) + ")\n"
        "a = struct.pack('<III', 5096, 0x4A585549, 0x10030) + s\n"
        "sys.exit(2) if len(a) > 5096 else open(sys.argv[2], 'wb').write(a + bytes(5096 - len(a)))\n";
    WriteFile(dir.File("make.py"), reinterpret_cast<const BYTE*>(script.data()), script.size());
    int rc = tovtest::RunShell("python3 " + dir.File("make.py") + " " + dir.File("block") + " " + dir.File("area"));
    // At level 0 the 22700 bytes stay uncompressed, far over 5096, so the script exits with 2 and
    // writes no area. The other two levels produce different streams of the same block, and both
    // must unpack.
    if (level == 0) {
      EXPECT_NE(rc, 0);
      continue;
    }
    ASSERT_EQ(rc, 0);
    std::vector<BYTE> area = ReadFile(dir.File("area"));
    ASSERT_EQ(area.size(), kJXStoredSize);
    // A new object for each level ensures that the result cannot be a block kept from the level
    // before.
    DevModeZLIB zlib;
    int success = 0;
    DWORD size = 0;
    BYTE* expanded = zlib.UnpackPrivateDevMode(area.data(), &success, &size);
    ASSERT_NE(expanded, nullptr);
    EXPECT_EQ(success, 1);
    EXPECT_EQ(size, kJXExpandedSize);
    EXPECT_EQ(0, std::memcmp(expanded, block.data(), kJXExpandedSize));
  }
}

TEST(DevModePacking, RoundTripAndPassThrough) {
  std::vector<BYTE> block = FreshBlock();
  DevModeZLIB zlib;
  BYTE* packed = zlib.PackPrivateDevMode(block.data());
  ASSERT_NE(packed, nullptr);
  // A stored block packs to itself; an expanded block unpacks to itself.
  EXPECT_EQ(zlib.PackPrivateDevMode(packed, kJXStoredSize), packed);
  int success = 0;
  // Passing an expanded block through leaves the size argument alone, so 1234 must still be there
  // afterwards. Only real unpacking writes 22700 to it.
  DWORD size = 1234;
  EXPECT_EQ(zlib.UnpackPrivateDevMode(block.data(), &success, &size, block.size()), block.data());
  EXPECT_EQ(success, 1);
  EXPECT_EQ(size, 1234u);

  // Unpacking through a second object shows that the stored area carries all that is needed, with
  // nothing remembered by the object that packed it.
  DevModeZLIB other;
  BYTE* expanded = other.UnpackPrivateDevMode(packed, &success, &size);
  ASSERT_NE(expanded, nullptr);
  EXPECT_EQ(size, kJXExpandedSize);
  EXPECT_EQ(0, std::memcmp(expanded, block.data(), kJXExpandedSize));
  EXPECT_EQ(other.ExpandedSize(), kJXExpandedSize);
  // The out arguments may be left out.
  EXPECT_NE(other.UnpackPrivateDevMode(packed, nullptr, nullptr), nullptr);
}

// A block packed again in the same buffer after a change packs its new
// bytes, and every packing is the stream zlib makes of the block itself,
// whatever was packed before it.
TEST(DevModePacking, ABlockChangedInPlacePacksItsNewBytes) {
  std::vector<BYTE> block = FreshBlock();
  // The reference stream comes straight from zlib at its default level. n goes in as the buffer's
  // capacity, which compressBound makes large enough for the worst case, and comes back as the
  // stream's length.
  auto zlibStream = [](const std::vector<BYTE>& b) {
    std::vector<BYTE> out(compressBound(kJXExpandedSize));
    uLongf n = out.size();
    EXPECT_EQ(compress2(out.data(), &n, b.data(), kJXExpandedSize, Z_DEFAULT_COMPRESSION), Z_OK);
    out.resize(n);
    return out;
  };
  // The stored area is padded, so it does not tell where the stream ends. A measuring call
  // supplies the length, and only that many bytes behind the header are copied out, while the
  // packing object is still alive.
  auto packed = [](std::vector<BYTE>& b) {
    DevModeZLIB zlib;
    BYTE* p = zlib.PackPrivateDevMode(b.data());
    EXPECT_NE(p, nullptr);
    DWORD length = 0;
    EXPECT_EQ(CompressDevModeBlock(nullptr, &length, b.data()), 1);
    return p ? std::vector<BYTE>(p + kJXStoredHeaderSize, p + kJXStoredHeaderSize + length) : std::vector<BYTE>();
  };
  const std::vector<BYTE> first = block;
  EXPECT_EQ(packed(block), zlibStream(first));
  // The offsets are the first byte behind the header, the middle (11350) and the last byte
  // (22699). The header stays intact, since a changed signature would be refused. XOR with a
  // nonzero value is certain to alter the byte, and the changes add up from round to round.
  for (size_t at : {size_t{12}, size_t{kJXExpandedSize / 2}, size_t{kJXExpandedSize - 1}}) {
    block[at] ^= 0x5A;
    const std::vector<BYTE> stream = packed(block);
    EXPECT_EQ(stream, zlibStream(block)) << at;
    std::vector<BYTE> area(kJXStoredSize, 0);
    ASSERT_EQ(DevModeZLIB().PackTo(area.data(), block.data()), 1);
    DevModeZLIB reader;
    int success = 0;
    BYTE* expanded = reader.UnpackPrivateDevMode(area.data(), &success, nullptr);
    ASSERT_NE(expanded, nullptr);
    EXPECT_EQ(0, std::memcmp(expanded, block.data(), kJXExpandedSize)) << at;
  }
  // The original bytes in another buffer must give the original stream again, unaffected by the
  // three changed blocks packed in between.
  std::vector<BYTE> again = first;
  EXPECT_EQ(packed(again), zlibStream(first));
}

TEST(DevModePacking, BlockThatDoesNotFitIsRefusedNotCut) {
  std::vector<BYTE> noise = NoiseBlock();
  DevModeZLIB zlib;
  EXPECT_EQ(zlib.PackPrivateDevMode(noise.data()), nullptr);
  // A refused PackTo must not touch the target. Had it packed first and checked afterwards, some
  // of the 0x5A bytes would be gone.
  std::vector<BYTE> area(kJXStoredSize, 0x5A);
  EXPECT_EQ(zlib.PackTo(area.data(), noise.data()), 0);
  for (BYTE b : area) ASSERT_EQ(b, 0x5A);

  // The measuring mode reports the real stream size and success.
  DWORD measured = 0;
  // A null output buffer with a length pointer asks for the stream size only. This succeeds even
  // for a block too large for the stored area, so callers must compare the result with
  // kJXStreamCapacity themselves.
  EXPECT_EQ(CompressDevModeBlock(nullptr, &measured, noise.data()), 1);
  EXPECT_GT(measured, kJXStreamCapacity);
  std::vector<BYTE> out(compressBound(kJXExpandedSize));
  DWORD real = static_cast<DWORD>(out.size());
  ASSERT_EQ(CompressDevModeBlock(out.data(), &real, noise.data()), 1);
  EXPECT_EQ(measured, real);
  // The length is the buffer's capacity on entry, and 100 bytes are far too few for this stream.
  // The call after it has neither a buffer nor a place for the length, so it fails too.
  DWORD small = 100;
  EXPECT_EQ(CompressDevModeBlock(out.data(), &small, noise.data()), 0);
  EXPECT_EQ(CompressDevModeBlock(nullptr, nullptr, noise.data()), 0);
}

TEST(DevModePacking, WrongOrShortBlocksAreRefused) {
  std::vector<BYTE> block = FreshBlock();
  DevModeZLIB zlib;
  EXPECT_EQ(zlib.PackPrivateDevMode(nullptr), nullptr);
  EXPECT_EQ(zlib.PackTo(nullptr, block.data()), 0);
  // An expanded block must really hold 22700 bytes.
  EXPECT_EQ(zlib.PackPrivateDevMode(block.data(), 5096), nullptr);
  // Byte 4 is the first byte of the signature. With it changed, the block counts as neither
  // expanded nor stored.
  block[4] = 'X';
  EXPECT_EQ(zlib.PackPrivateDevMode(block.data()), nullptr);
  // These 8 bytes carry the stored signature but end before the 12-byte header does, so the
  // signature alone must not let them pass through.
  BYTE tiny[8] = {0xE8, 0x13, 0, 0, 0x49, 0x55, 0x58, 0x4A};
  EXPECT_EQ(zlib.PackPrivateDevMode(tiny, sizeof tiny), nullptr);
}

TEST(DevModeUnpacking, DamagedStoredAreasGiveNoBlock) {
  std::vector<BYTE> block = FreshBlock();
  DevModeZLIB packer;
  std::vector<BYTE> good(kJXStoredSize);
  ASSERT_EQ(packer.PackTo(good.data(), block.data()), 1);
  // The cases below need the true end of the stream to aim at its middle or its last byte, because
  // the area itself is padded with zeros up to 5096.
  DWORD streamLength = 0;
  ASSERT_EQ(CompressDevModeBlock(nullptr, &streamLength, block.data()), 1);

  // A stream that inflates to more than 61440 bytes.
  std::vector<BYTE> huge(kJXStoredSize, 0);
  {
    // 70000 equal bytes compress to a small fraction of the area, so the stream fits and is valid.
    // Only its expanded length, above 61440, can cause the refusal, as the header is copied from a
    // good area.
    std::vector<BYTE> zeros(70000, 0);
    uLongf len = kJXStreamCapacity;
    ASSERT_EQ(compress2(huge.data() + 12, &len, zeros.data(), zeros.size(), 9), Z_OK);
    std::memcpy(huge.data(), good.data(), 12);
  }
  // A valid stream of a block too small to carry a header.
  std::vector<BYTE> stub(kJXStoredSize, 0);
  {
    const BYTE four[4] = {1, 2, 3, 4};
    uLongf len = kJXStreamCapacity;
    ASSERT_EQ(compress2(stub.data() + 12, &len, four, 4, 6), Z_OK);
    std::memcpy(stub.data(), good.data(), 12);
  }

  struct Case {
    const char* what;
    std::vector<BYTE> area;
    size_t size;
  };
  std::vector<Case> cases;
  // Each case starts from a new copy of the good area, so damage does not build up. size is the
  // byte count given to the unpacker and may be less than the area holds.
  auto variant = [&](const char* what, auto change, size_t size = kJXStoredSize) {
    std::vector<BYTE> a = good;
    change(a);
    cases.push_back({what, a, size});
  };
  variant("stream zeroed", [](std::vector<BYTE>& a) { std::fill(a.begin() + 12, a.end(), 0); });
  variant("stream cut in half", [&](std::vector<BYTE>& a) { std::fill(a.begin() + 12 + streamLength / 2, a.end(), 0); });
  // A zlib stream ends with a checksum of the expanded data. Here all the data inflates correctly
  // and only the checksum differs, so a reader that stops at the last data byte would miss it.
  variant("last byte of the checksum", [&](std::vector<BYTE>& a) { a[12 + streamLength - 1] ^= 0x01; });
  variant("byte in the middle", [&](std::vector<BYTE>& a) { a[12 + streamLength / 2] ^= 0x40; });
  variant("bad zlib header", [](std::vector<BYTE>& a) { a[12] = 0x00; });
  variant("unknown signature", [](std::vector<BYTE>& a) { a[4] = 'Y'; });
  // The bytes are undamaged here. Only the stated size ends halfway through the stream, so the
  // unpacker has to respect that limit.
  variant("fewer bytes than the stream", [](std::vector<BYTE>&) {}, 12 + streamLength / 2);
  variant("shorter than the header", [](std::vector<BYTE>&) {}, 8);
  cases.push_back({"expands beyond 61440 bytes", huge, kJXStoredSize});
  cases.push_back({"expands to less than a header", stub, kJXStoredSize});

  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Give the unpacker exactly `size` bytes so ASan sees any read beyond them.
    std::vector<BYTE> exact(c.area.begin(), c.area.begin() + static_cast<long>(c.size));
    DevModeZLIB zlib;
    // The odd starting values show what a failure writes: success must be set to 0, while size
    // keeps its 99.
    int success = 7;
    DWORD size = 99;
    EXPECT_EQ(zlib.UnpackPrivateDevMode(exact.data(), &success, &size, exact.size()), nullptr);
    EXPECT_EQ(success, 0);
    EXPECT_EQ(size, 99u);
  }
  DevModeZLIB zlib;
  int success = 7;
  EXPECT_EQ(zlib.UnpackPrivateDevMode(nullptr, &success, nullptr), nullptr);
  EXPECT_EQ(success, 0);
}

TEST(DevModeUnpacking, MeasuringReportsTheExpandedSize) {
  std::vector<BYTE> block = FreshBlock();
  DevModeZLIB zlib;
  BYTE* packed = zlib.PackPrivateDevMode(block.data());
  ASSERT_NE(packed, nullptr);
  DWORD size = 0;
  // As with compression, a null buffer asks for the length only. Inflating into 100 bytes then
  // fails instead of giving the first part of the block.
  EXPECT_EQ(UncompressDevModeBlock(nullptr, &size, packed + 12), 1);
  EXPECT_EQ(size, kJXExpandedSize);
  std::vector<BYTE> out(100);
  DWORD small = 100;
  EXPECT_EQ(UncompressDevModeBlock(out.data(), &small, packed + 12), 0);
  EXPECT_EQ(UncompressDevModeBlock(nullptr, nullptr, packed + 12), 0);
}

TEST(DevModeZLIBOwnership, NewAndReleasedBlocks) {
  DevModeZLIB zlib;
  BYTE* first = zlib.NewExpandedBlock();
  ASSERT_NE(first, nullptr);
  for (size_t i = 0; i < kJXExpandedSize; ++i) ASSERT_EQ(first[i], 0);
  BYTE* second = zlib.NewExpandedBlock();  // replaces (and frees) the first
  ASSERT_NE(second, nullptr);
  BYTE foreign[4];
  // Releasing is refused for a pointer the object does not hold, so neither a stack array nor null
  // changes its ownership of the second block.
  EXPECT_EQ(zlib.ReleaseExpanded(foreign), 0);
  EXPECT_EQ(zlib.ReleaseExpanded(nullptr), 0);
  // A successful release hands the block to the caller. The object no longer knows it, so
  // releasing it again returns 0, and the caller frees it with delete[].
  EXPECT_EQ(zlib.ReleaseExpanded(second), 1);
  EXPECT_EQ(zlib.ReleaseExpanded(second), 0);
  second[0] = 1;  // still ours to use after the object dies
  delete[] second;
}

}  // namespace
