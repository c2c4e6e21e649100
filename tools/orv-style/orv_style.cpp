// orv-style: a host of the style modules. It registers a style module in a registry of its
// own, creates the style by its ProgID, hands it the production of a fixture file through the
// test host, constructs, writes the timeline as XTL and prints the progress it is told and a
// summary of the timeline: cuts, transitions by effect path, effects, pictures and length.
// Asked for a title or credits, it finds the style's text class among the registered texts by
// the name the style gives, has it render each with the user's text, and lays the title before
// the production and the credits after it in the timeline it writes.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <pugixml.hpp>

#include "platform/com/com_ptr.h"
#include "platform/com/guid.h"
#include "platform/com/runtime.h"
#include "platform/com/server.h"
#include "platform/des/des_server.h"
#include "platform/des/media_det.h"
#include "platform/des/property_setter.h"
#include "platform/des/timeline.h"
#include "platform/des/timeline_validate.h"
#include "platform/des/xtl_read.h"
#include "platform/des/xtl_write.h"
#include "platform/win/codepage.h"
#include "platform/win/error.h"
#include "platform/win/modules.h"
#include "platform/win/registry.h"
#include "platform/win/registry_encoding.h"
#include "style/construction/style_interfaces.h"
#include "style/construction/style_server.h"
#include "style/construction/text_interfaces.h"
#include "style/testing/test_host.h"
#include "style/timeline/guid_constants.h"
#include "tools/orv-style/fixture_file.h"
#include "tools/orv-style/footage.h"
#include "tools/orv-style/timeline_sequence.h"
#include "tools/orv-style/tool_host.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFailed = 1;
constexpr int kUsage = 2;
// A fixture is a page of text; anything much larger is not one.
constexpr std::uintmax_t kMaxFixtureBytes = 1 << 20;

const char kUsageText[] =
    "usage: orv-style --style A|B --fixture FILE [--seed N] [--out FILE] [--module PATH] [--preview]\n"
    "                 [--title TEXT] [--credits TEXT]\n"
    "  --style A|B     the first or the second style module\n"
    "  --fixture FILE  the production the test host answers (songs, loudness, videos with shots and\n"
    "                  highlights, pictures, preferences)\n"
    "  --seed N        the user's random seed (default the fixture's)\n"
    "  --out FILE      the timeline as XTL (default out/style.xtl)\n"
    "  --module PATH   the style module (default the one built beside this tool)\n"
    "  --preview       write the preview timeline instead of the final one\n"
    "  --title TEXT    a title with this text before the production, in the style's look\n"
    "  --credits TEXT  closing credits with this text after the production\n"
    "The registry is a file of the tool's own beside the output, orv-style.reg.\n";

struct Options {
  char style = 0;
  std::string fixture;
  bool seed_given = false;
  ULONG seed = 0;
  std::string out = "out/style.xtl";
  std::string module;
  bool preview = false;
  std::optional<std::string> title;
  std::optional<std::string> credits;
};

// A component's failure in words, for a user to read.
std::string ResultWords(HRESULT hr) {
  switch (hr) {
    case S_FALSE: return "cancelled";
    case E_UNEXPECTED: return "an unexpected failure";
    case E_OUTOFMEMORY: return "out of memory";
    case E_POINTER: return "an object is missing";
    case E_INVALIDARG: return "an argument is not valid";
    case E_NOTIMPL: return "not supported";
    case E_NOINTERFACE: return "an interface is missing";
    case E_FAIL: return "a failure";
    default: break;
  }
  char text[32];
  std::snprintf(text, sizeof text, "failure 0x%08X", static_cast<unsigned>(hr));
  return text;
}

// What the construction's answer means: it runs out of memory only for the placement's scratch
// file, which lives in the temporary folder.
std::string ConstructionWords(HRESULT hr) {
  return hr == E_OUTOFMEMORY ? "no room in the temporary folder for the placement's scratch file" : ResultWords(hr);
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "orv-style: %s\n", message.c_str());
  return kFailed;
}

// A video's shots, for a user told that the video gives no footage.
std::string ShotsInWords(const VideoFootage& video) {
  char text[64];
  if (video.shots == 1)
    std::snprintf(text, sizeof text, "its one shot lasts %.3g s", video.longestShot);
  else
    std::snprintf(text, sizeof text, "its %d shots last %.3g s at most", video.shots, video.longestShot);
  return text;
}

// Whether the production gives the style anything to show: footage of a video or a picture.
// When it does, each video that gives no footage is warned of; the style leaves it out.
bool HasMaterial(const testhost::Fixture& fixture, const std::vector<VideoFootage>& footage) {
  const bool material = fixture.PictureCount() > 0 || std::any_of(footage.begin(), footage.end(),
                                                                  [](const VideoFootage& v) { return v.givesFootage; });
  if (!material) return false;
  bool warned = false;
  for (const VideoFootage& video : footage) {
    if (video.givesFootage) continue;
    std::fprintf(stderr, "orv-style: warning: %s gives no footage: %s\n", video.name.c_str(),
                 ShotsInWords(video).c_str());
    warned = true;
  }
  if (warned) std::fprintf(stderr, "orv-style: %s\n", kFootageRule);
  return true;
}

// Why a production without footage or pictures cannot be made: the style fails it as an
// unexpected failure, and the tool, which knows the production, says why.
void FailForLackOfFootage(const std::vector<VideoFootage>& footage) {
  Fail("the construction failed: no video has a shot long enough to give footage, and there is no picture");
  for (const VideoFootage& video : footage) Fail(video.name + ": " + ShotsInWords(video));
  Fail(kFootageRule);
}

bool ParseOptions(int argc, char** argv, Options* o, std::string* problem) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--preview") {
      o->preview = true;
    } else if (!has_value) {
      *problem = std::string(arg) + " needs a value";
      return false;
    } else if (arg == "--style") {
      const std::string_view v = argv[++i];
      if (v != "A" && v != "B") {
        *problem = "--style is A or B";
        return false;
      }
      o->style = v[0];
    } else if (arg == "--fixture") {
      o->fixture = argv[++i];
    } else if (arg == "--seed") {
      char* end = nullptr;
      const unsigned long long v = std::strtoull(argv[++i], &end, 10);
      if (!*argv[i] || *end || v > 0xFFFFFFFFull) {
        *problem = "--seed is a whole number below 2^32";
        return false;
      }
      o->seed = static_cast<ULONG>(v);
      o->seed_given = true;
    } else if (arg == "--out") {
      o->out = argv[++i];
    } else if (arg == "--module") {
      o->module = argv[++i];
    } else if (arg == "--title") {
      o->title = argv[++i];
    } else if (arg == "--credits") {
      o->credits = argv[++i];
    } else {
      *problem = "unknown option " + std::string(arg);
      return false;
    }
  }
  if (!o->style || o->fixture.empty()) {
    *problem = "--style and --fixture are needed";
    return false;
  }
  if (o->module.empty()) o->module = o->style == 'A' ? ORV_STYLE_A_DEFAULT : ORV_STYLE_B_DEFAULT;
  return true;
}

bool ReadFixture(const std::string& path, testhost::Fixture* fixture, std::string* problem) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec) || fs::file_size(path, ec) > kMaxFixtureBytes) {
    *problem = path + ": not a fixture file (a regular file of at most 1 MB)";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  if (!in && !in.eof()) {
    *problem = path + ": cannot be read";
    return false;
  }
  if (!ReadFixtureText(text.str(), fixture, problem)) {
    *problem = path + ": " + *problem;
    return false;
  }
  return true;
}

// Writes through a temporary file beside the target, renamed over it once complete.
bool WriteFile(const std::string& path, const std::string& text, std::string* problem) {
  const std::string temporary = path + ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
      *problem = temporary + ": cannot be written";
      std::error_code ec;
      fs::remove(temporary, ec);
      return false;
    }
  }
  std::error_code ec;
  fs::rename(temporary, path, ec);
  if (ec) {
    *problem = path + ": " + ec.message();
    fs::remove(temporary, ec);
    return false;
  }
  return true;
}

// Prints what the style reports, from whichever thread it comes.
class PrintingSink final : public IPLStyleEvent {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override {
    return winplat::QueryInterfaceFrom({{&IID_IPLStyleEvent, this}}, iid, out);
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT Fire(LONG progress, LONG maximum) override {
    std::lock_guard<std::mutex> lock(mutex_);
    std::printf("progress %ld/%ld\n", static_cast<long>(progress), static_cast<long>(maximum));
    std::fflush(stdout);
    return S_OK;
  }

 private:
  std::mutex mutex_;
};

// The ProgID of a style's class.
const char16_t* StyleProgId(char style) {
  return style == 'A' ? u"S40713_Kelvane_A.Kelvane_A" : u"S40714_Kelvane_B.Kelvane_B";
}

// The factory of the style's class taken from the module itself, whatever module the registry
// names for that class (a run before may have registered another): the module named is the one
// that runs. False when the module does not serve the class.
bool StyleFactory(HMODULE module, char style, winplat::ComPtr<IClassFactory>* factory) {
  const auto class_object = reinterpret_cast<DllGetClassObjectFn>(GetProcAddress(module, "DllGetClassObject"));
  CLSID clsid{};
  return class_object && SUCCEEDED(CLSIDFromProgID(StyleProgId(style), &clsid)) &&
         SUCCEEDED(class_object(clsid, IID_IClassFactory, factory->PutVoid()));
}

// The style object of the module, or a failure said in words when the module holds the other
// style or none.
bool CreateStyle(HMODULE module, const Options& o, winplat::ComPtr<IPLStyle>* style) {
  winplat::ComPtr<IClassFactory> factory;
  if (!StyleFactory(module, o.style, &factory)) {
    const char other = o.style == 'A' ? 'B' : 'A';
    winplat::ComPtr<IClassFactory> other_factory;
    Fail(o.module + ": holds " +
         (StyleFactory(module, other, &other_factory) ? std::string("style ") + other + ", not" : "no") + " style " +
         o.style);
    return false;
  }
  if (FAILED(factory->CreateInstance(nullptr, IID_IPLStyle, style->PutVoid()))) {
    Fail("the style cannot be created");
    return false;
  }
  return true;
}

// The colour source, which the style's picture cuts are made of.
constexpr char kColourSource[] = "{0CFDD070-581A-11D2-9EE6-006008039E37}";

// The latest stop of the clips of the video group, in seconds.
double VideoLength(const std::string& xtl) {
  pugi::xml_document doc;
  if (!doc.load_buffer(xtl.data(), xtl.size())) return 0.0;
  double length = 0.0;
  const pugi::xml_node video = doc.child("timeline").find_child_by_attribute("group", "type", "video");
  for (const pugi::xpath_node& clip : video.select_nodes(".//clip"))
    length = std::max(length, clip.node().attribute("stop").as_double());
  return length;
}

void PrintSummary(const std::string& xtl) {
  pugi::xml_document doc;
  if (!doc.load_buffer(xtl.data(), xtl.size())) return;
  int cuts = 0, pictures = 0, effects = 0;
  std::map<std::string, int> transitions;
  const pugi::xml_node video = doc.child("timeline").find_child_by_attribute("group", "type", "video");
  for (const pugi::xpath_node& clip : video.select_nodes(".//clip")) {
    ++cuts;
    if (std::string_view(clip.node().attribute("clsid").value()) == kColourSource) ++pictures;
  }
  for (const pugi::xpath_node& effect : video.select_nodes(".//effect")) {
    (void)effect;
    ++effects;
  }
  for (const pugi::xpath_node& t : video.select_nodes(".//transition")) {
    const pugi::xml_node name = t.node().find_child_by_attribute("param", "name", "FxName");
    ++transitions[name ? name.attribute("value").value() : "(a standard transition)"];
  }
  int transition_count = 0;
  for (const auto& [path, count] : transitions) transition_count += count;
  std::printf("cuts: %d\npictures: %d\neffects: %d\ntransitions: %d\n", cuts, pictures, effects, transition_count);
  for (const auto& [path, count] : transitions) std::printf("  %4d  \"%s\"\n", count, path.c_str());
  std::printf("length: %.3f s\n", VideoLength(xtl));
}

// Whether the timeline written to path shows pictures until its sound ends and blends over
// time; each hole and each transition without time is said, as orv-xtl-check says them.
bool ShowsItAll(const std::string& path, const std::string& xtl) {
  winplat::ComPtr<IAMTimeline> timeline;
  std::string problem;
  if (!winplat::des::ReadXtl(xtl, &timeline, &problem)) {
    Fail(path + ": " + problem);
    return false;
  }
  const std::vector<winplat::des::Problem> problems = winplat::des::CoverageProblems(timeline.Get());
  for (const winplat::des::Problem& p : problems) Fail(path + ": " + p.where + ": " + p.what);
  return problems.empty();
}

// The text class whose internal name is name, among the registered classes of the texts
// category, as a host finds the text class a style names.
bool FindTextClass(std::u16string_view name, CLSID* out) {
  OLECHAR text[40];
  if (!StringFromGUID2(CATID_PelaroTexts, text, 40)) return false;
  std::string category;
  for (const OLECHAR* c = text; *c; ++c) category += static_cast<char>(*c);
  HKEY classes = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, "CLSID", 0, KEY_READ, &classes) != ERROR_SUCCESS) return false;
  bool found = false;
  char key[256];
  for (DWORD i = 0; !found; ++i) {
    DWORD length = sizeof key;
    if (RegEnumKeyExA(classes, i, key, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    HKEY implements = nullptr;
    if (RegOpenKeyExA(classes, (std::string(key) + "\\Implemented Categories\\" + category).c_str(), 0, KEY_READ,
                      &implements) != ERROR_SUCCESS)
      continue;
    RegCloseKey(implements);
    CLSID clsid{};
    winplat::ComPtr<IPLText> object;
    if (FAILED(CLSIDFromString(winplat::Utf8ToUtf16(key).c_str(), &clsid)) ||
        FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IPLText, object.PutVoid())))
      continue;
    BSTR internal = nullptr;
    if (SUCCEEDED(object->GetInfo(&internal, nullptr, nullptr)) && winplat::BstrView(internal) == name) {
      *out = clsid;
      found = true;
    }
    SysFreeString(internal);
  }
  RegCloseKey(classes);
  return found;
}

// The title (or the credits) with the user's text in the style's look, as XTL into *xtl; empty
// when the text object has nothing to show.
bool RenderText(REFCLSID text_class, bool title, const std::string& text, const PL_VIDEO_FORMAT& video,
                const PL_AUDIO_FORMAT& audio, LONG preview, std::string* xtl, std::string* problem) {
  const char* what = title ? "the title" : "the credits";
  winplat::ComPtr<IPLText> object;
  if (FAILED(CoCreateInstance(text_class, nullptr, CLSCTX_INPROC_SERVER, IID_IPLText, object.PutVoid()))) {
    *problem = std::string(what) + ": the text object cannot be created";
    return false;
  }
  // Before the first render the object only keeps the format (and says so): its frame rate
  // chooses the style's video variants.
  object->SetTimelineFormat(video, audio);
  BSTR string = winplat::BstrFromText(winplat::Utf8ToUtf16(text));
  const HRESULT set = object->SetParamType(kTextParamString | (title ? ULONG{kTextParamTitle} : ULONG{0}));
  object->SetString(string);
  SysFreeString(string);
  winplat::ComPtr<IAMTimeline> timeline;
  const HRESULT rendered = SUCCEEDED(set) ? object->RenderText(timeline.Put(), preview) : set;
  xtl->clear();
  if (rendered == S_FALSE) return true;
  if (rendered != S_OK || !timeline) {
    *problem = std::string(what) + ": the text object " +
               (rendered == S_OK ? "made no timeline" : "failed: " + ResultWords(rendered));
    return false;
  }
  if (!winplat::des::WriteXtl(timeline.Get(), xtl, problem)) {
    *problem = std::string(what) + ": " + *problem;
    return false;
  }
  return true;
}

// The production's timeline with the title before it and the credits after it, as far as the
// options ask for them.
bool AddTitleAndCredits(const Options& o, IPLStyle* style, const PL_VIDEO_FORMAT& video, const PL_AUDIO_FORMAT& audio,
                        const std::string& production, std::string* xtl, std::string* problem) {
  *xtl = production;
  if (!o.title && !o.credits) return true;
  BSTR title_name = nullptr, credits_name = nullptr;
  if (FAILED(style->GetDefaultText(&title_name, &credits_name))) {
    *problem = "the style names no text class";
    return false;
  }
  const std::u16string title_class(winplat::BstrView(title_name)), credits_class(winplat::BstrView(credits_name));
  SysFreeString(title_name);
  SysFreeString(credits_name);
  const LONG preview = o.preview ? 1 : 0;
  std::string title, credits;
  for (const auto& [wanted, name, is_title, out] :
       {std::tuple{&o.title, &title_class, true, &title}, std::tuple{&o.credits, &credits_class, false, &credits}}) {
    if (!*wanted) continue;
    CLSID clsid{};
    if (!FindTextClass(*name, &clsid)) {
      *problem = "no registered text class is named " + winplat::reg::Utf8FromUtf16(*name);
      return false;
    }
    if (!RenderText(clsid, is_title, **wanted, video, audio, preview, out, problem)) return false;
    if (out->empty()) std::printf("%s: the text is empty, none added\n", is_title ? "title" : "credits");
  }
  std::vector<SequencePart> parts;
  if (!title.empty()) parts.push_back({title, false});
  parts.push_back({production, true});
  if (!credits.empty()) parts.push_back({credits, false});
  if (parts.size() == 1) return true;
  return SequenceTimelines(parts, xtl, problem);
}

int Run(const Options& o) {
  testhost::Fixture fixture;
  std::string problem;
  if (!ReadFixture(o.fixture, &fixture, &problem)) return Fail(problem);
  if (o.seed_given) fixture.preferences.seed = o.seed;
  const std::vector<VideoFootage> footage = FootageOfVideos(fixture);
  const bool material = HasMaterial(fixture, footage);

  std::error_code ec;
  const fs::path out = fs::absolute(o.out, ec);
  if (!ec) fs::create_directories(out.parent_path(), ec);
  if (ec) return Fail(o.out + ": its folder cannot be made");
  const std::string registry = (out.parent_path() / "orv-style.reg").string();
  if (setenv("ORV_REGISTRY", registry.c_str(), 1) != 0) return Fail(registry + ": cannot be made the registry");
  // The editing services, and the text effect that titles and credits are made of.
  for (const CLSID* clsid : {&CLSID_AMTimeline, &CLSID_PropertySetter, &CLSID_MediaDet, &CLSID_TextEffect})
    if (FAILED(winplat::des::UpdateClassRegistry(*clsid, TRUE))) return Fail("the editing services cannot be registered");

  HMODULE module = LoadLibraryA(o.module.c_str());
  if (!module) return Fail(o.module + ": cannot be loaded");
  const auto register_server = reinterpret_cast<DllRegisterServerFn>(GetProcAddress(module, "DllRegisterServer"));
  if (!register_server || FAILED(register_server())) return Fail(o.module + ": does not register");
  if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return Fail("the component layer does not start");

  int result = kFailed;
  {
    winplat::ComPtr<IPLStyle> style;
    if (CreateStyle(module, o, &style)) {
      const std::unique_ptr<testhost::TestHost> production_host = NewToolHost(fixture);
      testhost::TestHost& host = *production_host;
      PrintingSink sink;
      style->Initialize();
      style->Advise(&sink, nullptr);
      std::printf("constructing\n");
      const HRESULT made = style->ConstructPelaro(host.AppInfo(), nullptr);
      winplat::ComPtr<IAMTimeline> timeline;
      LONG preview = o.preview ? 1 : 0;
      std::string xtl;
      const PL_VIDEO_FORMAT video{0, 25.0f, 24, 720, 576, 0, 1.0f, 0, 0};
      const PL_AUDIO_FORMAT audio{44100, 2, 16};
      std::string production;
      if (made == E_UNEXPECTED && !material) {
        FailForLackOfFootage(footage);
      } else if (made != S_OK) {
        Fail("the construction failed: " + ConstructionWords(made));
      } else {
        std::printf("writing the timeline\n");
        HRESULT written = style->SetTimelineFormat(video, audio);
        if (written == S_OK) written = style->ProcessPelaroTimeLine(host.AppInfo(), timeline.Put(), &preview);
        if (written != S_OK) {
          Fail("the timeline cannot be written: " + ResultWords(written));
        } else if (!winplat::des::WriteXtl(timeline.Get(), &production, &problem) ||
                   !AddTitleAndCredits(o, style.Get(), video, audio, production, &xtl, &problem) ||
                   !WriteFile(out.string(), xtl, &problem)) {
          Fail(problem);
        } else {
          std::printf("timeline: %s\n", out.string().c_str());
          PrintSummary(production);
          if (xtl != production) std::printf("length with title and credits: %.3f s\n", VideoLength(xtl));
          result = ShowsItAll(out.string(), xtl) ? 0 : kFailed;
        }
      }
      style->UnAdvise(1);
    }
  }
  CoUninitialize();
  FreeLibrary(module);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--help") {
    std::fputs(kUsageText, stdout);
    return 0;
  }
  Options o;
  std::string problem;
  if (!ParseOptions(argc, argv, &o, &problem)) {
    std::fprintf(stderr, "orv-style: %s\n%s", problem.c_str(), kUsageText);
    return kUsage;
  }
  return Run(o);
}
