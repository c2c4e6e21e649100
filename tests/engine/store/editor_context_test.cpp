// The editor context, its strings and icons, the package table, and the host values read
// once per process.
#include "engine/store/editor_context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/catalogue/search_paths.h"
#include "engine/store/fx_tree.h"
#include "engine/store/host_values.h"
#include "engine/store/package_table.h"
#include "engine/store/ticker_list.h"
#include "platform/win/registry.h"
#include "platform/win/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

// Checks the editor context from creation to release (default settings, icons, pooled strings,
// package table), then the values read from the host. Each context test creates its own context
// and frees it at the end, so nothing held in a context reaches the next test. Two things live
// outside it: the icon provider, which is process-wide and has to be set back to null, and the
// path settings, which are read once per process and are therefore checked in a child process.
TEST(EditorContext, CreatedWithDefaults) {
  EditorContext* c = EditorContextCreate();
  ASSERT_NE(c, nullptr);
  FxSettings defaults;
  FxSettingsInit(&defaults);
  EXPECT_TRUE(FxSettingsEqual(c->current, &defaults));
  EXPECT_TRUE(FxSettingsEqual(c->as_opened, &defaults));
  // Equal values but separate records: were they shared, editing the current settings would also
  // change the ones kept as opened.
  EXPECT_NE(c->current, c->as_opened);
  // The undo record starts as plain zero bytes, not as a defaults record, so it is checked byte by
  // byte.
  const auto* undo = reinterpret_cast<const unsigned char*>(c->undo);
  EXPECT_TRUE(std::all_of(undo, undo + sizeof(FxSettings), [](unsigned char b) { return b == 0; }));
  EXPECT_EQ(c->flags, 0u);
  ASSERT_NE(c->store, nullptr);
  EXPECT_EQ(c->store->root, nullptr);
  ASSERT_NE(c->tickers, nullptr);
  EXPECT_EQ(c->tickers->pool, c->pool);
  EXPECT_EQ(c->tickers->ticks, 0u);
  // The list is the pool's: freeing it leaves it to the context's end.
  TickerListFree(c->tickers);
  EXPECT_EQ(c->tickers->pool, c->pool);
  EXPECT_EQ(FxTreeModuleInit(), 1);
  EXPECT_EQ(c->preview_rate, 25);
  EXPECT_EQ(c->preview_rate2, 25);
  EXPECT_EQ(c->preview_frames, 25u);
  EXPECT_FLOAT_EQ(c->preview_aspect, 1.25f);
  EXPECT_FLOAT_EQ(c->axis_factor, 1.0f);
  EXPECT_EQ(c->image_list, nullptr);  // the null icon provider
  EXPECT_EQ(PackageCount(c), 0);
  EditorContextFree(c);
}

// An icon provider that records what the context asks of it.
struct IconLog {
  // Static because the provider is a set of plain function pointers with no object to carry a log,
  // so a test has to clear it before counting.
  static inline std::vector<std::string> calls;
  static ImageListHandle Create(int w, int h, int room) {
    calls.push_back("create " + std::to_string(w) + "x" + std::to_string(h) + " " + std::to_string(room));
    // Destroy and Add ignore the handle, so a made-up non-null value is enough.
    return reinterpret_cast<ImageListHandle>(0x1000);
  }
  static void Destroy(ImageListHandle) { calls.push_back("destroy"); }
  static int Add(ImageListHandle, IconHandle icon) {
    // Load returns the resource id as the handle, so the logged number names the resource, and 0
    // marks a failed load.
    calls.push_back("add " + std::to_string(reinterpret_cast<std::uintptr_t>(icon)));
    return 0;
  }
  // Resource 22 cannot be loaded.
  static IconHandle Load(int id) { return id == 22 ? nullptr : reinterpret_cast<IconHandle>(std::uintptr_t(id)); }
  static void Release(IconHandle) { calls.push_back("release"); }
};

TEST(EditorContext, IconsComeFromTheProvider) {
  const EditorIconProvider provider = {IconLog::Create, IconLog::Destroy, IconLog::Add, IconLog::Load,
                                       IconLog::Release};
  EditorIconProviderSet(&provider);
  IconLog::calls.clear();
  EditorContext* c = EditorContextCreate();
  // Reset before the context is freed, yet the calls at the end still reach IconLog: a context
  // releases its icons through the provider it was created with.
  EditorIconProviderSet(nullptr);
  ASSERT_NE(c, nullptr);
  // One create, then one add per icon; an icon that fails to load is still added, which keeps the
  // later list positions in step.
  ASSERT_EQ(IconLog::calls.size(), 1u + kEditorIconCount);
  EXPECT_EQ(IconLog::calls[0], "create 16x16 38");
  EXPECT_EQ(IconLog::calls[1], "add 10");   // icon 1
  EXPECT_EQ(IconLog::calls[10], "add 0");   // icon 10, resource 22, could not be loaded
  EXPECT_EQ(IconLog::calls[37], "add 45");  // icon 37
  // The array counts from 0 and the icon numbers from 1, so icons[9] is icon 10, the one that
  // failed.
  EXPECT_EQ(c->icons[2], reinterpret_cast<IconHandle>(32));
  EXPECT_EQ(c->icons[9], nullptr);
  IconLog::calls.clear();
  EditorContextFree(c);
  EXPECT_EQ(IconLog::calls.front(), "destroy");
  EXPECT_EQ(IconLog::calls.size(), 1u + kEditorIconCount - 2);  // resource 22 is in the table twice
}

TEST(EditorContext, Strings) {
  EditorContext* c = EditorContextCreate();
  EXPECT_EQ(ContextStringDup(c, ""), nullptr);
  EXPECT_EQ(ContextStringDup(c, nullptr), nullptr);
  // Room for 3 characters plus the terminator, all four bytes zeroed.
  char* s = ContextStringAlloc(c, 3);
  EXPECT_EQ(std::memcmp(s, "\0\0\0\0", 4), 0);
  ContextStringFree(c, s);

  char* slot = nullptr;
  ContextStringSet(c, &slot, "first");
  ASSERT_NE(slot, nullptr);
  char* same = slot;
  // Setting a slot to its own string must keep the pointer; freeing first would lose the text.
  ContextStringSet(c, &slot, slot);
  EXPECT_EQ(slot, same);
  ContextStringSet(c, &slot, slot + 2);  // a text inside the string it replaces
  EXPECT_STREQ(slot, "rst");
  ContextStringSet(c, &slot, "");
  EXPECT_EQ(slot, nullptr);
  EditorContextFree(c);
}

TEST(PackageTable, VersionsAndNames) {
  EditorContext* c = EditorContextCreate();
  PackageAddQuiet(c, "Wipes.3");
  // Names match without regard to case, and a version up to the stored 3 is current: 2 and 03
  // pass, 4 does not. A name without a version is not current here.
  const struct {
    const char* package;
    int current;
  } cases[] = {{"wipes.3", 1}, {"WIPES.2", 1}, {"Wipes.4", 0}, {"Wipes", 0}, {"Fades.1", 0}, {"Wipes.03", 1},
               {"Wipes.x", 1}, {"Wi.pes.3", 0}};
  for (const auto& k : cases) EXPECT_EQ(PackageIsCurrent(c, k.package), k.current) << k.package;
  // The search goes by name alone, so version 9 still finds slot 0.
  EXPECT_EQ(PackageFind(c, "WIPES.9"), 0);
  EXPECT_EQ(PackageFind(c, "Fades"), -1);

  // The newer version takes over slot 0 instead of adding an entry, and the replaced 3 stays
  // readable as the old version.
  PackageAddFlagged(c, "Wipes.4");
  EXPECT_STREQ(PackageGet(c, 0), "Wipes.4");
  EXPECT_EQ(PackageVersion(c, 0), 4);
  EXPECT_EQ(PackageOldVersion(c, 0), 3);
  EXPECT_EQ(PackageIsUpdated(c, 0), 1);
  PackageAddFlagged(c, "Wipes.2");  // older: nothing changes
  EXPECT_STREQ(PackageGet(c, 0), "Wipes.4");

  PackageAddQuiet(c, "No version");
  EXPECT_EQ(PackageIsCurrent(c, "no version"), 1);
  EXPECT_EQ(PackageIsCurrent(c, "No version.1"), 0);
  EXPECT_EQ(PackageVersion(c, 1), 0);
  // Eight bytes hold seven characters and the terminator, so "No version" is cut to "No vers".
  char name[8];
  EXPECT_STREQ(PackageName(c, name, sizeof name, 1), "No vers");
  EXPECT_STREQ(PackageName(c, name, sizeof name, 0), "Wipes");
  EXPECT_EQ(PackageName(c, name, sizeof name, 2), nullptr);
  EXPECT_EQ(PackageName(c, name, sizeof name, 100), nullptr);
  EXPECT_EQ(PackageGet(c, -1), nullptr);
  EXPECT_EQ(PackageVersion(c, 100), 0);
  EXPECT_EQ(PackageIsUpdated(c, 1), 0);

  for (int i = PackageCount(c); i < kPackageSlots; ++i) PackageAddQuiet(c, ("P" + std::to_string(i) + ".1").c_str());
  EXPECT_EQ(PackageCount(c), kPackageSlots);
  // With every slot taken, a further package is dropped and the table stays as it was.
  PackageAddFlagged(c, "One too many.1");
  EXPECT_EQ(PackageFind(c, "One too many.1"), -1);
  EXPECT_EQ(PackageAnyUpdated(c), 1);
  EditorContextFree(c);
}

void SetMachineString(const char* name, const std::string& value) {
  HKEY key = nullptr;
  RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Kelvane\\Orvalis\\PlugIn\\1.0", 0, nullptr, 0, KEY_ALL_ACCESS,
                  nullptr, &key, nullptr);
  // The size of a REG_SZ value includes its terminating zero, hence the extra byte.
  RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>(value.size() + 1));
  RegCloseKey(key);
}

TEST(HostValues, PathsOncePerProcessSwitchesOnEveryCall) {
  // This style runs the test program anew for the child, so path settings already read in this
  // process cannot affect the result.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ScratchDir scratch;
  const fs::path old_cwd = fs::current_path();
  scratch.MakeDir("work");
  scratch.MakeDir("pics");
  scratch.MakeDir("OrvalisI-GfxDatas/full");
  scratch.MakeDir("Help/de");
  scratch.Write("pics/a.png", "x");
  scratch.Write("OrvalisI-GfxDatas/full/b.png", "x");
  scratch.Write("Help/de/Orvalisi.hlp", "help");
  scratch.Write("manual.pdf", "manual");
  setenv("ORV_REGISTRY", scratch.Fs("registry.reg").c_str(), 1);
  SetMachineString("SearchPath", "T:\\pics");
  // No such file is written, so the help path has to come from the Help folder beside the working
  // directory.
  SetMachineString("HelpFile", "T:\\gone.hlp");
  SetMachineString("ManualFile", "T:\\manual.pdf");
  fs::current_path(scratch.Fs("work"));
  // Each check leaves with its own exit code, so a failure's code tells which step broke.
  const auto child = [&] {
    const auto found = [](const char* name) {
      char out[2048];
      int attributes = 0;
      return SearchPathResolve(name, 0, out, sizeof out, &attributes) >= 0;
    };
    if (found("a.png") || std::strcmp(HostHelpFile(), "") != 0) std::_Exit(2);
    HostValues values;
    // Filled with a non-zero byte so that the empty strings checked below prove the read wrote
    // them.
    std::memset(&values, 'x', sizeof values);
    HostValuesRead(&values);
    // The registry's folder, then the graphics folder's "full" and "small".
    if (!found("a.png") || !found("b.png")) std::_Exit(3);
    if (std::strcmp(HostHelpFile(), "..\\Help\\de\\Orvalisi.hlp") != 0) std::_Exit(4);
    if (std::strcmp(HostManualFile(), "T:\\manual.pdf") != 0) std::_Exit(5);
    // Switches that are missing read as empty.
    if (values.field[0] || values.fw_framefac[0]) std::_Exit(6);
    SetMachineString("ManualFile", "T:\\other.pdf");
    SetMachineString("Field", "1");
    SetMachineString("fw-framefac", "0.5");
    // Clears the path so that a second read which applied it again would show up as a.png being
    // found.
    CatalogueSetSearchPath("");
    HostValuesRead(&values);
    // The path settings stay as first read; the switches are read on every call.
    if (found("a.png") || std::strcmp(HostManualFile(), "T:\\manual.pdf") != 0) std::_Exit(7);
    if (std::strcmp(values.field, "1") != 0 || std::strcmp(values.fw_framefac, "0.5") != 0) std::_Exit(8);
    SetMachineString("Field", "2");
    // A null record is accepted; the caller's values keep "1" although the registry now holds "2".
    HostValuesRead(nullptr);
    if (std::strcmp(values.field, "1") != 0) std::_Exit(9);
    HostValuesRead(&values);
    if (std::strcmp(values.field, "2") != 0) std::_Exit(10);
    std::_Exit(0);
  };
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
  fs::current_path(old_cwd);
  unsetenv("ORV_REGISTRY");
}

}  // namespace
