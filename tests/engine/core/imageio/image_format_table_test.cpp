// The format table over the still readers and the names the catalogue classifies by.
#include "engine/core/imageio/image_format_table.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <string>
#include <vector>

#include "engine/core/catalogue/image_format_names.h"
#include "engine/core/imageio/image_read_fixture.h"
#include "engine/core/kernels/picture.h"
#include "platform/win/child_within.h"

namespace {

// The loaders walk the table row by row with the names the catalogue classifies by: every
// extension of a row is known, listed and classed by its row, and only still rows load.
TEST(ImageFormatTable, RowsAndNameTestsAgree) {
  int rows = 0;
  for (const ImageFormatEntry* row = ImageFormatTable; row->info; ++row, ++rows) {
    ASSERT_EQ(row->row, &ImageFormatRows[rows]);
    for (const char* e : row->row->extensions) {
      if (!e) continue;
      for (std::string ext : {std::string(e), [&] {
                                std::string up(e);
                                for (char& ch : up) ch = static_cast<char>(std::toupper(ch));
                                return up;
                              }()}) {
        const std::string name = "C:\\pics\\a." + ext;
        EXPECT_EQ(ImageFormatKnown(name.c_str()), 1) << name;
        EXPECT_EQ(ImageFormatListed(name.c_str()), 1) << name;
        EXPECT_EQ(ImageFormatClass(name.c_str()), (row->row->flags & IMAGE_FORMAT_STILL) ? 1 : 0) << name;
      }
    }
    EXPECT_EQ(row->load == nullptr, !(row->row->flags & IMAGE_FORMAT_STILL)) << row->row->name;
  }
  EXPECT_EQ(rows, kImageFormatRows);
  EXPECT_STREQ(ImageFormatTable[0].row->name, "Jpeg-Image");
  EXPECT_STREQ(ImageFormatTable[6].row->name, "Avi Stream");
  EXPECT_STREQ(ImageFormatTable[8].row->name, "TGA-Image");

  struct Case {
    const char* name;
    int known;
    int cls;
  };
  for (const Case& c : {Case{"a.jpeg.bak", 0, -1}, Case{"C:\\dir.d\\picture", 1, 1}, Case{"picture", 1, 1},
                        Case{"", 0, 0}, Case{"a.AVI", 1, 0}}) {
    EXPECT_EQ(ImageFormatKnown(c.name), c.known) << c.name;
    EXPECT_EQ(ImageFormatListed(c.name), c.known) << c.name;
    EXPECT_EQ(ImageFormatClass(c.name), c.cls) << c.name;
  }
}

// A pipe under the name of any still format is refused by every reader at once: the probe of
// each row (every row, for a name without an extension) and the loaders never wait on it.
TEST(ImageFormatTable, PipesAreRefusedWithoutWaiting) {
  ScratchFolder scratch;
  ASSERT_FALSE(scratch.path().empty());
  std::vector<std::string> names{"pipe"};
  for (const ImageFormatEntry* row = ImageFormatTable; row->info; ++row)
    if (row->load) names.push_back(std::string("pipe.") + row->row->extensions[0]);
  for (const std::string& name : names) ASSERT_EQ(mkfifo((scratch / name).c_str(), 0600), 0) << name;
  EXPECT_TRUE(ChildPassesWithin(20, [&] {
    int failures = 0;
    for (const std::string& name : names) {
      ImageFormatInfo info{};
      failures += ImageFormatFind((scratch / name).c_str(), &info) != nullptr;
    }
    for (const ImageFormatEntry* row = ImageFormatTable; row->info; ++row) {
      if (!row->load) continue;
      const std::string name = scratch / (std::string("pipe.") + row->row->extensions[0]);
      std::uint8_t plane[4] = {};
      Picture picture{};
      picture.width = 1;
      picture.height = 1;
      picture.kind = PICTURE_PLANES;
      for (int i = 1; i < 4; ++i) picture.planes[i] = plane + i;
      failures += row->load(name.c_str(), &picture) != 0;
    }
    return failures;
  }));
}

}  // namespace
