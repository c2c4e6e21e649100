// Cut records and the process-wide progress record with its cancel request.
#include <gtest/gtest.h>

#include "style/construction/cut_record.h"
#include "style/construction/progress.h"

namespace {

// Checks the progress record and cancel request shared by the whole process. The record outlives
// each test, so the constructor and destructor both put it back to 0 of 100 with no cancel. The
// tests set and read it under ProgressLock and call the reporting functions in between.
class ProgressTest : public ::testing::Test {
 protected:
  ProgressTest() { Set(0, 100, false); }
  ~ProgressTest() override { Set(0, 100, false); }

  static void Set(int progress, int maximum, bool cancel) {
    ProgressLock lock;
    TheProgressState() = ProgressState{progress, maximum, cancel};
  }
  static ProgressState Read() {
    ProgressLock lock;
    return TheProgressState();
  }
};

TEST_F(ProgressTest, AStageNotYetReachedIsStoredOneHigher) {
  SetProgress(5, 100);
  EXPECT_EQ(Read().progress, 6);
  // The record now holds 6, so stage 5 counts as reached and is stored without the extra one.
  SetProgress(5, 100);
  EXPECT_EQ(Read().progress, 5);
  Set(80, 100, false);
  SetProgress(5, 100);
  EXPECT_EQ(Read().progress, 5) << "the record is not reset between makes";
  ReportProgress(40, 70);
  EXPECT_EQ(Read().progress, 41);
  EXPECT_EQ(Read().maximum, 70);
}

TEST_F(ProgressTest, OneCancelRequestCancelsAtTheNextCheckOnce) {
  Set(0, 100, true);
  // Reporting alone leaves the request pending; SetProgress below also checks it and throws.
  EXPECT_NO_THROW(ReportProgress(10, 100));
  EXPECT_TRUE(Read().cancel);
  try {
    SetProgress(70, 100);
    FAIL() << "no cancel";
  } catch (const CancelException& e) {
    EXPECT_STREQ(e.what(), "Cancel request");
  }
  EXPECT_EQ(Read().progress, 71) << "the stage is stored before the cancel";
  EXPECT_FALSE(Read().cancel);
  EXPECT_NO_THROW(CheckCancel());
  Set(0, 100, true);
  // A handler for std::logic_error catches the cancel too. The throw uses up the request, so the
  // next SetProgress passes.
  EXPECT_THROW(CheckCancel(), std::logic_error);
  EXPECT_NO_THROW(SetProgress(5, 100));
}

TEST(CutRecord, MadeFromAStartAndALength) {
  const CutRecord cut(2.0f, 1.5f, -1);
  EXPECT_EQ(cut.start, 2.0f);
  // 2.0, 1.5 and 3.5 are exact in binary, so the floats can be compared without a tolerance.
  EXPECT_EQ(cut.end, 3.5f);
  EXPECT_EQ(cut.GetLength(), 1.5f);
  EXPECT_EQ(cut.picture, 0u);
  EXPECT_EQ(cut.source, -1);
  EXPECT_EQ(cut.sourceTag, -1);
  EXPECT_EQ(cut.orderIndex, -1);
}

}  // namespace
