/*
 * Pins the byte layout of the effect record, the rules by which one is accepted, and the stamps it
 * carries. A record wraps an encoded blob in 80 bytes: the valid word at 0, 64 reserved bytes from
 * 8, the data length at 72, the blob from 76 and four zero bytes after it. The record tests mostly
 * start from the default record, alter one word or byte and see which call then refuses it.
 * Writing a record draws a stamp from a counter shared by the process, so the checks for
 * consecutive stamps hold only while nothing else draws one in between.
 */
#include "engine/interface/fx_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "engine/core/catalogue/catalogue.h"
#include "engine/interface/generation_stamp.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Leaves the day of the week and the milliseconds at zero.
SYSTEMTIME At(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second) {
  SYSTEMTIME t{};
  t.wYear = year;
  t.wMonth = month;
  t.wDay = day;
  t.wHour = hour;
  t.wMinute = minute;
  t.wSecond = second;
  return t;
}

// A fixed clock in the form GenerationStampAdvance takes, so that the seed is known: 1274263200.
void March15th2010At10(SYSTEMTIME* out) { *out = At(2010, 3, 15, 10, 0, 0); }

// The stamp is seconds over a simplified calendar in which each month counts 31 days and each year
// 366. For 15 March 2010 at 10:00 that is 3 * 31 + 15 + 40 * 366 = 14748 days, times 86400 plus
// 36000 seconds = 1274263200. It is therefore not a Unix time, and 1 January 1970 gives 32 days
// rather than 0.
TEST(GenerationStamp, TheFirstStampComesFromTheLocalTimeInWrappingArithmetic) {
  struct Case {
    SYSTEMTIME t;
    std::uint32_t stamp;
  };
  // Worked out in 64 bits because the sum passes 32: 66283 days and 86399 seconds make 5726937599,
  // which wraps to 1431970303.
  const std::uint64_t far_days = 12 * 31 + 31 + (2150 - 1970) * 366ull;
  const Case cases[] = {
      {At(2010, 3, 15, 10, 0, 0), 1274263200u},
      {At(1970, 1, 1, 0, 0, 0), 32u * 86400u},
      {At(2010, 3, 15, 23, 59, 59), 1274263200u - 36000u + 86399u},
      {At(2150, 12, 31, 23, 59, 59), static_cast<std::uint32_t>((far_days * 86400 + 86399) & 0xFFFFFFFFu)},
  };
  for (const Case& c : cases) EXPECT_EQ(GenerationStampFromTime(c.t), c.stamp) << c.t.wYear;
}

// Zero means "not seeded yet". The first call returns the seed itself and leaves it in the
// counter, so the clock's fixed answer no longer matters to the second call, which returns the
// seed plus one.
TEST(GenerationStamp, ACounterAtZeroIsSeededThenCountsUp) {
  std::atomic<std::uint32_t> counter{0};
  EXPECT_EQ(GenerationStampAdvance(&counter, March15th2010At10), 1274263200u);
  EXPECT_EQ(GenerationStampAdvance(&counter, March15th2010At10), 1274263201u);
  EXPECT_EQ(counter.load(), 1274263201u);

  // The shared counter starts from the real clock and other tests may have moved it, so only the
  // step between two calls can be checked.
  const std::uint32_t first = GenerationStampNext();
  EXPECT_EQ(GenerationStampNext(), first + 1);
}

// Both threads race for the seeding as well as for the counting. A seed stored twice or an
// increment lost would hand out a stamp twice.
TEST(GenerationStamp, ConcurrentEncodingsNeverShareAStamp) {
  std::atomic<std::uint32_t> counter{0};
  constexpr int kPerThread = 20000;
  std::vector<std::uint32_t> got[2];
  std::thread threads[2];
  for (int t = 0; t < 2; ++t) {
    threads[t] = std::thread([&, t] {
      // Each thread appends to its own vector, so the counter is the only thing the two share for
      // writing.
      for (int i = 0; i < kPerThread; ++i) got[t].push_back(GenerationStampAdvance(&counter, March15th2010At10));
    });
  }
  for (std::thread& th : threads) th.join();
  std::set<std::uint32_t> all(got[0].begin(), got[0].end());
  all.insert(got[1].begin(), got[1].end());
  // A set drops duplicates, so 40000 entries mean that every call got a stamp of its own.
  EXPECT_EQ(all.size(), 2u * kPerThread);
  // The smallest stamp is still the seed: whichever thread came first returned it unincremented.
  EXPECT_EQ(*all.begin(), 1274263200u);
}

// The catalogue is set up before each record test and freed after it, so no test may keep anything
// from it for the next.
class RecordTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(CatalogueInit(), 1); }
  void TearDown() override { CatalogueFree(); }

  // The default blob as the encoder writes it.
  Bytes DefaultBlob() {
    // The pool is handed to the encoder for its output, so the bytes are copied into the vector
    // before the pool is deleted.
    Pool* pool = PoolCreate(nullptr, 1024, 0);
    FxSettings s;
    FxSettingsInit(&s);
    FxBlobBuffer b{pool, nullptr, 0};
    EXPECT_EQ(FxBlobEncode(&s, &b), 1);
    Bytes blob(b.data, b.data + b.length);
    PoolDelete(pool);
    return blob;
  }

  // Overwrites four bytes in the machine's byte order. The offset is not checked, so the record
  // must reach at least offset + 4.
  static void PutWord(Bytes& record, std::size_t offset, std::uint32_t w) { std::memcpy(record.data() + offset, &w, 4); }
};

// A record of the given size whose head says valid and data length.
Bytes Record(std::uint32_t size, std::uint32_t valid, std::uint32_t data_length) {
  // The buffer is never shorter than 80 bytes, so that the data length at 72 can be written even
  // for the cases of size 0, 1 and 79. Those sizes exist only as the number passed to the
  // functions.
  Bytes r(size < 80 ? 80 : size, 0);
  std::memcpy(r.data(), &valid, 4);
  std::memcpy(r.data() + 72, &data_length, 4);
  return r;
}

// Acceptable and usable differ only for the record of size 0: a host may pass it, with or without
// a pointer, but there is nothing in it to decode.
TEST_F(RecordTest, RecordsAreUsedOnlyWhenTheirSizeAndDataLengthFit) {
  struct Case {
    const char* what;
    std::uint32_t size;
    std::uint32_t data_length;
    bool null;
    int acceptable;
    int usable;
  };
  // The data may take the size less 80, so 1000 bytes hold 920 and 8192 hold 8112. The length
  // 0xFFFFFFF0 guards the order of the arithmetic: adding 80 to it in 32 bits wraps to 64, which
  // would seem to fit in 1000.
  const Case cases[] = {
      {"empty record", 0, 0, false, 1, 0},
      {"empty record without data", 0, 0, true, 1, 0},
      {"size 1", 1, 0, false, 0, 0},
      {"size 79", 79, 0, false, 0, 0},
      {"size 80, no data", 80, 0, false, 1, 1},
      {"size 80, data beyond it", 80, 1, false, 0, 0},
      {"data filling the size", 1000, 920, false, 1, 1},
      {"data one byte beyond the size", 1000, 921, false, 0, 0},
      {"data length far beyond", 1000, 0xFFFFFFF0u, false, 0, 0},
      {"the largest record", 8192, 8112, false, 1, 1},
      {"above the engine's limit", 8193, 0, false, 0, 0},
      {"null data", 100, 0, true, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes r = Record(c.size, FX_RECORD_VALID, c.data_length);
    const void* p = c.null ? nullptr : r.data();
    EXPECT_EQ(FxRecordAcceptable(p, c.size), c.acceptable);
    EXPECT_EQ(FxRecordUsable(p, c.size), c.usable);
    FxSettings s;
    // Only the refusals are decoded. The usable cases carry zero bytes instead of an encoded
    // effect, and this table makes no claim about what decoding them gives.
    if (!c.usable) {
      EXPECT_EQ(FxRecordDecode(p, c.size, &s), 0);
    }
  }
}

TEST_F(RecordTest, TheDefaultRecord) {
  const Bytes blob = DefaultBlob();
  // 76 bytes stand before the blob and 4 after it.
  const std::uint32_t size = static_cast<std::uint32_t>(blob.size()) + 80;
  // The fill of 0xAB makes bytes that were not written recognisable afterwards.
  Bytes buffer(kFxRecordMaxSize, 0xAB);

  ASSERT_EQ(FxRecordInitDefault(buffer.data(), kFxRecordMaxSize), 1);
  const FxRecordHead head = FxRecordReadHead(buffer.data());
  EXPECT_EQ(head.valid, FX_RECORD_VALID);
  EXPECT_EQ(head.data_length, blob.size());
  // The record took its stamp from the shared counter, so the next draw is one higher. This call
  // uses up a stamp itself.
  EXPECT_EQ(head.stamp + 1, GenerationStampNext());
  EXPECT_EQ(Bytes(buffer.begin() + 8, buffer.begin() + 72), Bytes(64, 0xAB)) << "reserved bytes are never written";
  EXPECT_EQ(Bytes(buffer.begin() + 76, buffer.begin() + 76 + static_cast<long>(blob.size())), blob);
  // The four closing bytes are written as zeros, since the buffer held 0xAB there.
  EXPECT_EQ(Bytes(buffer.begin() + size - 4, buffer.begin() + size), Bytes(4, 0));
  EXPECT_EQ(buffer[size], 0xAB) << "nothing beyond the record's size is written";

  FxSettings decoded;
  FxSettings defaults;
  FxSettingsInit(&defaults);
  ASSERT_EQ(FxRecordDecode(buffer.data(), size, &decoded), 1);
  EXPECT_EQ(FxSettingsEqual(&decoded, &defaults), 1);

  // A buffer of exactly the record's size takes it; one byte less is refused and untouched.
  Bytes exact(size, 0xCD);
  EXPECT_EQ(FxRecordInitDefault(exact.data(), size), 1);
  Bytes small(size - 1, 0xCD);
  EXPECT_EQ(FxRecordInitDefault(small.data(), size - 1), 0);
  EXPECT_EQ(small, Bytes(size - 1, 0xCD));
}

TEST_F(RecordTest, OnlyValidRecordsWithABlobThatDecodesAreRead) {
  Bytes good(kFxRecordMaxSize, 0);
  ASSERT_EQ(FxRecordInitDefault(good.data(), kFxRecordMaxSize), 1);
  const std::uint32_t size = FxRecordReadHead(good.data()).data_length + 80;
  FxSettings s;
  ASSERT_EQ(FxRecordDecode(good.data(), size, &s), 1);

  // The valid word is compared with one value rather than tested for being nonzero: 2 and all ones
  // are refused just as 0 is.
  for (std::uint32_t valid : {0u, 2u, 0xFFFFFFFFu}) {
    Bytes r = good;
    PutWord(r, 0, valid);
    EXPECT_EQ(FxRecordDecode(r.data(), size, &s), 0) << valid;
  }
  // One byte less of data does not overrun the record's size, yet the record is still refused, as
  // its data is no longer the whole blob.
  Bytes cut = good;
  PutWord(cut, 72, FxRecordReadHead(good.data()).data_length - 1);
  EXPECT_EQ(FxRecordDecode(cut.data(), size, &s), 0);
}

TEST_F(RecordTest, RecordsCompareByteForByteStampIncluded) {
  Bytes a(kFxRecordMaxSize, 0);
  ASSERT_EQ(FxRecordInitDefault(a.data(), kFxRecordMaxSize), 1);
  const std::uint32_t size = FxRecordReadHead(a.data()).data_length + 80;
  Bytes copy = a;
  EXPECT_EQ(FxRecordSame(a.data(), size, copy.data(), size), 1);
  EXPECT_EQ(FxRecordSame(a.data(), size, copy.data(), size - 1), 0);
  // Two records of size 0 are the same even when one pointer is null and the other is not.
  EXPECT_EQ(FxRecordSame(nullptr, 0, copy.data(), 0), 1);

  // The same effect encoded again carries a new stamp: a change.
  Bytes again(kFxRecordMaxSize, 0);
  ASSERT_EQ(FxRecordInitDefault(again.data(), kFxRecordMaxSize), 1);
  EXPECT_EQ(FxRecordSame(a.data(), size, again.data(), size), 0);
  // Exactly one higher, because each default record draws one stamp and nothing draws another
  // between the two.
  EXPECT_EQ(FxRecordReadHead(again.data()).stamp, FxRecordReadHead(a.data()).stamp + 1);
  // A change of the reserved bytes alone is a change as well.
  Bytes reserved = a;
  // Byte 40 lies within the reserved bytes 8 to 71.
  reserved[40] ^= 1;
  EXPECT_EQ(FxRecordSame(a.data(), size, reserved.data(), size), 0);

  // Holding a blob ignores the stamp but asks for validity, size and equal data.
  const Bytes blob = DefaultBlob();
  // Only describes bytes that the vector owns; the comparison gets by without a pool.
  const FxBlobBuffer b{nullptr, blob.data(), static_cast<std::uint32_t>(blob.size())};
  EXPECT_EQ(FxRecordHoldsBlob(again.data(), size, &b), 1);
  EXPECT_EQ(FxRecordHoldsBlob(again.data(), size + 1, &b), 0);
  Bytes invalid = again;
  PutWord(invalid, 0, FX_RECORD_EMPTY);
  EXPECT_EQ(FxRecordHoldsBlob(invalid.data(), size, &b), 0);
  Bytes other = again;
  // The blob starts at 76, so this flips a bit in its byte 24.
  other[100] ^= 1;
  EXPECT_EQ(FxRecordHoldsBlob(other.data(), size, &b), 0);
}

TEST_F(RecordTest, StoringAHostRecordCopiesExactlyItsSize) {
  Bytes host(kFxRecordMaxSize, 0);
  ASSERT_EQ(FxRecordInitDefault(host.data(), kFxRecordMaxSize), 1);
  // Distinct values in the reserved bytes show that storing carries them over instead of clearing
  // or skipping them.
  for (int i = 8; i < 72; ++i) host[i] = static_cast<std::uint8_t>(i);  // the host's own bytes
  const std::uint32_t size = FxRecordReadHead(host.data()).data_length + 80;

  Bytes buffer(kFxRecordMaxSize, 0xEE);
  ASSERT_EQ(FxRecordStore(buffer.data(), kFxRecordMaxSize, host.data(), size), 1);
  EXPECT_EQ(FxRecordSame(buffer.data(), size, host.data(), size), 1);
  EXPECT_EQ(buffer[size], 0xEE);

  // Refused records leave the buffer as it was.
  const Bytes before = buffer;
  Bytes bad = host;
  // A data length equal to the whole size would need 80 bytes more than the record has.
  PutWord(bad, 72, size);
  EXPECT_EQ(FxRecordStore(buffer.data(), kFxRecordMaxSize, bad.data(), size), 0);
  EXPECT_EQ(FxRecordStore(buffer.data(), kFxRecordMaxSize, host.data(), 79), 0);
  EXPECT_EQ(FxRecordStore(buffer.data(), kFxRecordMaxSize, nullptr, size), 0);
  // Here the record is good and the destination is one byte too small.
  EXPECT_EQ(FxRecordStore(buffer.data(), size - 1, host.data(), size), 0);
  EXPECT_EQ(buffer, before);

  // The empty record clears the whole buffer: the next reader finds valid 0.
  ASSERT_EQ(FxRecordStore(buffer.data(), kFxRecordMaxSize, nullptr, 0), 1);
  EXPECT_EQ(buffer, Bytes(kFxRecordMaxSize, 0));
  EXPECT_EQ(FxRecordReadHead(buffer.data()).valid, FX_RECORD_EMPTY);
}

TEST_F(RecordTest, BlobsTooLargeForARecordAreRefused) {
  // The blob is one byte longer than the largest record can hold, while the buffer is twice that
  // record. The refusal thus comes from the record's limit and not from a lack of room.
  Bytes blob(kFxRecordMaxSize - 80 + 1, 0);
  const FxBlobBuffer b{nullptr, blob.data(), static_cast<std::uint32_t>(blob.size())};
  Bytes buffer(2 * kFxRecordMaxSize, 0x11);
  EXPECT_EQ(FxRecordWriteBlob(buffer.data(), static_cast<std::uint32_t>(buffer.size()), &b), -1);
  EXPECT_EQ(buffer, Bytes(2 * kFxRecordMaxSize, 0x11));

  // The same bytes with the length cut by one fit exactly. On success the result is the size of
  // the whole record, blob plus 80, and not the blob's length.
  const FxBlobBuffer fits{nullptr, blob.data(), kFxRecordMaxSize - 80};
  EXPECT_EQ(FxRecordWriteBlob(buffer.data(), kFxRecordMaxSize, &fits), static_cast<int>(kFxRecordMaxSize));
}

}  // namespace
