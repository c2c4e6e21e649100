// The editor session and the main dialog: preview timing from the opener's params, the
// close and save rules, the dialog's timer with its autosave and refresh countdown, Undo and
// Reset, label edits, and the pinned picture of the main dialog.
#include "engine/editor/editor_session.h"

#include <cstdio>

#include "editor_session_fixture.h"
#include "engine/editor/preview_settings.h"
#include "engine/store/editor_context.h"
#include "tools/orv-editor/editor_run.h"

namespace {

using winplat::ui::driver::AdvanceClock;
using winplat::ui::driver::Pump;
namespace script = winplat::ui::script;

void SetPreviewPreferences(int fps, int length) {
  PreviewSettings prefs;
  PreviewSettingsDefaults(&prefs);
  prefs.fps = static_cast<std::uint8_t>(fps);
  prefs.length = static_cast<std::int16_t>(length);
  PreviewSettingsSave(&prefs);
}

TEST_F(EditorSessionTest, PreviewTimingFollowsParamsPreferencesAndMode) {
  struct Case {
    std::int32_t frames;
    std::uint8_t fps;
    std::uint32_t flags;
    int pref_fps;
    int pref_length;
    int rate;
    std::uint32_t expected_frames;
  };
  const Case cases[] = {
      {-3, 0, 0, 0, 0, 25, 75},                      // seconds at the default rate
      {0, 0, 0, 0, 0, 25, 50},                       // the preferences' default of 2 seconds
      {0, 0, 0, 0, -4, 25, 100},                     // the preferences' length in seconds
      {0, 0, CONTEXT_STANDALONE, 5, -2, 8, 16},      // a stand-alone rate below 8 runs at 8
      {0, 0, CONTEXT_STANDALONE, 100, -1, 60, 60},   // and above 60 at 60
      {0, 0, 0, 100, -1, 25, 25},                    // outside stand-alone the rate is not used
      {40, 30, CONTEXT_STANDALONE, 100, -1, 30, 40}, // the params' rate wins, frames as given
  };
  for (const Case& c : cases) {
    SetPreviewPreferences(c.pref_fps, c.pref_length);
    EditorSessionParams params{};
    params.frames = c.frames;
    params.fps = c.fps;
    params.flags = c.flags;
    EditorContext* context = EditorSessionOpen(&params);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->preview_rate, c.rate) << c.frames << " " << c.pref_fps;
    EXPECT_EQ(context->preview_frames, c.expected_frames) << c.frames << " " << c.pref_fps;
    EXPECT_EQ(context->flags & c.flags, c.flags);
    EditorSessionClose(0);
  }
}

TEST_F(EditorSessionTest, OneSessionAtATimeAndRebinding) {
  EXPECT_EQ(EditorSessionOpen(nullptr), nullptr);
  EditorSessionParams params{};
  EditorContext* context = EditorSessionOpen(&params);
  ASSERT_NE(context, nullptr);
  // A second open with params is refused and the first session stays as it was.
  EXPECT_EQ(EditorSessionOpen(&params), nullptr);
  EXPECT_EQ(EditorSessionContext(), context);
  EXPECT_EQ(EditorSessionOpen(nullptr), context);
  EXPECT_EQ(EditorDialogStateGet()->context, context);
  EXPECT_EQ(context->external_change_hook, &EditorOnExternalChange);
  EditorSessionClose(0);
  EXPECT_EQ(EditorSessionContext(), nullptr);
  EXPECT_EQ(EditorDialogStateGet()->context, nullptr);
  // Closing without a session is harmless.
  EditorSessionClose(1);
}

TEST_F(EditorSessionTest, ClosingCopiesBackAndSavesOnlyAChangedLoadedStore) {
  FxSettings caller;
  FxSettingsInit(&caller);
  FxSettingsMixer(&caller)->mode = MODE_COLOR;
  struct Case {
    std::uint32_t flags;
    int copy_back;
    bool modify;
    bool expect_copy;
  };
  const Case cases[] = {
      {0, 1, false, true},                     // copied back
      {0, 0, false, false},                    // not asked
      {CONTEXT_EDIT_IN_PLACE, 1, false, false},  // edits are already in the caller's record
      {0, 1, true, true},
  };
  for (const Case& c : cases) {
    FxSettings record = caller;
    EditorSessionParams params{};
    params.settings = &record;
    params.flags = c.flags;
    EditorContext* context = EditorSessionOpen(&params);
    ASSERT_NE(context, nullptr);
    context_ = context;
    EXPECT_EQ(context->current == &record, (c.flags & CONTEXT_EDIT_IN_PLACE) != 0);
    FxSettingsMixer(context->current)->mode = MODE_TEXTURE;
    if (c.modify) {
      FxNodeRemove(context->store, Find("Empty"));
      context->flags |= CONTEXT_STORE_MODIFIED;
    }
    const auto before = std::filesystem::last_write_time("settings.dat");
    EditorSessionClose(c.copy_back);
    const bool copied = FxSettingsMixer(&record)->mode == MODE_TEXTURE;
    EXPECT_EQ(copied, c.expect_copy || (c.flags & CONTEXT_EDIT_IN_PLACE)) << c.flags << " " << c.copy_back;
    EXPECT_EQ(std::filesystem::last_write_time("settings.dat") != before, c.modify);
  }
  EXPECT_EQ(SavedOutline(), "Root(Alpha(a1,a2),Beta(Inner(i1),b1),top)");
  // The first save of the process left the backup beside the settings file.
  EXPECT_TRUE(std::filesystem::exists("backup_settings.dat"));
}

TEST_F(EditorSessionTest, AnUnreadableStoreIsNeverWritten) {
  scratch_.Write("work/settings.dat", "VERSION = 2\nORV_SETTINGS DIR { ENG_LABEL=\"broken\" \n");
  script::MessageBox(IDOK);  // the reader's message
  EditorSessionParams params{};
  EditorContext* context = EditorSessionOpen(&params);
  ASSERT_NE(context, nullptr);
  EXPECT_TRUE(context->flags & CONTEXT_STORE_NOT_LOADED);
  ASSERT_NE(context->store->root, nullptr);
  context->flags |= CONTEXT_STORE_MODIFIED;
  EditorSessionClose(0);
  EXPECT_EQ(scratch_.Read("work/settings.dat"), "VERSION = 2\nORV_SETTINGS DIR { ENG_LABEL=\"broken\" \n");
}

TEST_F(EditorSessionTest, EmptyFolderGivesARootGroup) {
  std::filesystem::remove("settings.dat");
  EditorSessionParams params{};
  EditorContext* context = EditorSessionOpen(&params);
  ASSERT_NE(context, nullptr);
  ASSERT_NE(context->store->root, nullptr);
  EXPECT_STREQ(context->store->root->texts[FX_LANG_ENG].label, "Root");
  EditorSessionClose(0);
  EXPECT_FALSE(std::filesystem::exists("settings.dat"));
}

TEST_F(EditorSessionTest, TimerRunsAutosaveAndTheRefreshCountdown) {
  Open();
  EXPECT_EQ(ModelOutline(), kSampleOutline);
  // The timer runs at 1000 / 25 = 40 ms; the first tick takes the autosave stamp.
  AdvanceClock(40);
  const DWORD stamp = EditorDialogGlobalsGet()->autosave_stamp;
  ASSERT_NE(stamp, 0u);
  FxNodeRemove(context_->store, Find("Empty"));
  context_->flags |= CONTEXT_STORE_MODIFIED;
  AdvanceClock(900000);
  EXPECT_EQ(SavedOutline(), kSampleOutline) << "saved before 15 minutes had passed";
  AdvanceClock(40);
  EXPECT_EQ(SavedOutline(), "Root(Alpha(a1,a2),Beta(Inner(i1),b1),top)");
  EXPECT_FALSE(context_->flags & CONTEXT_STORE_MODIFIED);

  // A selection that changes the settings refreshes the previews four ticks later.
  Select("a2");
  EXPECT_EQ(EditorDialogStateGet()->refresh_countdown, kEditorRefreshDelay);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog_, IDC_EDITOR_UNDO)));
  AdvanceClock(3 * 40);
  EXPECT_EQ(EditorDialogStateGet()->refresh_countdown, 1);
  AdvanceClock(40);
  EXPECT_EQ(EditorDialogStateGet()->refresh_countdown, 0);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog_, IDC_EDITOR_UNDO)));
}

TEST_F(EditorSessionTest, SelectionLoadsSettingsAndReportsTheChange) {
  Open();
  static int changes = 0;
  changes = 0;
  context_->change_hook = [](EditorContext*, int) { return ++changes; };
  Select("a1");
  EXPECT_EQ(FxSettingsMixer(context_->current)->level, 60000);
  EXPECT_EQ(changes, 1);
  // Selecting an effect with the same settings changes nothing and reports nothing.
  Select("Alpha");
  Select("a1");
  EXPECT_EQ(changes, 1);
  // Undo goes back to the settings the session opened with; Reset to the defaults.
  Command(IDC_EDITOR_UNDO);
  EXPECT_EQ(FxSettingsDiff(context_->current, context_->undo), 0u);
  EXPECT_EQ(changes, 2);
  Select("a2");
  Command(IDC_EDITOR_RESET);
  FxSettings defaults;
  FxSettingsInit(&defaults);
  FxSettingsReverseMixerWindow(&defaults);
  EXPECT_TRUE(FxSettingsEqual(context_->current, &defaults));
  EXPECT_EQ(changes, 4);
}

TEST_F(EditorSessionTest, ShiftHeldWhileSelectingMergesTheEffectIntoTheCurrentSettings) {
  Open();
  for (bool shift : {false, true}) {
    Select("a1");  // plain, level 60000
    ASSERT_EQ(FxSettingsMixer(context_->current)->level, 60000);
    if (shift) winplat::ui::driver::KeyDown(VK_SHIFT);
    Select("a2");  // colour, the default level
    if (shift) winplat::ui::driver::KeyUp(VK_SHIFT);
    EXPECT_EQ(FxSettingsMixer(context_->current)->mode, MODE_COLOR) << shift;
    // Merged, only what a2 changes from the defaults comes over: the level stays.
    EXPECT_EQ(FxSettingsMixer(context_->current)->level == 60000, shift) << shift;
  }
}

TEST_F(EditorSessionTest, FullWindowSelectsTheOpenedEffectTheEmbeddedPageNothing) {
  FxSettings caller;
  FxSettingsInit(&caller);
  FxSettingsMixer(&caller)->mode = MODE_COLOR;
  FxSettingsNormalize(&caller);
  for (bool embedded : {false, true}) {
    EditorSessionParams params{};
    params.settings = &caller;
    context_ = EditorSessionOpen(&params);
    ASSERT_NE(context_, nullptr);
    if (!embedded) EditorDialogStateGet()->embedded = 0;
    // The page is a child: a host's dialog holds it.
    HWND host = embedded ? CreateDialogIndirectParamA(
                                    Self(), &kHostDialog, nullptr,
                                    [](HWND, UINT m, WPARAM, LPARAM) -> INT_PTR { return m == WM_INITDIALOG; }, 0)
                         : nullptr;
    dialog_ = CreateDialogParamA(Self(), MAKEINTRESOURCEA(embedded ? kEmbeddedDialogResource : kMainDialogResource),
                                 host, EditorDialogProc, 0);
    ASSERT_NE(dialog_, nullptr);
    // The reverse bit the session sets on the opened settings does not hide the stored effect.
    FxNode* selected = EditorDialogStateGet()->selected_node;
    if (embedded) {
      EXPECT_EQ(selected, nullptr);
    } else {
      ASSERT_NE(selected, nullptr);
      EXPECT_STREQ(TreeNodeText(selected), "a2");
    }
    Close();
    if (host) DestroyWindow(host);
  }
}

TEST_F(EditorSessionTest, LabelEditsCommitWithEnterAndDiscardWithEscape) {
  Open();
  Select("a1");
  HWND edit = reinterpret_cast<HWND>(SendMessageA(Tree(), TVM_EDITLABELA, 0, reinterpret_cast<LPARAM>(ItemOf("a1"))));
  ASSERT_NE(edit, nullptr);
  EXPECT_TRUE(EditorDialogGlobalsGet()->label_editing);
  SetWindowTextA(edit, "renamed");
  Command(IDOK);
  EXPECT_FALSE(EditorDialogGlobalsGet()->label_editing);
  EXPECT_TRUE(IsWindow(dialog_)) << "Enter closed the dialog";
  EXPECT_STREQ(Find("renamed")->texts[FX_LANG_GER].label, "renamed");
  EXPECT_TRUE(context_->flags & CONTEXT_STORE_MODIFIED);
  ExpectViewMatchesModel();

  edit = reinterpret_cast<HWND>(SendMessageA(Tree(), TVM_EDITLABELA, 0, reinterpret_cast<LPARAM>(ItemOf("a2"))));
  ASSERT_NE(edit, nullptr);
  SetWindowTextA(edit, "discarded");
  Command(IDCANCEL);
  EXPECT_TRUE(IsWindow(dialog_));
  EXPECT_EQ(Find("discarded"), nullptr);
  ExpectViewMatchesModel();
  Close();
  EXPECT_EQ(SavedOutline(), "Root(Alpha(renamed,a2),Beta(Inner(i1),b1),Empty(),top)");
}

// The stand-alone run: its own context around the modal main dialog. The script's first
// answer is the main dialog; the fixture's helpers work on it while it runs.
class EditorStandalone : public EditorSessionTest {
 protected:
  void Bind(HWND dialog) {
    dialog_ = dialog;
    context_ = EditorDialogStateGet()->context;
  }
  INT_PTR Run(FxSettings* record) {
    EditorSessionParams params{};
    params.settings = record;
    params.flags = CONTEXT_STANDALONE;
    const INT_PTR result = EditorRunStandalone(&params);
    dialog_ = nullptr;
    context_ = nullptr;
    return result;
  }
};

TEST_F(EditorStandalone, CancelCopiesNothingButSavesAChangedStore) {
  FxSettings record;
  FxSettingsInit(&record);
  FxSettingsMixer(&record)->mode = MODE_TEXTURE;
  FxSettings before;
  FxSettingsCopy(&before, &record);
  script::Dialog([&](HWND dialog) {
    Bind(dialog);
    Select("a2");
    Select("Empty");
    Command(CMD_DELETE);  // an empty group goes without a question
    winplat::ui::driver::Click(GetDlgItem(dialog, IDCANCEL));
  });
  EXPECT_EQ(Run(&record), 0);
  EXPECT_TRUE(FxSettingsEqual(&record, &before)) << "Cancel copied the edited settings back";
  EXPECT_EQ(SavedOutline(), "Root(Alpha(a1,a2),Beta(Inner(i1),b1),top)");
  EXPECT_TRUE(std::filesystem::exists("backup_settings.dat"));
}

TEST_F(EditorStandalone, OkExportsAsksToLeaveAndCopiesBack) {
  FxSettings record;
  FxSettingsInit(&record);
  std::vector<std::string> seen;
  script::Dialog([&](HWND dialog) {
    Bind(dialog);
    Select("a2");
    winplat::ui::driver::Click(GetDlgItem(dialog, IDOK));
  });
  script::Dialog([&](HWND dialog) {
    char caption[64] = "";
    GetWindowTextA(dialog, caption, sizeof caption);
    seen.push_back(caption);
    SetDlgItemTextA(dialog, 101, scratch_.Win("work\\take").c_str());
    SetDlgItemTextA(dialog, 103, "32");
    SetDlgItemTextA(dialog, 104, "24");
    SetDlgItemTextA(dialog, 105, "2");
    winplat::ui::driver::Click(GetDlgItem(dialog, IDOK));
  });
  script::MessageBox(IDYES, [&](const winplat::ui::MessageBoxView& box) { seen.push_back(box.text); });
  EXPECT_EQ(Run(&record), 1);
  EXPECT_EQ(seen, (std::vector<std::string>{"Export Sequence", "Verlassen ?"}));
  EXPECT_EQ(FxSettingsMixer(&record)->mode, MODE_COLOR) << "the edited settings were not copied back";
  EXPECT_TRUE(std::filesystem::exists("take_000.jpg"));
  EXPECT_TRUE(std::filesystem::exists("take_001.jpg"));
  EXPECT_FALSE(std::filesystem::exists("take_002.jpg"));
  // The store did not change, so it was not written.
  EXPECT_FALSE(std::filesystem::exists("backup_settings.dat"));
}

TEST_F(EditorSessionTest, ClosingSavesNothingWhenNothingChanged) {
  Open();
  Select("b1");
  Select("Inner");
  const auto before = std::filesystem::last_write_time("settings.dat");
  Close();
  EXPECT_EQ(std::filesystem::last_write_time("settings.dat"), before);
  EXPECT_FALSE(std::filesystem::exists("backup_settings.dat"));
}

// The pixels of a PNG file against the pinned picture of that name.
void ExpectPinnedPicture(const std::string& actual, const std::string& name) {
  const std::string golden = std::string(std::getenv("ORV_SOURCE_DIR")) + "/tests/engine/editor/golden/" + name;
  int aw = 0, ah = 0, gw = 0, gh = 0;
  const std::vector<COLORREF> a = PngPixels(actual, &aw, &ah);
  const std::vector<COLORREF> g = PngPixels(golden, &gw, &gh);
  ASSERT_FALSE(a.empty()) << "no picture " << actual;
  ASSERT_FALSE(g.empty()) << "no pinned picture " << golden << " (the picture is " << actual << ")";
  ASSERT_EQ(aw, gw);
  ASSERT_EQ(ah, gh);
  std::size_t differing = 0;
  for (std::size_t i = 0; i < a.size(); ++i) differing += a[i] != g[i];
  EXPECT_EQ(differing, 0u) << actual << " differs from " << golden;
}

TEST_F(EditorSessionTest, MainDialogPicture) {
  EditorSampleInputsInstall();
  const std::string actual = (old_cwd_ / "main_dialog.png").string();
  std::string error;
  ASSERT_TRUE(EditorSnapshot(actual, "", &error)) << error;
  ExpectPinnedPicture(actual, "main_dialog.png");
  // Taking the picture wrote nothing.
  EXPECT_FALSE(std::filesystem::exists("backup_settings.dat"));
}

TEST_F(EditorSessionTest, ToolWritesTheSamePicture) {
  const std::string actual = (old_cwd_ / "tool_main_dialog.png").string();
  std::filesystem::remove(actual);
  const std::string command = std::string("env -u DISPLAY ") + ORV_EDITOR_TOOL + " --store " + scratch_.Fs("work") +
                              " --snapshot " + actual;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  ExpectPinnedPicture(actual, "main_dialog.png");
}

// orv-editor on a store folder, headless, with what it printed (both streams) in *output: its
// exit status.
int RunEditorTool(const std::string& store, const std::string& args, std::string* output) {
  const std::string command =
      std::string("env -u DISPLAY ") + ORV_EDITOR_TOOL + " --store '" + store + "' " + args + " 2>&1";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  output->clear();
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output->append(buffer, n);
  const int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(EditorSessionTest, ToolPicturesOfAStoreThatBringsANewPackage) {
  scratch_.MakeDir("packaged");
  scratch_.Write("packaged/settings.dat",
                 "VERSION = 2\nORV_SETTINGS\nITEM { ENG_LABEL=\"plain\" }\n"
                 "ORV_SETTINGS \"Wipes.3\"\nDIR { ENG_LABEL=\"wipes\" ITEM { ENG_LABEL=\"w1\" FXSETTINGS { MODE_COLOR } } }\n");
  const std::string before = scratch_.Read("packaged/settings.dat");
  const std::filesystem::path folder = old_cwd_ / "tool_pages_packaged";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  // Every picture mode takes the package notice alike, the pages as the main dialog.
  for (const std::string& args : {"--pages " + folder.string(), "--snapshot " + (folder / "main.png").string(),
                                 "--effect wipes/w1 --snapshot " + (folder / "main.png").string() + " --pages " +
                                     folder.string()}) {
    std::string output;
    EXPECT_EQ(RunEditorTool(scratch_.Fs("packaged"), args, &output), 0) << args << "\n" << output;
  }
  int width = 0, height = 0;
  for (const char* name : {"main", "settings_video_a", "settings_video_b", "settings_mixer", "settings_rauch",
                           "settings_overlay"})
    EXPECT_FALSE(PngPixels((folder / (std::string(name) + ".png")).string(), &width, &height).empty()) << name;
  EXPECT_EQ(scratch_.Read("packaged/settings.dat"), before) << "the pictures changed the store";
}

TEST_F(EditorSessionTest, ToolRefusesMissingFoldersAndEffectsInSoManyWords) {
  const std::string missing = (old_cwd_ / "tool_no_such_folder").string();
  std::filesystem::remove_all(missing);
  struct Case {
    std::string args;
    std::string says;
  };
  const Case cases[] = {
      {"--pages " + missing, "no folder " + missing},
      {"--snapshot " + missing + "/main.png", "no folder " + missing},
      {"--export " + missing + "/take.ppm --effect Alpha/a1", "no folder " + missing},
      {"--effect Alpha/a3 --snapshot " + (old_cwd_ / "tool_refused.png").string(), "no effect Alpha/a3"},
      {"--effect Alpha/a3 --pages " + old_cwd_.string(), "no effect Alpha/a3"},
  };
  for (const Case& c : cases) {
    std::string output;
    EXPECT_EQ(RunEditorTool(scratch_.Fs("work"), c.args, &output), 1) << c.args;
    EXPECT_NE(output.find(c.says), std::string::npos) << c.args << "\n" << output;
    EXPECT_EQ(output.find("cannot write"), std::string::npos) << c.args << "\n" << output;
  }
  EXPECT_FALSE(std::filesystem::exists(missing));
  EXPECT_FALSE(std::filesystem::exists(old_cwd_ / "tool_refused.png"));
}

TEST_F(EditorSessionTest, ToolShowsTheEffectItNamesSelected) {
  // Read from a single section, an effect keeps settings that only the normalised copy the
  // dialog looks for drops (a level without the mode that uses it).
  scratch_.MakeDir("levels");
  scratch_.Write("levels/settings.dat",
                 "VERSION = 2\nORV_SETTINGS\nITEM { ENG_LABEL=\"lvl\" FXSETTINGS { LEVEL=1000 } }\n");
  const std::string picture = (old_cwd_ / "tool_selected.png").string();
  std::string output;
  ASSERT_EQ(RunEditorTool(scratch_.Fs("levels"), "--effect lvl --snapshot " + picture, &output), 0) << output;
  int width = 0, height = 0;
  const std::vector<COLORREF> pixels = PngPixels(picture, &width, &height);
  ASSERT_FALSE(pixels.empty());
  // The tree's rows lie in the left third of the upper half; a selected row is drawn in the
  // highlight colour.
  std::size_t highlighted = 0;
  for (int y = 30; y < height / 2; ++y)
    for (int x = 10; x < width / 3; ++x) highlighted += pixels[static_cast<std::size_t>(y) * width + x] == GetSysColor(COLOR_HIGHLIGHT);
  EXPECT_GT(highlighted, 20u) << "no row of the tree is selected";
}

TEST_F(EditorSessionTest, ToolHelpSaysWhereTheClipboardGoes) {
  std::string output;
  EXPECT_EQ(RunEditorTool(scratch_.Fs("work"), "--help", &output), 0) << output;
  EXPECT_NE(output.find(".tmp.clipboard."), std::string::npos) << output;
  EXPECT_NE(output.find("store folder"), std::string::npos) << output;
}

TEST_F(EditorSessionTest, ToolWritesTheSettingsPagesOfAnEffect) {
  const std::filesystem::path folder = old_cwd_ / "tool_pages";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string command = std::string("env -u DISPLAY ") + ORV_EDITOR_TOOL + " --store " + scratch_.Fs("work") +
                              " --effect Alpha/a2 --pages " + folder.string();
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  int width = 0, height = 0;
  for (const char* name : {"settings_video_a", "settings_video_b", "settings_mixer", "settings_rauch",
                           "settings_overlay"})
    EXPECT_FALSE(PngPixels((folder / (std::string(name) + ".png")).string(), &width, &height).empty()) << name;
  // An effect the store does not hold is refused, and no page is written.
  const std::filesystem::path refused = old_cwd_ / "tool_pages_refused";
  std::filesystem::remove_all(refused);
  std::filesystem::create_directories(refused);
  EXPECT_NE(std::system((std::string("env -u DISPLAY ") + ORV_EDITOR_TOOL + " --store " + scratch_.Fs("work") +
                         " --effect Alpha/a3 --pages " + refused.string() + " 2>/dev/null")
                            .c_str()),
            0);
  EXPECT_TRUE(std::filesystem::is_empty(refused));
  // The pictures changed nothing in the store.
  EXPECT_FALSE(std::filesystem::exists(scratch_.Fs("work/backup_settings.dat")));
}

}  // namespace
