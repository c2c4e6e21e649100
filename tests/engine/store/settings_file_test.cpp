// The settings file in a sandbox (a scratch drive, a scratch registry, a scratch working
// folder): where it is found, the one backup of a process, saving and its failures, and
// installed package versions.
#include "engine/store/settings_file.h"

#include <signal.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/store/editor_context.h"
#include "engine/store/package_table.h"
#include "engine/store/registry_values.h"
#include "platform/win/error.h"
#include "platform/win/registry.h"
#include "platform/win/scratch_dir.h"
#include "store_fixture.h"

namespace {

namespace fs = std::filesystem;

// In a child process (the backup and the host values are once per process): exits 1 with
// the failed condition on the error stream.
#define CHILD_CHECK(cond)                                                        \
  do {                                                                           \
    if (!(cond)) {                                                               \
      std::fprintf(stderr, "child check failed, line %d: %s\n", __LINE__, #cond); \
      std::_Exit(1);                                                             \
    }                                                                            \
  } while (0)

// Returns nothing because the ASSERT macros need a void function. A failure in here ends this
// helper, not the test that called it.
void SetMachineString(const char* name, const std::string& value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Kelvane\\Orvalis\\PlugIn\\1.0", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            0);
  // The size counts the terminator, so the text is stored as a complete REG_SZ.
  ASSERT_EQ(RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                           static_cast<DWORD>(value.size() + 1)),
            0);
  RegCloseKey(key);
}

// The smallest useful settings file: one group with the given label holding one effect. The label
// is put between the quotes as it is, without any escaping.
std::string Store(const std::string& label) {
  return "VERSION = 2\nORV_SETTINGS DIR { ENG_LABEL=\"" + label + "\" ITEM { ENG_LABEL=\"e\" } }\n";
}

// A scratch drive T: whose folder "work" is the working folder, and a scratch registry.
class SettingsSandbox : public ::testing::Test {
 protected:
  void SetUp() override {
    // The working folder belongs to the whole process, so the old one is kept and put back in
    // TearDown.
    old_cwd_ = fs::current_path();
    scratch_.MakeDir("work");
    fs::current_path(scratch_.Fs("work"));
    // The variable is set before the context is created, so that registry access from here on goes
    // to the scratch file.
    setenv("ORV_REGISTRY", scratch_.Fs("registry.reg").c_str(), 1);
    context_ = EditorContextCreate();
    ASSERT_NE(context_, nullptr);
  }
  void TearDown() override {
    EditorContextFree(context_);
    // The old folder is restored before the members are destroyed, so the scratch drive is not the
    // working folder when it is cleaned up.
    fs::current_path(old_cwd_);
    unsetenv("ORV_REGISTRY");
  }
  // Gives the label of the first node below the root, or null when the store is empty.
  const char* RootLabel() {
    FxNode* first = context_->store->root ? FxNodeFirstChild(context_->store->root) : nullptr;
    return first ? first->texts[FX_LANG_ENG].label : nullptr;
  }
  void AddEffect(const char* label) {
    FxNodeData data{};
    data.texts[FX_LANG_ENG].label = label;
    data.kind = FX_NODE_EFFECT;
    // After a load that found no file the store has no root, so one without data is made first.
    if (!context_->store->root) FxNodeAppend(context_->store, FxNodeNew(context_->store, nullptr), nullptr);
    FxNodeAppend(context_->store, FxNodeNew(context_->store, &data), context_->store->root);
    // The node was appended directly to the tree, so the change has to be flagged here; a save
    // passes over a store that is not flagged.
    context_->flags |= CONTEXT_STORE_MODIFIED;
  }

  ScratchDir scratch_;
  fs::path old_cwd_;
  EditorContext* context_ = nullptr;
};

// The cases fix the order: the current folder, its parent, the graphics folder beside it, then the
// name in the registry. In the third case the registry names a file that does not exist, and the
// one in the graphics folder is taken.
TEST_F(SettingsSandbox, SearchOrder) {
  const struct {
    const char* what;
    std::vector<std::string> files;  // below the drive, each holding a store labelled with its name
    const char* registry;            // "SettingsPath", or null
    const char* path;                // the settings file chosen
    const char* loaded;              // the label read, or null for an empty store
  } cases[] = {
      {"current folder before its parent", {"work/settings.dat", "settings.dat"}, nullptr, "settings.dat",
       "work/settings.dat"},
      {"parent folder", {"settings.dat", "OrvalisI-GfxDatas/settings.dat"}, nullptr, "..\\settings.dat",
       "settings.dat"},
      {"graphics folder beside it", {"OrvalisI-GfxDatas/settings.dat"}, "T:\\fx\\effects.dat",
       "..\\OrvalisI-GfxDatas\\settings.dat", "OrvalisI-GfxDatas/settings.dat"},
      {"named in the registry", {"fx/effects.dat"}, "T:\\fx\\effects.dat", "T:\\fx\\effects.dat", "fx/effects.dat"},
      {"named in the registry, not there yet", {}, "T:\\fx\\new.dat", "T:\\fx\\new.dat", nullptr},
      {"nowhere", {}, nullptr, "settings.dat", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The working folder stays (it is the process's); everything else goes.
    for (const auto& e : fs::directory_iterator(scratch_.dir()))
      if (e.path().filename() != "work") fs::remove_all(e.path());
    for (const auto& e : fs::directory_iterator(scratch_.Fs("work"))) fs::remove_all(e.path());
    for (const std::string& f : c.files) {
      fs::create_directories(fs::path(scratch_.Fs(f)).parent_path());
      // The label is the file's own path, so the label read back tells which of several files was
      // chosen.
      scratch_.Write(f, Store(f));
    }
    if (c.registry) SetMachineString("SettingsPath", c.registry);
    EditorContextFree(context_);
    context_ = EditorContextCreate();
    // Finding no file is not a failure. The load gives 1 with an empty store, and the path names
    // the place where a save would create the file.
    EXPECT_EQ(SettingsFileLoad(context_), 1);
    EXPECT_STREQ(SettingsFilePath(), c.path);
    if (c.loaded)
      EXPECT_STREQ(RootLabel(), c.loaded);
    else
      EXPECT_EQ(context_->store->root, nullptr);
  }
}

TEST_F(SettingsSandbox, FileWithErrorsIsNotLoadedAndNeverWritten) {
  MessageCapture capture;
  scratch_.Write("work/settings.dat", "ORV_SETTINGS DIR { ENG_LABEL=\"x\" } ;");
  EXPECT_EQ(SettingsFileLoad(context_), 0);
  EXPECT_EQ(capture.last(), "File \"settings.dat\" line 1\n\nparse error");
  // The caller marks such a store as not loaded; it is then never saved.
  context_->flags |= CONTEXT_STORE_NOT_LOADED;
  AddEffect("new");
  // The refusal comes from the not-loaded flag: the store is marked as modified and still does not
  // ask to be saved.
  EXPECT_EQ(SettingsFileNeedsSave(context_), 0);
  // In this state autosave gives back the context's flags, not the 1 of a save made or the 0 of
  // nothing to save.
  EXPECT_EQ(EditorSessionAutosave(context_), static_cast<int>(CONTEXT_STORE_MODIFIED | CONTEXT_STORE_NOT_LOADED));
  // A save of the changes is refused and told, as any save that cannot be made.
  capture.clear();
  EXPECT_EQ(SettingsFileSave(context_), 0);
  EXPECT_EQ(capture.last(), "Cannot save file\n<settings.dat>");
  EXPECT_NE(context_->flags & CONTEXT_STORE_MODIFIED, 0u);
  // The faulty file must stay byte for byte as it was, since saving would replace content that was
  // not read.
  EXPECT_EQ(scratch_.Read("work/settings.dat"), "ORV_SETTINGS DIR { ENG_LABEL=\"x\" } ;");
  // Without changes there is nothing to lose.
  context_->flags &= ~CONTEXT_STORE_MODIFIED;
  capture.clear();
  EXPECT_EQ(SettingsFileSave(context_), 1);
  EXPECT_EQ(capture.last(), "");
}

TEST_F(SettingsSandbox, SavesOnlyAChangedStore) {
  EXPECT_EQ(SettingsFileLoad(context_), 1);
  // A load leaves the store unmodified, so nothing is written and no empty file appears.
  EXPECT_EQ(EditorSessionAutosave(context_), 0);
  EXPECT_FALSE(fs::exists(scratch_.Fs("work/settings.dat")));
  AddEffect("first");
  EXPECT_EQ(EditorSessionAutosave(context_), 1);
  EXPECT_EQ(context_->flags & CONTEXT_STORE_MODIFIED, 0u);
  // The file is read into a separate tree without a context, so the label checked comes from the
  // disk and not from the store in memory.
  TreeHolder back;
  ASSERT_EQ(DescReadFile(nullptr, "settings.dat", back.tree), 1);
  EXPECT_STREQ(FxNodeFirstChild(back.root())->texts[FX_LANG_ENG].label, "first");
}

TEST_F(SettingsSandbox, OneBackupPerProcessBeforeTheFirstSave) {
  // In this style the child runs the test binary anew, and with it this test from SetUp on. The
  // process therefore has no backup behind it, and the preparations above the EXPECT_EXIT are made
  // in both processes.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  scratch_.MakeDir("fx");
  scratch_.Write("fx/effects.dat", Store("original"));
  SetMachineString("SettingsPath", "T:\\fx\\effects.dat");
  const auto child = [&] {
    EditorContext* session = EditorContextCreate();
    CHILD_CHECK(SettingsFileLoad(session) == 1);
    FxNodeData data{};
    data.texts[FX_LANG_ENG].label = "added";
    data.kind = FX_NODE_EFFECT;
    // The load has read a file, so a root exists to append to, unlike in AddEffect.
    FxNodeAppend(session->store, FxNodeNew(session->store, &data), session->store->root);
    session->flags |= CONTEXT_STORE_MODIFIED;
    CHILD_CHECK(SettingsFileSave(session) == 1);
    CHILD_CHECK(ReadFileBytes(scratch_.Fs("fx/backup_settings.dat")) == Store("original"));
    CHILD_CHECK(ReadFileBytes(scratch_.Fs("fx/effects.dat")).find("added") != std::string::npos);
    // The first save cleared the flag. Setting it again forces a second write, at a time when the
    // file on disk is no longer the original; a backup made now would hold the added effect.
    session->flags |= CONTEXT_STORE_MODIFIED;
    CHILD_CHECK(SettingsFileSave(session) == 1);
    EditorContextFree(session);
    // A second session of the same process makes no new backup.
    session = EditorContextCreate();
    CHILD_CHECK(SettingsFileLoad(session) == 1);
    session->flags |= CONTEXT_STORE_MODIFIED;
    CHILD_CHECK(SettingsFileSave(session) == 1);
    CHILD_CHECK(ReadFileBytes(scratch_.Fs("fx/backup_settings.dat")) == Store("original"));
    EditorContextFree(session);
    // Code 0 is reached only when all the checks held, as a failed one exits with 1. _Exit also
    // skips destructors, so the child does not return into the test framework.
    std::_Exit(0);
  };
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
}

TEST_F(SettingsSandbox, FirstSaveWithoutAFileMakesNoBackup) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto child = [&] {
    // Loading succeeds without a file, so the first save creates one and has no earlier content to
    // keep.
    CHILD_CHECK(SettingsFileLoad(context_) == 1);
    AddEffect("new");
    CHILD_CHECK(SettingsFileSave(context_) == 1);
    CHILD_CHECK(fs::exists(scratch_.Fs("work/settings.dat")));
    CHILD_CHECK(!fs::exists(scratch_.Fs("work/backup_settings.dat")));
    std::_Exit(0);
  };
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
}

TEST_F(SettingsSandbox, FailedSaveIsReportedAndKeepsTheStoreChanged) {
  scratch_.Write("blocker", "a file where the folder should be");
  // The path leads through "blocker", which is a file, so the settings file cannot be created
  // there. The load still succeeds, because the file simply counts as not there yet.
  SetMachineString("SettingsPath", "T:\\blocker\\effects.dat");
  ASSERT_EQ(SettingsFileLoad(context_), 1);
  AddEffect("lost?");
  MessageCapture capture;
  EXPECT_EQ(SettingsFileSave(context_), 0);
  EXPECT_EQ(capture.last(), "Cannot save file\n<T:\\blocker\\effects.dat>");
  // The flag has to survive the failure, otherwise a later save would pass over the changes.
  EXPECT_NE(context_->flags & CONTEXT_STORE_MODIFIED, 0u);
  // Autosave gives 0 for a failed attempt as well as for an unchanged store, so its result alone
  // does not tell the two apart.
  EXPECT_EQ(EditorSessionAutosave(context_), 0);
  EXPECT_EQ(scratch_.Read("blocker"), "a file where the folder should be");
}

TEST_F(SettingsSandbox, FullDiskLeavesTheFileAsItWas) {
  // A file size limit stands for the full disk: writes beyond it fail as they would there.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  scratch_.Write("work/settings.dat", Store("on disk"));
  const auto child = [&] {
    MessageCapture capture;
    CHILD_CHECK(SettingsFileLoad(context_) == 1);
    // The labels alone come to 200 times 46, or 9200 bytes, far above the limit of 512. The
    // original file is much smaller than the limit, so its backup can still be written.
    for (int i = 0; i < 200; ++i) AddEffect("a rather long label that makes the file bigger");
    // By default this signal ends the process. Ignored, it lets the write fail with an error that
    // the save can report.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit small{512, 512};
    // The limit holds for the whole process and is lowered for good, which is why this runs in a
    // child. It is set after the load and before the save under test.
    CHILD_CHECK(setrlimit(RLIMIT_FSIZE, &small) == 0);
    CHILD_CHECK(SettingsFileSave(context_) == 0);
    CHILD_CHECK(capture.last() == "Cannot save file\n<settings.dat>");
    CHILD_CHECK(context_->flags & CONTEXT_STORE_MODIFIED);
    CHILD_CHECK(ReadFileBytes("settings.dat") == Store("on disk"));
    int files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(".")) ++files;
    CHILD_CHECK(files == 2);  // the settings file and its backup, no temporary file left
    std::_Exit(0);
  };
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
}

TEST_F(SettingsSandbox, PackagesInstalledThroughImports) {
  // The file lists Wipes at version 3 as installed and also carries a section of that package. The
  // section is no newer than the list, so it is skipped and the one effect counted is "m".
  scratch_.Write("work/settings.dat",
                 "PACKAGES { \"Wipes.3\" }\n"
                 "ORV_SETTINGS DIR { ENG_LABEL=\"Mine\" ITEM { ENG_LABEL=\"m\" } }\n"
                 "ORV_SETTINGS \"Wipes.3\" DIR { ENG_LABEL=\"Wipes\" ITEM { ENG_LABEL=\"v3\" } }\n");
  ASSERT_EQ(SettingsFileLoad(context_), 1);
  EXPECT_EQ(PackageAnyUpdated(context_), 0);
  EXPECT_EQ(FxNodeCountEffects(context_->store->root), 1);  // its own package section was skipped

  // The steps build on one another. WIPES.2 matches Wipes whatever the case and is older than 3,
  // so nothing is added. Wipes.4 is newer: its effect joins the store, the entry is renamed and 3
  // is kept as the old version. Fades.1 is unknown and gets an entry of its own, so entry 0 stays
  // as it was.
  const struct {
    const char* file;
    int effects;  // in the store afterwards
    const char* entry;
    int old_version;
    bool updated;
  } steps[] = {
      {"ORV_SETTINGS \"WIPES.2\" DIR { ENG_LABEL=\"Wipes\" ITEM { ENG_LABEL=\"v2\" } }", 1, "Wipes.3", 0, false},
      {"ORV_SETTINGS \"Wipes.4\" DIR { ENG_LABEL=\"Wipes\" ITEM { ENG_LABEL=\"v4\" } }", 2, "Wipes.4", 3, true},
      {"ORV_SETTINGS \"Fades.1\" DIR { ENG_LABEL=\"Fades\" ITEM { ENG_LABEL=\"f1\" } }", 3, "Wipes.4", 3, true},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.file);
    scratch_.Write("package.dat", s.file);
    // The context is passed along so that the import is checked against its package table. The
    // file lies in the root of the drive, one level above the working folder.
    ASSERT_EQ(DescReadFile(context_, "..\\package.dat", context_->store), 1);
    EXPECT_EQ(FxNodeCountEffects(context_->store->root), s.effects);
    EXPECT_STREQ(PackageGet(context_, 0), s.entry);
    EXPECT_EQ(PackageOldVersion(context_, 0), s.old_version);
    EXPECT_EQ(PackageIsUpdated(context_, 0), s.updated ? 1 : 0);
  }
  EXPECT_STREQ(PackageGet(context_, 1), "Fades.1");
  // A package installed for the first time counts as updated too.
  EXPECT_EQ(PackageIsUpdated(context_, 1), 1);

  context_->flags |= CONTEXT_STORE_MODIFIED;
  ASSERT_EQ(SettingsFileSave(context_), 1);
  // A second context shows what the file keeps: the installed versions and the three effects m, v4
  // and f1 come back, while the mark of an update belongs to the session that made it.
  EditorContext* later = EditorContextCreate();
  ASSERT_EQ(SettingsFileLoad(later), 1);
  EXPECT_STREQ(PackageGet(later, 0), "Wipes.4");
  EXPECT_STREQ(PackageGet(later, 1), "Fades.1");
  EXPECT_EQ(PackageAnyUpdated(later), 0);
  EXPECT_EQ(FxNodeCountEffects(later->store->root), 3);
  EditorContextFree(later);
}

TEST_F(SettingsSandbox, RegistryValues) {
  std::uint32_t value = 0;
  // A missing value gives 0 and puts the default into the variable, so the caller has a usable
  // number either way.
  EXPECT_EQ(RegistryReadDword(REGISTRY_KEY_USER, "PreviewFPS", &value, 25), 0);
  EXPECT_EQ(value, 25u);
  EXPECT_EQ(RegistryWriteDword(REGISTRY_KEY_USER, "PreviewFPS", 30), 1);
  // Value names are matched without regard to case.
  EXPECT_EQ(RegistryReadDword(REGISTRY_KEY_USER, "previewfps", &value, 25), 1);
  EXPECT_EQ(value, 30u);
  // The same name under the machine key is a separate value and is still missing.
  EXPECT_EQ(RegistryReadDword(REGISTRY_KEY_MACHINE, "PreviewFPS", &value, 7), 0);
  EXPECT_EQ(value, 7u);
  // 2 is neither the user nor the machine key, so the write is refused.
  EXPECT_EQ(RegistryWriteDword(2, "x", 1), 0);

  SetMachineString("store", "T:\\store");
  char buffer[16];
  EXPECT_EQ(RegistryReadString(REGISTRY_KEY_MACHINE, "store", buffer, sizeof buffer, "d"), 1);
  EXPECT_STREQ(buffer, "T:\\store");
  // The text has 8 characters and needs 9 bytes with its terminator, so this buffer just fits and
  // the next one, of 8, is too short.
  EXPECT_EQ(RegistryReadString(REGISTRY_KEY_MACHINE, "store", buffer, 9, "default text"), 1);
  EXPECT_STREQ(buffer, "T:\\store");
  // A value longer than the buffer, of another type, or missing gives the default, cut.
  EXPECT_EQ(RegistryReadString(REGISTRY_KEY_MACHINE, "store", buffer, 8, "default text"), 0);
  // Seven characters of "default text" and a terminator fill the 8 bytes.
  EXPECT_STREQ(buffer, "default");
  RegistryWriteDword(REGISTRY_KEY_USER, "text?", 1);
  EXPECT_EQ(RegistryReadString(REGISTRY_KEY_USER, "text?", buffer, sizeof buffer, nullptr), 0);
  EXPECT_STREQ(buffer, "");
  // A buffer of one byte has room for the terminator and nothing more.
  EXPECT_EQ(RegistryReadString(REGISTRY_KEY_MACHINE, "missing", buffer, 1, "xyz"), 0);
  EXPECT_STREQ(buffer, "");
  // A text is not converted to a number; the wrong type counts as missing and gives the default.
  EXPECT_EQ(RegistryReadDword(REGISTRY_KEY_MACHINE, "store", &value, 3), 0);
  EXPECT_EQ(value, 3u);
}

// A text written makes the missing key and is stored as REG_SZ with its terminator.
TEST_F(SettingsSandbox, RegistryWriteString) {
  HKEY probe = nullptr;
  // The key must be absent first, otherwise the test would not show that the write creates it.
  ASSERT_NE(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Kelvane\\Orvalis\\DirectShowPlugIn\\1.0", 0, KEY_READ, &probe),
            ERROR_SUCCESS);
  EXPECT_EQ(RegistryWriteString(REGISTRY_KEY_USER, "Note", "a text"), 1);
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Kelvane\\Orvalis\\DirectShowPlugIn\\1.0", 0, KEY_READ, &probe),
            ERROR_SUCCESS);
  DWORD type = 0;
  BYTE data[16];
  // The size goes in as the room in data and comes out as the number of bytes stored.
  DWORD size = sizeof data;
  ASSERT_EQ(RegQueryValueExA(probe, "Note", nullptr, &type, data, &size), ERROR_SUCCESS);
  RegCloseKey(probe);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  // Six characters and the terminator make 7 bytes. The length is given explicitly because a
  // string built from the literal alone would stop before the terminator.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size), std::string("a text\0", 7));
  char buffer[16];
  EXPECT_EQ(RegistryWriteString(REGISTRY_KEY_MACHINE, "store", ""), 1);
  EXPECT_EQ(RegistryReadString(REGISTRY_KEY_MACHINE, "store", buffer, sizeof buffer, "d"), 1);
  EXPECT_STREQ(buffer, "");
  // An unknown key number and a null text are both refused with 0.
  EXPECT_EQ(RegistryWriteString(2, "x", "y"), 0);
  EXPECT_EQ(RegistryWriteString(REGISTRY_KEY_USER, "x", nullptr), 0);
}

}  // namespace
