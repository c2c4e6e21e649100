// The store exports as hosts use them: which registry value names the store for each store
// type, the listing of the sample store and of a store too large to list whole, the name and
// record buffers, and finding effects by their paths, over the sample store in data/store and
// stores written here. The registry is a temporary file of this program.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/catalogue/catalogue.h"
#include "engine/core/foundation/compare_no_case.h"
#include "engine/interface/fx_handle.h"
#include "engine/interface/fx_record.h"
#include "engine/interface/render_exports.h"
#include "engine/interface/store_exports.h"
#include "engine/store/store_messages.h"
#include "engine_attach.h"
#include "interface_fixture.h"
#include "platform/win/child_within.h"
#include "platform/win/error.h"
#include "platform/win/path_map.h"
#include "platform/win/registry.h"

namespace {

namespace fs = std::filesystem;

std::string WinPath(const std::string& fs_path) {
  std::string win;
  if (!winplat::WindowsPathOf(fs::absolute(fs_path).lexically_normal().string(), &win)) ADD_FAILURE() << fs_path;
  return win;
}

std::string SampleStoreFolder() {
  const char* dir = std::getenv("ORV_SOURCE_DIR");
  return fs::absolute(std::string(dir ? dir : ".") + "/data/store").lexically_normal().string();
}

// A temporary folder, removed with everything in it.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "orv-store-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    dir_ = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::string Fs(const std::string& rel) const { return dir_ + "/" + rel; }
  std::string Win(const std::string& rel) const { return WinPath(Fs(rel)); }
  void Write(const std::string& rel, const std::string& text) const {
    fs::create_directories(fs::path(Fs(rel)).parent_path());
    std::ofstream(Fs(rel), std::ios::binary) << text;
  }

 private:
  std::string dir_;
};

// The program's registry: a file of its own, named before the library's attach reads it, with
// the sample store's folder as the picture search path (its picture names are relative to it).
class TestRegistry {
 public:
  static TestRegistry& Get() {
    static TestRegistry registry;
    return registry;
  }
  void Set(const char* name, const std::string& value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                             static_cast<DWORD>(value.size() + 1)),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
  void Clear(const char* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
    RegDeleteValueA(key, name);
    RegCloseKey(key);
  }

 private:
  static constexpr const char* kKey = "SOFTWARE\\Kelvane\\Orvalis\\PlugIn\\1.0";
  TestRegistry() {
    setenv("ORV_REGISTRY", folder_.Fs("registry.reg").c_str(), 1);
    Set("SearchPath", WinPath(SampleStoreFolder()));
  }
  TempFolder folder_;
};

const bool kRegistryNamed = (TestRegistry::Get(), true);

// Collects the store's messages while it lives.
class Messages {
 public:
  Messages() { previous_ = StoreSetMessageSink({&Messages::Take, this}); }
  ~Messages() { StoreSetMessageSink(previous_); }
  Messages(const Messages&) = delete;
  Messages& operator=(const Messages&) = delete;
  const std::vector<std::string>& all() const { return all_; }

 private:
  static void Take(void* self, const char* text) { static_cast<Messages*>(self)->all_.push_back(text); }
  StoreMessageSink previous_;
  std::vector<std::string> all_;
};

// The label a node is named by: German, else English, else Italian.
std::string Name(const FxNode* node) {
  for (int slot : {FX_LANG_GER, FX_LANG_ENG, FX_LANG_ITA})
    if (node->texts[slot].label) return node->texts[slot].label;
  return std::string();
}

// The node at a path of exact labels ('/'-separated) below the root, or null.
FxNode* NodeAt(FxTree* tree, const std::string& path) {
  FxNode* node = tree ? tree->root : nullptr;
  std::size_t from = 0;
  while (node && from <= path.size()) {
    const std::size_t to = std::min(path.find('/', from), path.size());
    const std::string part = path.substr(from, to - from);
    FxNode* child = FxNodeFirstChild(node);
    while (child && Name(child) != part) child = FxNodeNextSibling(child);
    node = child;
    from = to + 1;
  }
  return node;
}

std::vector<FxNode*> EffectsInOrder(FxTree* tree) {
  std::vector<FxNode*> effects;
  FxTreeIter iter;
  FxTreeIterInit(&iter);
  FxTreeIterSetTree(&iter, tree);
  while (FxNode* node = FxTreeIterNext(&iter))
    if (node->kind == FX_NODE_EFFECT) effects.push_back(node);
  return effects;
}

std::unique_ptr<FxSettings> Resolved(FxNode* node) {
  auto s = std::make_unique<FxSettings>();
  FxSettingsInit(s.get());
  FxNodeResolveSettings(node, s.get(), 0);
  return s;
}

// The encoding of settings.
std::vector<std::uint8_t> Blob(const FxSettings* settings) {
  Pool* pool = PoolCreate(nullptr, 1024, 0);
  FxBlobBuffer blob{pool, nullptr, 0};
  std::vector<std::uint8_t> bytes;
  if (FxBlobEncode(settings, &blob)) bytes.assign(blob.data, blob.data + blob.length);
  PoolDelete(pool);
  return bytes;
}

// The mixer LEVEL of the effect a handle holds: the stores written here tell their effects
// apart by it. -1 when the handle holds no effect.
int HeldLevel(FxHandle h) {
  FxSettings s;
  if (!FxRecordDecode(h->record, h->stored_size, &s)) return -1;
  return FxSettingsMixer(&s)->level;
}

std::string Effect(const std::string& labels, int level) {
  return "ITEM { " + labels + " FXSETTINGS { MODE_PLAIN LEVEL=" + std::to_string(level) + " } }\n";
}
std::string Eng(const std::string& label) { return "ENG_LABEL=\"" + label + "\""; }

// Each test starts with no store loaded, store type 0 and no store values.
class StoreExports : public ::testing::Test {
 protected:
  void SetUp() override { Fresh(); }
  void TearDown() override { StoreExportsFree(); }

  // As after the library's detach, with no store values.
  static void Fresh() {
    StoreExportsFree();
    for (const char* value : {"store", "SettingsPath", "namestore"}) TestRegistry::Get().Clear(value);
  }

  static void UseSampleStore() { TestRegistry::Get().Set("store", WinPath(SampleStoreFolder())); }
};

// ---- The sample store ----------------------------------------------------------------------

TEST_F(StoreExports, ListsTheSampleStoreInTreeOrder) {
  UseSampleStore();
  Messages messages;
  const int count = Orv_GetNumOfStoreFx(nullptr);
  EXPECT_TRUE(messages.all().empty()) << messages.all().front();
  const std::vector<FxNode*> effects = EffectsInOrder(StoreLoad());
  ASSERT_GE(effects.size(), 30u);
  ASSERT_EQ(count, static_cast<int>(effects.size()));

  std::uint32_t last_stamp = 0;
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE(Name(effects[i]));
    char name[1024];
    ASSERT_EQ(Orv_GetStoreFxName(nullptr, i, name, sizeof name), 1);
    EXPECT_EQ(name, Name(effects[i]));

    // The caller's reserved bytes stay; the record holds the effect's effective settings.
    std::vector<std::uint8_t> record(kFxRecordMaxSize, 0xEE);
    const int size = Orv_GetStoreFx(nullptr, i, record.data(), static_cast<std::uint32_t>(record.size()));
    ASSERT_GT(size, static_cast<int>(kFxRecordSizeExtra));
    const FxRecordHead head = FxRecordReadHead(record.data());
    EXPECT_EQ(head.valid, FX_RECORD_VALID);
    EXPECT_EQ(head.data_length + kFxRecordSizeExtra, static_cast<std::uint32_t>(size));
    EXPECT_EQ(std::vector<std::uint8_t>(head.reserved, head.reserved + 64), std::vector<std::uint8_t>(64, 0xEE));
    EXPECT_GT(head.stamp, last_stamp) << "every encoding takes a new stamp";
    last_stamp = head.stamp;
    EXPECT_EQ(std::vector<std::uint8_t>(record.begin() + kFxRecordHeadSize, record.begin() + size - 4),
              Blob(Resolved(effects[i]).get()));
  }
  char name[16] = "untouched";
  std::uint8_t record[kFxRecordMaxSize];
  for (int index : {-1, count, 1 << 30}) {
    EXPECT_EQ(Orv_GetStoreFxName(nullptr, index, name, sizeof name), 0) << index;
    EXPECT_EQ(Orv_GetStoreFx(nullptr, index, record, sizeof record), -1) << index;
  }
  EXPECT_STREQ(name, "untouched");
}

// Paths as hosts give them, with what each finds: a path of letters and digits matches the
// labels' letters and digits; a last component with anything else finds its node through that
// component alone.
TEST_F(StoreExports, SamplePathsFindTheirNodes) {
  UseSampleStore();
  const std::string long_tail(300, 'x');
  struct Case {
    std::string path;
    const char* node;  // the exact labels below the root; null: nothing is found
  };
  const Case cases[] = {
      // The style modules' paths: blanks, parentheses, commas and a trailing blank.
      {"classic/wipes/linear/left to right", "classic/wipes/linear/left to right"},
      {"classic/wipes/linear/diagonal/from corner (soft)", "classic/wipes/linear/diagonal/from corner (soft)"},
      {"classic/wipes/linear/barn door", "classic/wipes/linear/barn door"},
      {"motion/zoom/centre/zoom in", "motion/zoom/centre/zoom in"},
      {"motion/zoom/centre/spin (two turns)", "motion/zoom/centre/spin (two turns)"},
      {"motion/zoom/centre/bounce/drop ", "motion/zoom/centre/bounce/drop "},
      {"overlays/stars/small/sparkle", "overlays/stars/small/sparkle"},
      {"overlays/stars/large/twinkle/sparkle", "overlays/stars/large/twinkle/sparkle"},
      {"textures/paper/rough/torn edge", "textures/paper/rough/torn edge"},
      {"textures/paper/(old) parchment/veil (rings)", "textures/paper/(old) parchment/veil (rings)"},
      {"light/flares/left/burst/soft", "light/flares/left/burst/soft"},
      {"light/flares/right/burst/soft", "light/flares/right/burst/soft"},
      {"light/flares/top/burst/soft", "light/flares/top/burst/soft"},
      {"light/flares/bottom/burst/soft", "light/flares/bottom/burst/soft"},
      {"light/flares/centre/wide/burst/soft", "light/flares/centre/wide/burst/soft"},
      {"light/glow/warm white/pulse/twice (fast)", "light/glow/warm white/pulse/twice (fast)"},
      {"motion/flips/mirrored/wipes/both axes/clock/clock, mirrored",
       "motion/flips/mirrored/wipes/both axes/clock/clock, mirrored"},
      // Any case, any prefix of groups.
      {"LIGHT/Flares/Right/Burst/Soft", "light/flares/right/burst/soft"},
      {"bottom/burst/soft", "light/flares/bottom/burst/soft"},
      // A last component with a blank or other marks: the group names do not matter.
      {"somewhere/else/twice (fast)", "light/glow/warm white/pulse/twice (fast)"},
      // Node paths are joined by '/': backslashes find through the last component alone.
      {"light\\flares\\right\\burst\\soft", "light/flares/left/burst/soft"},
      {"textures\\paper\\(old) parchment\\veil (rings)", "textures/paper/(old) parchment/veil (rings)"},
      // Without a separator the path is matched as it stands.
      {"veil (rings)", nullptr},
      // Several nodes carry the label: the path picks one, else the first found stands in.
      {"light/flares/nowhere/burst/soft", "light/flares/left/burst/soft"},
      {"twinkle/sparkle", "overlays/stars/large/twinkle/sparkle"},
      // Letters and digits only: matched against the labels' letters and digits.
      {"zoomin", "motion/zoom/centre/zoom in"},
      {"diagonal/fromcorner*", "classic/wipes/linear/diagonal/from corner (soft)"},
      {"Nothing;*centre/spin*", "motion/zoom/centre/spin (two turns)"},
      // Groups are found too.
      {"classic/wipes/linear", "classic/wipes/linear"},
      // A last component that is no label finds nothing.
      {"motion/zoom/centre/zoomin", nullptr},
      {"classic/wipes/linear/barndoor", nullptr},
      {"classic/wipes/linear/", nullptr},
      // Only the first 254 characters count: the tail after them would name nothing.
      {"light/flares/top/burst/soft;" + long_tail + "/nothing", "light/flares/top/burst/soft"},
  };
  ASSERT_GT(Orv_GetNumOfStoreFx(nullptr), 0);
  FxTree* tree = StoreLoad();
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.path + "\"");
    FxNode* expected = c.node ? NodeAt(tree, c.node) : nullptr;
    ASSERT_TRUE(!c.node || expected) << "no node " << c.node;
    EXPECT_EQ(StoreFindByName(c.path.c_str()), expected) << (expected ? Name(expected) : "nothing");
  }
}

// Finding by path renders what the listing's record of that effect renders; a path that finds
// nothing renders the default effect.
TEST_F(StoreExports, AnEffectFoundByPathRendersLikeItsRecord) {
  UseSampleStore();
  constexpr int kW = 64, kH = 48;
  HostBuffer a = SampleInput(0, RENDER_FORMAT_BGRA, kW, kH);
  HostBuffer b = SampleInput(1, RENDER_FORMAT_BGRA, kW, kH);
  const auto render = [&](FxHandle h) {
    HostBuffer out(RENDER_FORMAT_BGRA, kW, kH);
    const RenderFxInput in_a = a.Input(RENDER_INPUT_A), in_b = b.Input(RENDER_INPUT_B);
    const RenderFxOutput output = out.Output();
    const RenderFxInfo info{0, 0.5, 1.0f, 0};
    EXPECT_TRUE(Orv_BeginRenderFxDef(h) && Orv_SetRenderFxInput(h, &in_a) && Orv_SetRenderFxInput(h, &in_b) &&
                Orv_SetRenderFxOutput(h, &output) && Orv_SetRenderFxInfo(h, &info) && Orv_RenderFx(h));
    return std::vector<std::uint8_t>(out.pixels(), out.pixels() + out.pitch() * kH);
  };
  const int count = Orv_GetNumOfStoreFx(nullptr);
  const std::vector<FxNode*> effects = EffectsInOrder(StoreLoad());
  const FxNode* wanted = NodeAt(StoreLoad(), "classic/wipes/linear/barn door");
  int index = 0;
  while (index < count && effects[index] != wanted) ++index;
  ASSERT_LT(index, count);
  std::vector<std::uint8_t> record(kFxRecordMaxSize);
  const int size = Orv_GetStoreFx(nullptr, index, record.data(), kFxRecordMaxSize);
  ASSERT_GT(size, 0);

  FxHandle by_record = Orv_NewFx(), by_path = Orv_NewFx(), unknown = Orv_NewFx();
  ASSERT_EQ(Orv_ObtainFx(by_record, record.data(), static_cast<std::uint32_t>(size)), 1);
  EXPECT_EQ(Orv_ObtainFxByNameA(by_path, "classic/wipes/linear/barn door"), 1);
  EXPECT_EQ(Orv_ObtainFxByNameA(unknown, "classic/wipes/linear/barndoor"), 1) << "found or not, the handle renders";
  const std::vector<std::uint8_t> expected = render(by_record);
  EXPECT_EQ(render(by_path), expected);
  EXPECT_NE(render(unknown), expected);
  ASSERT_EQ(Orv_ObtainFx(by_record, nullptr, 0), 1);
  EXPECT_EQ(render(unknown), render(by_record)) << "the default effect";
  for (FxHandle h : {by_record, by_path, unknown}) Orv_FreeFx(h);
}

// A host that names its effect at every frame: a path of 628 characters renders every frame
// as the short path to the same effect does, the trail included.
TEST_F(StoreExports, ALongPathNamedAtEveryFrameRendersAsTheShortOne) {
  UseSampleStore();
  constexpr int kW = 200, kH = 160;
  HostBuffer a = SampleInput(0, RENDER_FORMAT_BGRA, kW, kH);
  HostBuffer b = SampleInput(1, RENDER_FORMAT_BGRA, kW, kH);
  const auto run = [&](const std::string& path) {
    // Each run starts with a renderer of its own.
    RenderExportsFree();
    FxHandle h = Orv_NewFx();
    std::vector<std::vector<std::uint8_t>> frames;
    for (int i = 0; i < 10; ++i) {
      HostBuffer out(RENDER_FORMAT_BGRA, kW, kH);
      const RenderFxInput in_a = a.Input(RENDER_INPUT_A), in_b = b.Input(RENDER_INPUT_B);
      const RenderFxOutput output = out.Output();
      const RenderFxInfo info{0, i / 9.0, 1.0f, 0};
      EXPECT_TRUE(Orv_ObtainFxByNameA(h, path.c_str()) && Orv_BeginRenderFxDef(h) && Orv_SetRenderFxInput(h, &in_a) &&
                  Orv_SetRenderFxInput(h, &in_b) && Orv_SetRenderFxOutput(h, &output) &&
                  Orv_SetRenderFxInfo(h, &info) && Orv_RenderFx(h));
      frames.emplace_back(out.pixels(), out.pixels() + out.pitch() * kH);
    }
    Orv_FreeFx(h);
    return frames;
  };
  const std::string short_path = "textures/trails/ghost/swirl";
  const std::string long_path = short_path + ";" + std::string(600, 'x');
  ASSERT_EQ(long_path.size(), 628u);
  const auto expected = run(short_path);
  const auto frames = run(long_path);
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_TRUE(frames[i] == expected[i]) << "frame " << i;
}

TEST_F(StoreExports, NameAndRecordBuffersMustHoldTheirWhole) {
  UseSampleStore();
  const int count = Orv_GetNumOfStoreFx(nullptr);
  const std::vector<FxNode*> effects = EffectsInOrder(StoreLoad());
  const std::string label = "from corner (soft)";
  int index = 0;
  while (index < count && Name(effects[index]) != label) ++index;
  ASSERT_LT(index, count);

  std::vector<char> name(label.size() + 8, '#');
  EXPECT_EQ(Orv_GetStoreFxName(nullptr, index, name.data(), 0), 0);
  EXPECT_EQ(Orv_GetStoreFxName(nullptr, index, name.data(), static_cast<std::uint32_t>(label.size())), 0);
  EXPECT_EQ(std::string(name.begin(), name.end()), std::string(name.size(), '#')) << "nothing written";
  EXPECT_EQ(Orv_GetStoreFxName(nullptr, index, nullptr, 100), 0);
  ASSERT_EQ(Orv_GetStoreFxName(nullptr, index, name.data(), static_cast<std::uint32_t>(label.size() + 1)), 1);
  EXPECT_STREQ(name.data(), label.c_str());
  EXPECT_EQ(name[label.size() + 1], '#');

  std::vector<std::uint8_t> record(kFxRecordMaxSize, 0x11);
  const int size = Orv_GetStoreFx(nullptr, index, record.data(), kFxRecordMaxSize);
  ASSERT_GT(size, 0);
  std::vector<std::uint8_t> exact(static_cast<std::size_t>(size), 0x22);
  EXPECT_EQ(Orv_GetStoreFx(nullptr, index, exact.data(), static_cast<std::uint32_t>(size - 1)), -1);
  EXPECT_EQ(exact, std::vector<std::uint8_t>(static_cast<std::size_t>(size), 0x22)) << "nothing written";
  EXPECT_EQ(Orv_GetStoreFx(nullptr, index, exact.data(), static_cast<std::uint32_t>(size)), size);
  EXPECT_EQ(Orv_GetStoreFx(nullptr, index, nullptr, kFxRecordMaxSize), -1);
}

// ---- Stores written here -------------------------------------------------------------------

// 300 effects at the top and in nested groups, named in German, English or Italian: the first
// 256 in depth-first order are listed, and every one is found by its path.
TEST_F(StoreExports, ListsTheFirst256Effects) {
  TempFolder folder;
  std::string text = "ORV_SETTINGS\n";
  std::vector<std::string> names;
  const auto add = [&] {
    const int n = static_cast<int>(names.size());
    const std::string id = std::to_string(n);
    // German and English, English only, or Italian only: named by the first of these.
    if (n % 3 == 0) {
      text += Effect(Eng("fx " + id) + " GER_LABEL=\"wirkung " + id + "\"", n + 1);
      names.push_back("wirkung " + id);
    } else if (n % 3 == 1) {
      text += Effect(Eng("fx " + id), n + 1);
      names.push_back("fx " + id);
    } else {
      text += Effect("ITA_LABEL=\"effetto " + id + "\"", n + 1);
      names.push_back("effetto " + id);
    }
  };
  add();
  for (int g = 0; g < 10; ++g) {
    text += "DIR { " + Eng("group " + std::to_string(g)) + "\n";
    for (int s = 0; s < 3; ++s) {
      text += "DIR { " + Eng("sub " + std::to_string(s)) + "\n";
      for (int e = 0; e < 9; ++e) add();
      text += "DIR { " + Eng("empty") + " }\n}\n";
    }
    add();
    text += "}\n";
    add();
  }
  while (names.size() < 300) add();
  folder.Write("many.dat", text);
  TestRegistry::Get().Set("store", folder.Win("many.dat"));

  Messages messages;
  ASSERT_EQ(Orv_GetNumOfStoreFx(nullptr), kStoreTableSize);
  ASSERT_TRUE(messages.all().empty()) << messages.all().front();
  ASSERT_EQ(EffectsInOrder(StoreLoad()).size(), 300u);
  for (int i = 0; i < kStoreTableSize; ++i) {
    char name[64];
    ASSERT_EQ(Orv_GetStoreFxName(nullptr, i, name, sizeof name), 1) << i;
    EXPECT_EQ(name, names[i]);
    std::uint8_t record[kFxRecordMaxSize];
    const int size = Orv_GetStoreFx(nullptr, i, record, sizeof record);
    FxSettings s;
    ASSERT_EQ(FxRecordDecode(record, static_cast<std::uint32_t>(size), &s), 1) << i;
    EXPECT_EQ(FxSettingsMixer(&s)->level, i + 1);
  }
  char name[64];
  EXPECT_EQ(Orv_GetStoreFxName(nullptr, kStoreTableSize, name, sizeof name), 0);

  // Effects beyond the listing are found all the same.
  const std::pair<int, const char*> lookups[] = {
      {0, "*/wirkung 0"}, {255, "*/fx 255"}, {256, "group 8/sub 2/fx 256"}, {299, "x/effetto 299"}};
  FxHandle h = Orv_NewFx();
  for (const auto& [index, path] : lookups) {
    EXPECT_EQ(Orv_ObtainFxByNameA(h, path), 1);
    EXPECT_EQ(HeldLevel(h), index + 1) << path;
  }
  Orv_FreeFx(h);
}

// Labels by language slot, the choice among equal labels, and labels too long for the node
// path.
TEST_F(StoreExports, FindsByLanguageSlotPatternAndLastComponent) {
  TempFolder folder;
  const std::string fits(400, 'g'), too_long(510, 'g');
  folder.Write("search.dat",
               "ORV_SETTINGS\n"
               "DIR { " + Eng("Fades") + "\n" + Effect(Eng("Soft Fade"), 1) + "}\n"
               "DIR { " + Eng("Shapes") + "\n" + Effect(Eng("Iris"), 2) + "}\n"
               "DIR { GER_LABEL=\"Wischer\" " + Eng("Wipes") + "\n" + Effect(Eng("Iris"), 3) +
               Effect("GER_LABEL=\"Blende\" " + Eng("Shutter"), 4) + "}\n" + Effect("ITA_LABEL=\"Tendina\"", 5) +
               "DIR { " + Eng("Twins A") + "\n" + Effect(Eng("Twin Peak"), 6) + "}\n"
               "DIR { " + Eng("Twins B") + "\n" + Effect(Eng("Twin Peak"), 7) + "}\n"
               "DIR { " + Eng(fits) + "\n" + Effect(Eng("Shallow"), 8) + "}\n"
               "DIR { " + Eng(too_long) + "\n" + Effect(Eng("Deep"), 9) + "}\n");
  TestRegistry::Get().Set("store", folder.Win("search.dat"));
  struct Case {
    const char* path;
    int level;  // of the effect found; -1: nothing
  };
  const Case cases[] = {
      {"Fades/Soft Fade", 1},
      {"Other/Soft Fade", 1},
      {"fades\\SOFT FADE", 1},
      {"SoftFade", 1},
      {"Fades/Soft*", 1},
      {"Nothing;*SoftFade", 1},
      {"Fades/SoftFade", -1},
      {"Wipes/Iris", 3},
      {"Shapes/Iris", 2},
      {"Circles/Iris", 2},
      {"Twins B/Twin Peak", 6},
      // German labels are searched first, then English, Italian and French; a node whose
      // group has no label in a slot is not reached in that slot.
      {"Wischer/Blende", 4},
      {"Wipes/Blende", 4},
      {"Wipes/Shutter", 4},
      {"Tendina", 5},
      {"Wipes/Tendina", 5},
      // A node path longer than 511 characters is passed over with everything below it.
      {"x/Shallow", 8},
      {"x/Deep", -1},
  };
  FxHandle h = Orv_NewFx();
  for (const Case& c : cases) {
    EXPECT_EQ(Orv_ObtainFxByNameA(h, c.path), 1);
    EXPECT_EQ(HeldLevel(h), c.level) << "\"" << c.path << "\"";
  }
  EXPECT_EQ(Orv_ObtainFxByNameA(h, nullptr), 1);
  EXPECT_EQ(HeldLevel(h), -1) << "a null path finds nothing";
  Orv_FreeFx(h);
}

TEST_F(StoreExports, ObtainingByPathChangesTheHandleOnlyForANewPath) {
  TempFolder folder;
  folder.Write("a.dat", "ORV_SETTINGS DIR { " + Eng("g") + "\n" + Effect(Eng("one"), 1) + Effect(Eng("two"), 2) + "}");
  TestRegistry::Get().Set("store", folder.Win("a.dat"));
  FxHandle h = Orv_NewFx();
  const auto obtain = [&](const char* path) {
    const std::uint32_t before = h->change_counter;
    EXPECT_EQ(Orv_ObtainFxByNameA(h, path), 1);
    EXPECT_EQ(h->obtained, 1);
    return h->change_counter - before;
  };
  EXPECT_EQ(obtain("g/one"), 1u);
  EXPECT_EQ(h->effect_path, "g/one");
  EXPECT_EQ(obtain("g/one"), 0u) << "the same path again";
  EXPECT_EQ(obtain("g/two"), 1u);
  EXPECT_EQ(HeldLevel(h), 2);
  // A path that finds nothing is forgotten, so it is looked up again each time.
  EXPECT_EQ(obtain("g/three"), 1u);
  EXPECT_EQ(h->effect_path, "");
  EXPECT_EQ(h->stored_size, 0u);
  EXPECT_EQ(obtain("g/three"), 1u);
  // A record handed in forgets the path.
  EXPECT_EQ(obtain("g/one"), 1u);
  ASSERT_EQ(Orv_ObtainFx(h, nullptr, 0), 1);
  EXPECT_EQ(h->effect_path, "");
  EXPECT_EQ(obtain("g/one"), 1u);
  EXPECT_EQ(HeldLevel(h), 1);
  // A path of any length that finds an effect names it again without a new lookup or stamp
  // (its first 254 characters find it); one that differs only after its first 511 characters
  // is another path.
  const std::string long_path = "g/two;" + std::string(600, 'x');
  EXPECT_EQ(obtain(long_path.c_str()), 1u);
  EXPECT_EQ(HeldLevel(h), 2);
  const std::vector<std::uint8_t> record(h->record, h->record + h->stored_size);
  EXPECT_EQ(obtain(long_path.c_str()), 0u) << "the same long path again";
  EXPECT_EQ(std::vector<std::uint8_t>(h->record, h->record + h->stored_size), record) << "the same record and stamp";
  EXPECT_EQ(obtain((long_path + "x").c_str()), 1u);
  EXPECT_EQ(HeldLevel(h), 2);
  EXPECT_EQ(Orv_ObtainFxByNameA(nullptr, "g/one"), 0);
  Orv_FreeFx(h);
}

// Which registry values name the store for each store type, what is listed, and that the
// first store loaded stays the process's store however its hosts order their calls.
class StoreTypes : public StoreExports {
 protected:
  void SetUp() override {
    StoreExports::SetUp();
    folder_.Write("store.dat", "ORV_SETTINGS " + Effect(Eng("listed"), 10) + Effect(Eng("shared"), 11));
    folder_.Write("settings.dat", "ORV_SETTINGS " + Effect(Eng("from settings"), 20) + Effect(Eng("shared"), 21));
    folder_.Write("names/a.dat", "ORV_SETTINGS " + Effect(Eng("from names"), 30));
    folder_.Write("names/b.dat", "ORV_SETTINGS " + Effect(Eng("shared"), 31));
  }
  void SetValues(bool store, bool settings, const char* names) {
    TestRegistry& r = TestRegistry::Get();
    if (store) r.Set("store", folder_.Win("store.dat"));
    if (settings) r.Set("SettingsPath", folder_.Win("settings.dat"));
    if (names) r.Set("namestore", folder_.Win(names));
  }
  static int Level(const char* path) {
    FxHandle h = Orv_NewFx();
    Orv_ObtainFxByNameA(h, path);
    const int level = HeldLevel(h);
    Orv_FreeFx(h);
    return level;
  }

  TempFolder folder_;
};

TEST_F(StoreTypes, EachTypeReadsItsValues) {
  struct Case {
    const char* what;
    std::uint32_t type;
    bool store, settings;
    const char* names;
    int count;
    int shared;  // the level "shared" finds; -1: nothing
  };
  const Case cases[] = {
      {"type 0", 0, true, true, "names", 2, 11},
      {"type 0 without a store value", 0, false, true, "names", 0, -1},
      {"type 1", 1, true, true, "names", 0, 21},
      {"type 1 without a settings path", 1, true, false, "names", 0, -1},
      {"type 2 reads its folder", 2, true, true, "names", 0, 31},
      {"type 2 without a name store", 2, true, true, nullptr, 0, 21},
      {"type 2 with a missing name store", 2, true, true, "missing", 0, 21},
      {"type 3 counts as 0", 3, true, true, "names", 2, 11},
      {"a huge type counts as 0", 0xFFFFFFFF, true, true, "names", 2, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    SetValues(c.store, c.settings, c.names);
    EXPECT_EQ(Orv_SetStoreFxType(nullptr, c.type), 1);
    EXPECT_EQ(Orv_GetNumOfStoreFx(nullptr), c.count);
    EXPECT_EQ(Level("shared"), c.shared);
    std::uint8_t record[kFxRecordMaxSize];
    char name[64];
    EXPECT_EQ(Orv_GetStoreFx(nullptr, 0, record, sizeof record) > 0, c.count > 0);
    EXPECT_EQ(Orv_GetStoreFxName(nullptr, 0, name, sizeof name), c.count > 0 ? 1 : 0);
  }
}

// The process has one store: once a count has loaded the type-0 store, a host that sets
// type 2 (as a transition given a path does) changes nothing. Paths are still found in the
// type-0 store and its effects are still listed, for every host of the process.
TEST_F(StoreTypes, ATypeSetAfterAStoreWasLoadedChangesNothing) {
  SetValues(true, true, "names");
  ASSERT_EQ(Orv_GetNumOfStoreFx(nullptr), 2);
  FxTree* listed = StoreLoad();

  ASSERT_EQ(Orv_SetStoreFxType(nullptr, 2), 1);
  EXPECT_EQ(Level("shared"), 11) << "found in the type-0 store";
  EXPECT_EQ(Level("x/from names"), -1) << "the name store is not read";
  EXPECT_EQ(Orv_GetNumOfStoreFx(nullptr), 2);
  char name[64];
  EXPECT_EQ(Orv_GetStoreFxName(nullptr, 1, name, sizeof name), 1);
  EXPECT_STREQ(name, "shared");
  std::uint8_t record[kFxRecordMaxSize];
  EXPECT_GT(Orv_GetStoreFx(nullptr, 0, record, sizeof record), 0);

  ASSERT_EQ(Orv_SetStoreFxType(nullptr, 1), 1);
  EXPECT_EQ(Level("shared"), 11);
  EXPECT_EQ(StoreLoad(), listed) << "the store is read once";
}

// Where a type-2 lookup is the process's first store access, the name store is the store:
// nothing is listed, and a later type changes nothing.
TEST_F(StoreTypes, AStoreLoadedByNameStaysTheStore) {
  SetValues(true, true, "names");
  ASSERT_EQ(Orv_SetStoreFxType(nullptr, 2), 1);
  EXPECT_EQ(Level("shared"), 31);
  ASSERT_EQ(Orv_SetStoreFxType(nullptr, 0), 1);
  EXPECT_EQ(Orv_GetNumOfStoreFx(nullptr), 0);
  EXPECT_EQ(Level("shared"), 31);
}

TEST_F(StoreTypes, AStoreThatCouldNotBeLoadedIsTriedAgain) {
  EXPECT_EQ(Orv_GetNumOfStoreFx(nullptr), 0);
  EXPECT_EQ(Level("listed"), -1);
  SetValues(true, false, nullptr);
  EXPECT_EQ(Level("listed"), 10);
  EXPECT_EQ(Orv_GetNumOfStoreFx(nullptr), 2);
}

// ---- Loading a path ------------------------------------------------------------------------

TEST_F(StoreExports, LoadsAFileOrEveryFileOfAFolder) {
  TempFolder folder;
  folder.Write("store/a.dat", "ORV_SETTINGS DIR { " + Eng("first") + "\n" + Effect(Eng("a"), 1) + "}");
  folder.Write("store/b.dat",
               "ORV_SETTINGS DIR { " + Eng("second") + "\n" + Effect(Eng("b"), 2) + "}\nDIR { oops }");
  folder.Write("store/c.dat", "ORV_SETTINGS DIR { " + Eng("third") + "\n" + Effect(Eng("c"), 3) + "}");
  folder.Write("store/inner/d.dat", "ORV_SETTINGS " + Effect(Eng("d"), 4));
  fs::create_directories(folder.Fs("empty"));

  const auto labels = [](FxTree* tree) {
    std::vector<std::string> found;
    for (FxNode* node : EffectsInOrder(tree)) found.push_back(Name(node));
    std::sort(found.begin(), found.end());
    return found;
  };
  {
    Messages messages;
    FxTree* tree = StoreLoadPath(folder.Win("store").c_str());
    ASSERT_NE(tree, nullptr);
    EXPECT_STREQ(tree->root->texts[FX_LANG_GER].label, "root");
    // The broken file keeps what came before its error; the other files are read whole and
    // the sub-folder is not read.
    EXPECT_EQ(labels(tree), (std::vector<std::string>{"a", "b", "c"}));
    ASSERT_EQ(messages.all().size(), 1u);
    EXPECT_NE(messages.all()[0].find("b.dat"), std::string::npos) << messages.all()[0];
    FxTreeFree(tree);
  }
  FxTree* one = StoreLoadPath(folder.Win("store/c.dat").c_str());
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(labels(one), std::vector<std::string>{"c"});
  FxTreeFree(one);

  FxTree* empty = StoreLoadPath(folder.Win("empty").c_str());
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(FxNodeFirstChild(empty->root), nullptr);
  FxTreeFree(empty);

  EXPECT_EQ(StoreLoadPath(folder.Win("missing").c_str()), nullptr);
  EXPECT_EQ(StoreLoadPath(""), nullptr);
  EXPECT_EQ(StoreLoadPath(nullptr), nullptr);
}

// The editor keeps its settings file in the folder it works in, and beside it the backup of a
// process's first save and the clipboard of its copy command. The settings file is one of the
// store's files; the backup (a copy of an earlier settings file) and the clipboard (a copy of
// some subtree) are not, and listing them would show every effect they hold twice. Named
// alone, such a file is still read.
TEST_F(StoreExports, TheEditorsWorkingFilesAreNotReadWithTheirFolder) {
  TempFolder folder;
  folder.Write("store/a.dat", "ORV_SETTINGS DIR { " + Eng("package") + "\n" + Effect(Eng("a"), 1) + "}");
  folder.Write("store/settings.dat", "ORV_SETTINGS DIR { " + Eng("mine") + "\n" + Effect(Eng("edited"), 2) + "}");
  folder.Write("store/backup_settings.dat",
               "ORV_SETTINGS DIR { " + Eng("mine") + "\n" + Effect(Eng("before the first save"), 3) + "}");
  folder.Write("store/.tmp.clipboard.", "ORV_SETTINGS " + Effect(Eng("copied"), 4));
  const auto labels = [](FxTree* tree) {
    std::vector<std::string> found;
    for (FxNode* node : EffectsInOrder(tree)) found.push_back(Name(node));
    std::sort(found.begin(), found.end());
    return found;
  };
  FxTree* tree = StoreLoadPath(folder.Win("store").c_str());
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(labels(tree), (std::vector<std::string>{"a", "edited"}));
  FxTreeFree(tree);
  for (const char* file : {"store/backup_settings.dat", "store/.tmp.clipboard."}) {
    FxTree* alone = StoreLoadPath(folder.Win(file).c_str());
    ASSERT_NE(alone, nullptr) << file;
    EXPECT_EQ(labels(alone).size(), 1u) << file;
    FxTreeFree(alone);
  }
}

// A pipe as the store file or among a folder's files is passed over at once: the load never
// waits for a writer (while it holds the engine lock, every other export would wait too).
TEST_F(StoreExports, PipesAreNotReadAsStores) {
  TempFolder folder;
  folder.Write("store/a.dat", "ORV_SETTINGS DIR { " + Eng("first") + "\n" + Effect(Eng("a"), 1) + "}");
  ASSERT_EQ(mkfifo(folder.Fs("store/b.dat").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(folder.Fs("pipe.dat").c_str(), 0600), 0);
  EXPECT_TRUE(ChildPassesWithin(20, [&] {
    int failures = 0;
    FxTree* tree = StoreLoadPath(folder.Win("store").c_str());
    const std::vector<FxNode*> effects = tree ? EffectsInOrder(tree) : std::vector<FxNode*>{};
    failures += effects.size() != 1 || Name(effects[0]) != "a";
    if (tree) FxTreeFree(tree);
    FxTree* pipe = StoreLoadPath(folder.Win("pipe.dat").c_str());
    failures += !pipe || FxNodeFirstChild(pipe->root) != nullptr;
    if (pipe) FxTreeFree(pipe);
    return failures;
  }));
}

// Files of a folder are read by their whole path or not at all: a path that does not fit the
// loader's buffer would name another file once cut. The longest path that fits comes whole
// into the reader's message.
TEST_F(StoreExports, AFileWhosePathIsTooLongIsNotRead) {
  TempFolder folder;
  // A folder of a Windows path of 1000 characters: its files' paths fit the 1024-byte buffer
  // up to names of 22 characters.
  constexpr std::size_t kBase = 1000;
  std::string deep = "store";
  while (WinPath(folder.Fs(deep)).size() + 101 < kBase) deep += "/" + std::string(100, 'd');
  deep += "/" + std::string(kBase - WinPath(folder.Fs(deep)).size() - 1, 'e');
  ASSERT_EQ(WinPath(folder.Fs(deep)).size(), kBase);
  const std::string fits = std::string(18, 'y') + ".dat";
  const std::string too_long = std::string(19, 'z') + ".dat";
  static_assert(kBase + 1 + 22 + 1 == kStoreFilePathBuffer);
  folder.Write(deep + "/" + fits, "ORV_SETTINGS " + Effect(Eng("fits"), 1) + "\nDIR { oops }");
  folder.Write(deep + "/" + too_long, "ORV_SETTINGS " + Effect(Eng("too long"), 2));

  Messages messages;
  FxTree* tree = StoreLoadPath(WinPath(folder.Fs(deep)).c_str());
  ASSERT_NE(tree, nullptr);
  const std::vector<FxNode*> effects = EffectsInOrder(tree);
  ASSERT_EQ(effects.size(), 1u);
  EXPECT_EQ(Name(effects[0]), "fits");
  const std::string path = WinPath(folder.Fs(deep + "/" + fits));
  ASSERT_EQ(path.size(), kStoreFilePathBuffer - 1);
  ASSERT_EQ(messages.all().size(), 1u);
  EXPECT_EQ(messages.all()[0].rfind("File \"" + path + "\" line 3\n\n", 0), 0u) << messages.all()[0];
  FxTreeFree(tree);
}

}  // namespace
