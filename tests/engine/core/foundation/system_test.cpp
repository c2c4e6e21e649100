// Volume lists, the processor count and the engine lock.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/foundation/engine_mutex.h"
#include "engine/core/foundation/processor_count.h"
#include "engine/core/foundation/volumes.h"
#include "platform/win/error.h"
#include "platform/win/scratch_dir.h"
#include "platform/win/sync.h"

namespace {

// Each entry is handed back to VolumeListNext to get its follower; null asks for the first, and a
// null answer ends the walk. The vector holds the list's own pointers, so the tests use them
// before they free the list.
std::vector<VolumeEntry*> Entries(VolumeList* list) {
  std::vector<VolumeEntry*> out;
  for (VolumeEntry* e = VolumeListNext(list, nullptr); e; e = VolumeListNext(list, e)) out.push_back(e);
  return out;
}

TEST(VolumeList, FromADriveTable) {
  ScratchDir scratch;
  // Given as T, C, Q but expected below as C, Q, T: entries come in letter order. Q names a
  // directory that does not exist and still gets an entry.
  ScratchDir::SetDrives("T=" + scratch.dir() + ";C=/;Q=/no/such/dir");
  VolumeList* list = VolumeListCreate();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(VolumeListScan(list, 0xFFFFFFFF), 1);
  std::vector<VolumeEntry*> all = Entries(list);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_STREQ(all[0]->root, "C:\\");
  EXPECT_STREQ(all[1]->root, "Q:\\");
  EXPECT_STREQ(all[2]->root, "T:\\");
  for (VolumeEntry* e : all) {
    EXPECT_NE(e->type, 0u) << e->root;
    // Clearing the lowest set bit leaves 0 for a single bit, but also for 0 itself, hence the
    // check before it.
    EXPECT_EQ(e->type & (e->type - 1), 0u) << "one type bit";
  }

  VolumeInfo info;
  // A marker that VolumeGetInfo must leave as it is.
  info.reserved = 0xBEEF;
  ASSERT_EQ(VolumeGetInfo(list, all[2], &info), 1);
  EXPECT_EQ(info.reserved, 0xBEEF);
  EXPECT_STREQ(info.root, "T:\\");
  EXPECT_EQ(info.device, scratch.dir());
  EXPECT_NE(info.fs_name[0], '\0');
  EXPECT_EQ(info.type, all[2]->type);
  EXPECT_GT(info.total_bytes, 0u);
  EXPECT_LE(info.free_bytes, info.total_bytes);
  EXPECT_EQ(all[2]->total_bytes, info.total_bytes) << "the answers are kept in the entry";
  EXPECT_EQ(VolumeGetInfo(list, all[1], &info), 0) << "the size of a missing disk cannot be read";

  // The mask selects by type bit; a second scan appends.
  ASSERT_EQ(VolumeListScan(list, all[2]->type), 1);
  std::vector<VolumeEntry*> more = Entries(list);
  // The first three entries stay in front and T at least is appended. Other drives may share its
  // type, so the count has no upper bound here.
  EXPECT_GE(more.size(), 4u);
  for (std::size_t i = 3; i < more.size(); ++i) EXPECT_EQ(more[i]->type, all[2]->type);
  VolumeListFree(list);

  list = VolumeListCreate();
  // A mask of 0 selects no type: the scan succeeds and the list stays empty.
  ASSERT_EQ(VolumeListScan(list, 0), 1);
  EXPECT_EQ(VolumeListNext(list, nullptr), nullptr);
  VolumeListFree(list);

  ScratchDir::SetDrives("");
  list = VolumeListCreate();
  EXPECT_EQ(VolumeListScan(list, 0xFFFFFFFF), 1) << "no drives at all is no failure";
  EXPECT_EQ(VolumeListNext(list, nullptr), nullptr);
  VolumeListFree(list);
}

TEST(ProcessorCount, AtLeastOneAndStable) {
  const int n = ProcessorCount();
  EXPECT_GE(n, 1);
  EXPECT_EQ(ProcessorCount(), n);
}

// Tries the lock from a second thread and gives it back there, since a mutex belongs to the thread
// that took it. The join comes before the return, so the result is complete when read.
int LockFromOtherThread(HANDLE m, std::uint32_t ms) {
  int got = -1;
  std::thread([&] {
    got = MutexLockTimed(m, ms);
    if (got) MutexUnlock(m);
  }).join();
  return got;
}

TEST(EngineMutex, RecursionTimeOutAndForeignUnlock) {
  HANDLE m = MutexCreate();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(MutexLock(m), WAIT_OBJECT_0);
  EXPECT_EQ(MutexLockTimed(m, 0), 1);
  // The third level held by this thread; the zero wait above counted as one too.
  EXPECT_EQ(MutexLock(m), WAIT_OBJECT_0);
  EXPECT_EQ(LockFromOtherThread(m, 30), 0) << "held by this thread: the other times out";

  int foreign = -1;
  std::thread([&] { foreign = MutexUnlock(m); }).join();
  EXPECT_EQ(foreign, 0);
  // Three locks need three unlocks. The probe runs before each unlock, so the last one still finds
  // one level held.
  for (int level = 0; level < 3; ++level) {
    EXPECT_EQ(LockFromOtherThread(m, 10), 0) << "still held at level " << level;
    EXPECT_EQ(MutexUnlock(m), 1);
  }
  // No level is left to give back, so a fourth unlock fails.
  EXPECT_EQ(MutexUnlock(m), 0);
  EXPECT_EQ(LockFromOtherThread(m, 1000), 1);
  MutexClose(m);
}

TEST(EngineMutex, AbandonedMutexGivesZeroAndIsLeftFree) {
  HANDLE m = MutexCreate();
  std::thread([&] { EXPECT_EQ(MutexLockTimed(m, 0), 1); }).join();  // ends holding it
  EXPECT_EQ(MutexLockTimed(m, 100), 0);
  // The failed lock did not keep the mutex: another thread can take it at once.
  EXPECT_EQ(LockFromOtherThread(m, 0), 1);
  EXPECT_EQ(MutexLockTimed(m, 0), 1);
  EXPECT_EQ(MutexUnlock(m), 1);
  MutexClose(m);
  EXPECT_EQ(MutexLockTimed(m, 0), 0) << "a closed lock is refused";
}

}  // namespace
