/*
 * Turns an effect node and its descendants into indented description text that the reader can
 * parse again. The public calls first refuse a tree that nests too deep, then DescWriteStream
 * prints the head and optional package list and WriteSubtree walks the nodes depth first, each
 * effect passing its settings through the section writers in a fixed order. Small predicates
 * decide whether a block is worth writing, and they have to use the same tests as the functions
 * that print it. State is limited to the output stream in Writer and a process-wide clock; write
 * errors are not checked along the way but read once from the stream at the end.
 */
#include "engine/store/desc_writer.h"

#include <atomic>
#include <cstring>

#include "engine/core/catalogue/catalogue.h"
#include "engine/core/catalogue/search_paths.h"
#include "engine/core/foundation/files.h"
#include "engine/core/foundation/output_file.h"
#include "engine/core/settings/fx_settings.h"
#include "engine/store/desc_reader.h"
#include "engine/store/fx_tree.h"
#include "engine/store/package_table.h"
#include "engine/store/store_identity.h"
#include "engine/store/text_format.h"
#include "platform/win/win_time.h"

namespace {

// Atomic because the clock can be replaced while another thread is writing a head.
std::atomic<DescClockFn> g_clock{nullptr};

// Indexed by the text slot of a node, so the order here must match the slots.
constexpr const char* kLanguageKeys[4] = {"ENG", "GER", "ITA", "FRA"};
// Indexed by the flip bits after masking and shifting: 1 gives H, 2 gives V and 3 gives HV. The
// empty entry is not reached, since both uses test for a set bit first.
constexpr const char* kFlipNames[4] = {"", "H", "V", "HV"};
constexpr const char* kModeNames[7] = {"MODE_PLAIN",   "MODE_COLOR", "MODE_TEXTURE",  "MODE_FADE",
                                       "MODE_AM",      "MODE_AMCOLOR", "MODE_AMTEXTURE"};
// The order of this table is the order of the curves in the output; the index member finds the
// curve in the keyframe, so rows can be named independently of the array layout.
constexpr struct {
  const char* name;
  int index;
} kCurves[FX_DYNAMIC_COUNT] = {
    {"DYNAMIC_ROTATION", DYNAMIC_ROTATION}, {"DYNAMIC_SCALEH", DYNAMIC_SCALEH},
    {"DYNAMIC_SCALEV", DYNAMIC_SCALEV},     {"DYNAMIC_MOVEH", DYNAMIC_MOVEH},
    {"DYNAMIC_MOVEV", DYNAMIC_MOVEV},       {"DYNAMIC_VERTEXD", DYNAMIC_VERTEXD},
};
constexpr const char* kCornerNames[4] = {"VERTEX_DA", "VERTEX_DB", "VERTEX_DC", "VERTEX_DD"};
// The flip bits the format carries: FLIP and TILESFLIP.
constexpr std::uint8_t kWrittenFlipBits = FLIP_MASK | TILESFLIP_MASK;

// Sunday comes first because SYSTEMTIME counts wDayOfWeek from 0 for Sunday.
constexpr const char* kWeekdays[7] = {"Sonntag",    "Montag",  "Dienstag", "Mittwoch",
                                      "Donnerstag", "Freitag", "Samstag"};
// The umlaut is a single escaped byte, so it does not depend on the encoding of the source. The
// letter after it must not be a hex digit, or the escape would swallow it.
constexpr const char* kMonths[12] = {"Jan", "Feb", "M\xE4r", "Apr", "Mai", "Jun",
                                     "Jul", "Aug", "Sep",     "Okt", "Nov", "Dez"};

struct Writer {
  std::FILE* out;
};

// Writes indentation only; callers add the text and the line end themselves.
void Tabs(Writer& w, int depth) {
  for (int i = 0; i < depth; ++i) std::fputc('\t', w.out);
}

// The date line: weekday, day, month, year and time of day, in German.
std::string DateText() {
  SYSTEMTIME now{};
  if (DescClockFn clock = g_clock.load())
    clock(&now);
  else
    GetLocalTime(&now);
  const char* weekday = kWeekdays[now.wDayOfWeek % 7];
  const char* month = now.wMonth >= 1 && now.wMonth <= 12 ? kMonths[now.wMonth - 1] : "???";
  return TextFormat("%s %02u-%s-%04u %02u:%02u:%02u", weekday, unsigned(now.wDay), month, unsigned(now.wYear),
                    unsigned(now.wHour), unsigned(now.wMinute), unsigned(now.wSecond));
}

// Compares the two times only. A window that fails on either one is written with both.
bool WindowIsDefault(const FxWindow& w) { return w.start_time == 0 && w.end_time == FX_TIME_END; }

// Decides whether a START or END block appears at all. Its tests mirror the conditions in
// WriteKeyframe: a value added to one must be added to the other, or it is either lost or leaves
// an empty block.
bool KeyframeIsDefault(const FxKeyframe& k) {
  FxKeyframe def;
  FxKeyframeSetDefaults(&def);
  if (k.rotation || k.move_x || k.move_y || k.border_x || k.border_y) return false;
  if (k.scale_x != FX_ONE || k.scale_y != FX_ONE) return false;
  // Tile counts 0 and 1 both mean no tiling here, so neither makes the keyframe differ.
  if (k.tiles_x >= 2 || k.tiles_y >= 2 || (k.flip & kWrittenFlipBits)) return false;
  for (int i = 0; i < 4; ++i)
    if (!(k.vertex[i] == def.vertex[i])) return false;
  for (const FxDynamic& d : k.dynamic)
    if (d.type > 1 || d.start != 0 || d.end != 255) return false;
  return true;
}

bool GeometryIsSet(const FxLayer& layer) { return !KeyframeIsDefault(layer.start) || !KeyframeIsDefault(layer.end); }

// Only these bits can cause an EXTRAS block; other bits of the field are ignored by the writer.
constexpr std::uint32_t kWrittenExtras = EXTRAS_INVERSE | EXTRAS_BACKGROUND_FILL_WHITE | EXTRAS_BACKGROUND_FILL_BLACK;

bool KnownKind(std::uint8_t kind) {
  return kind == LAYER_NONE || kind == LAYER_FILE || kind == LAYER_VIDEO_A || kind == LAYER_VIDEO_B ||
         kind == LAYER_DIR;
}

// Kinds the renderer does not know render as NONE, and are written so.
std::uint8_t WrittenKind(const FxLayer& layer) { return KnownKind(layer.kind) ? layer.kind : LAYER_NONE; }

// The default kind depends on the block: VIDEO_A for SOURCE_A, VIDEO_B for SOURCE_B and NONE for
// masks and textures. An unknown kind is compared as NONE, the way it would be written.
bool LayerIsDefault(const FxLayer& layer, std::uint8_t default_kind) {
  return WrittenKind(layer) == default_kind && !GeometryIsSet(layer) && !(layer.extras & kWrittenExtras);
}

// Expects a keyframe that is not default; WriteGeometry skips the others. Simple values share the
// first line, while each curve and each moved corner starts a line of its own. For a keyframe that
// only has rotation 90 the result is the indentation, "ROTATION=90 " and a line end.
void WriteKeyframe(Writer& w, const FxKeyframe& k, int d) {
  FxKeyframe def;
  FxKeyframeSetDefaults(&def);
  bool line_used = false;
  Tabs(w, d);
  auto entry = [&](const char* format, auto... values) {
    TextFormatFile(w.out, format, values...);
    line_used = true;
  };
  if (k.rotation) entry("ROTATION=%d ", k.rotation);
  // Horizontal and vertical values go out as a pair as soon as one of them differs, so the other
  // may appear with its default.
  if (k.scale_x != FX_ONE || k.scale_y != FX_ONE) entry("SCALE_X=%d SCALE_Y=%d ", k.scale_x, k.scale_y);
  if (k.move_x || k.move_y) entry("MOVE_X=%d MOVE_Y=%d ", k.move_x, k.move_y);
  if (k.border_x || k.border_y) entry("BORDER {%d,%d} ", k.border_x, k.border_y);
  if (k.tiles_x > 1 || k.tiles_y > 1) entry("TILES {%d,%d} ", int(k.tiles_x), int(k.tiles_y));
  if (k.flip & FLIP_MASK) entry("FLIP = %#s ", kFlipNames[k.flip & FLIP_MASK]);
  if (k.flip & TILESFLIP_MASK) entry("TILESFLIP = %#s ", kFlipNames[(k.flip & TILESFLIP_MASK) >> TILESFLIP_SHIFT]);

  // Breaks the line only when something stands on it. Without the check, a keyframe with nothing
  // but a curve would begin with a line of bare tabs.
  auto new_line = [&]() {
    if (!line_used) return;
    std::fputc('\n', w.out);
    Tabs(w, d);
  };
  for (const auto& curve : kCurves) {
    const FxDynamic& c = k.dynamic[curve.index];
    // The same test as in KeyframeIsDefault. Type 1 over the full range 0 to 255 does not count as
    // a change, although a type of 1 is printed once another value brings the curve in.
    if (!(c.type > 1 || c.start != 0 || c.end != 255)) continue;
    new_line();
    TextFormatFile(w.out, "%s { ", curve.name);
    // Inside the braces each value is again left out when default. A curve of type 0 with start 0,
    // end 100, oscillation 1 and steaming 128 becomes "DYNAMIC_MOVEH { END=100 }".
    if (c.type != 0) TextFormatFile(w.out, "TYPE=%d ", int(c.type));
    if (c.start != 0) TextFormatFile(w.out, "START=%d ", int(c.start));
    if (c.end != 255) TextFormatFile(w.out, "END=%d ", int(c.end));
    if (c.oscillation != 1) TextFormatFile(w.out, "OSCILLATION=%d ", int(c.oscillation));
    if (c.steaming != 128) TextFormatFile(w.out, "STEAMING=%d ", int(c.steaming));
    std::fputc('}', w.out);
    line_used = true;
  }
  for (int i = 0; i < 4; ++i) {
    if (k.vertex[i] == def.vertex[i]) continue;
    new_line();
    TextFormatFile(w.out, "%s {%d,%d}", kCornerNames[i], k.vertex[i].x, k.vertex[i].y);
    line_used = true;
  }
  // Neither the entries nor the curves and corners end their line, so the last one is closed here.
  if (line_used) std::fputc('\n', w.out);
}

// Writes the inside of a GEOMETRY block. START and END are judged separately, so a layer that
// changes only at its end gets an END block alone.
void WriteGeometry(Writer& w, const FxLayer& layer, int d) {
  const struct {
    const char* head;
    const FxKeyframe& key;
  } frames[2] = {{"START {\n", layer.start}, {"END {\n", layer.end}};
  for (const auto& f : frames) {
    if (KeyframeIsDefault(f.key)) continue;
    Tabs(w, d);
    std::fputs(f.head, w.out);
    WriteKeyframe(w, f.key, d + 1);
    Tabs(w, d);
    std::fputs("}\n", w.out);
  }
}

// A directory whose name holds '@' is still a directory: only a name no directory answers to
// is an explicit list.
bool IsDirectory(const char* name) {
  char found[kCataloguePathSize];
  int attributes = 0;
  for (int code = 0;; ++code) {
    // The returned code tells where the name was found, and the loop resumes one past it. A plain
    // file of that name therefore does not end the search; only a negative code, meaning no
    // further match, does.
    code = SearchPathResolve(name, code, found, sizeof found, &attributes);
    if (code < 0) return false;
    if (attributes & FILE_WORD_DIRECTORY) return true;
  }
}

// Writes the content of the IMAGE braces on one line: the source, then play direction and loops.
// NONE returns at once because neither applies to it.
void WriteImageSource(Writer& w, const FxLayer& layer) {
  const std::uint8_t kind = WrittenKind(layer);
  switch (kind) {
    case LAYER_NONE: std::fputs("NONE", w.out); return;
    case LAYER_VIDEO_A: std::fputs("VIDEO_A", w.out); break;
    case LAYER_VIDEO_B: std::fputs("VIDEO_B", w.out); break;
    default: {
      CatalogueEntry* entry = CatalogueEntryFromId(layer.entry);
      const char* name = CatalogueShortName(entry, 0);
      const std::uint16_t entry_kind = CatalogueEntryKind(entry);
      // An alias does not tell by itself whether it stands for a file or a directory, so the kind
      // of the layer decides. For a true file entry the catalogue wins over the layer.
      const bool is_file = entry_kind == CATALOGUE_FILE || (entry_kind == CATALOGUE_ALIAS && kind == LAYER_FILE);
      // The last '@' is taken because the directory part may contain that character too. It ends
      // the name of an explicit picture list.
      const char* at = std::strrchr(name, '@');
      const std::uint32_t members = !is_file && at ? CatalogueFrameCount(entry) : 0;
      // A list is spelled out member by member. A name without members, or one that a real
      // directory answers to, falls through to the short form, since listing it would turn a
      // directory into a fixed set of pictures.
      if (members > 0 && !IsDirectory(CatalogueEntryName(entry, 0))) {
        // Keeps what stands before the '@', so "fire@x" gives length 4 and "fire", and caps it at
        // the reader's string limit.
        const int length = static_cast<int>(at - name) < kDescStringMax ? static_cast<int>(at - name) : kDescStringMax;
        TextFormatFile(w.out, "DIR \"%.*S\" { ", length, name);
        // Index 0 is the entry's own name, as used above, so the members run from 1 up to and
        // including the count.
        for (std::uint32_t i = 1; i <= members; ++i)
          TextFormatFile(w.out, "\"%.*S\" ", kDescStringMax, CatalogueShortNameNoList(entry, i));
        std::fputs("} ", w.out);
      } else {
        TextFormatFile(w.out, is_file ? "FILE=\"%.*S\"" : "DIR=\"%.*S\"", kDescStringMax, name);
      }
      break;
    }
  }
  const std::uint8_t play = layer.play_mode & PLAY_MASK;
  if (play == PLAY_BACKWARD) std::fputs(" PLAY_BACKWARD", w.out);
  if (play == PLAY_PINGPONG) std::fputs(" PLAY_PINGPONG", w.out);
  if (play == PLAY_PONGPING) std::fputs(" PLAY_PONGPING", w.out);
  // Videos carry no loop count, and 0 or 1 loops are not mentioned.
  if ((kind == LAYER_FILE || kind == LAYER_DIR) && layer.loops > 1)
    TextFormatFile(w.out, " LOOPS=%ld", static_cast<long>(layer.loops));
}

// The shared body of all layer blocks. Image, geometry and extras are tested one by one, so a
// layer that keeps its default source but is rotated gets only a GEOMETRY block.
void WriteImageBlock(Writer& w, const FxLayer& layer, int d, std::uint8_t default_kind) {
  if (WrittenKind(layer) != default_kind) {
    Tabs(w, d);
    std::fputs("IMAGE { ", w.out);
    WriteImageSource(w, layer);
    std::fputs(" }\n", w.out);
  }
  if (GeometryIsSet(layer)) {
    Tabs(w, d);
    std::fputs("GEOMETRY {\n", w.out);
    WriteGeometry(w, layer, d + 1);
    Tabs(w, d);
    std::fputs("}\n", w.out);
  }
  if (layer.extras & kWrittenExtras) {
    Tabs(w, d);
    std::fputs("EXTRAS { ", w.out);
    // Once the block is needed for any reason, the inverse state is stated either way: a white
    // fill alone gives "EXTRAS { NO_INVERSE BACKGROUND_FILL_WHITE }". Black wins if both fill bits
    // are set.
    std::fputs(layer.extras & EXTRAS_INVERSE ? "INVERSE" : "NO_INVERSE", w.out);
    if (layer.extras & EXTRAS_BACKGROUND_FILL_BLACK)
      std::fputs(" BACKGROUND_FILL_BLACK", w.out);
    else if (layer.extras & EXTRAS_BACKGROUND_FILL_WHITE)
      std::fputs(" BACKGROUND_FILL_WHITE", w.out);
    std::fputs(" }\n", w.out);
  }
}

// Prints its braces even around an empty body, so callers test LayerIsDefault with the same
// default kind first.
void WriteLayerBlock(Writer& w, const char* keyword, const FxLayer& layer, int d, std::uint8_t default_kind) {
  Tabs(w, d);
  TextFormatFile(w.out, "%s {\n", keyword);
  WriteImageBlock(w, layer, d + 1, default_kind);
  Tabs(w, d);
  std::fputs("}\n", w.out);
}

// The caller supplies the closing text including the line end, because OVERLAY_FADE closes without
// the space the other windows have.
void WriteWindow(Writer& w, const char* keyword, const FxWindow& window, int d, const char* close) {
  Tabs(w, d);
  TextFormatFile(w.out, "%s { START_TIME=%ld END_TIME=%ld%s", keyword, static_cast<long>(window.start_time),
                 static_cast<long>(window.end_time), close);
}

void WriteSources(Writer& w, const FxSettings* s, int d) {
  const FxSources& src = *FxSettingsSources(s);
  if (!LayerIsDefault(src.source_a, LAYER_VIDEO_A)) WriteLayerBlock(w, "SOURCE_A", src.source_a, d, LAYER_VIDEO_A);
  if (!LayerIsDefault(src.source_b, LAYER_VIDEO_B)) WriteLayerBlock(w, "SOURCE_B", src.source_b, d, LAYER_VIDEO_B);
  if (src.l0_moreframes) {
    Tabs(w, d);
    TextFormatFile(w.out, "L0_MOREFRAMES = %ld\n", static_cast<long>(src.l0_moreframes));
  }
}

void WriteFadeDiffusor(Writer& w, const FxSettings* s, int d) {
  const FxDiffusor& df = *FxSettingsDiffusor(s);
  if (!WindowIsDefault(df.fade_time)) WriteWindow(w, "FADE_TIME", df.fade_time, d, " }\n");
  // Leaves the function when no diffusor value is set; whatever should be written regardless has
  // to come before this test.
  if (!(df.soft || df.random || df.rotation || df.borleft || df.borright || df.bortop || df.borbottom || df.preframes))
    return;
  Tabs(w, d);
  std::fputs("DIFFUSOR { ", w.out);
  if (df.soft) TextFormatFile(w.out, "SOFT=%ld ", static_cast<long>(df.soft));
  if (df.random) TextFormatFile(w.out, "RANDOM=%ld ", static_cast<long>(df.random));
  if (df.rotation) TextFormatFile(w.out, "ROTATION=%ld ", static_cast<long>(df.rotation));
  if (df.preframes) TextFormatFile(w.out, "PREFRAMES=%ld ", static_cast<long>(df.preframes));
  // The four borders are printed even when zero and carry the closing brace. With only a softness
  // of 3 the line reads "DIFFUSOR { SOFT=3 BORLEFT=0 BORRIGHT=0 BORTOP=0 BORBOTTOM=0}".
  TextFormatFile(w.out, "BORLEFT=%ld BORRIGHT=%ld BORTOP=%ld BORBOTTOM=%ld}\n", static_cast<long>(df.borleft),
                 static_cast<long>(df.borright), static_cast<long>(df.bortop), static_cast<long>(df.borbottom));
}

// The mode decides which parts follow: no alpha mask in MODE_FADE, a texture only in the two
// texture modes and a color only in the two color modes. Values left over from another mode are
// not written.
void WriteMixer(Writer& w, const FxSettings* s, int d) {
  const FxMixer& m = *FxSettingsMixer(s);
  Tabs(w, d);
  // The mode line is written even for the default mode. The bound protects the name table; a
  // larger mode leaves the line blank.
  TextFormatFile(w.out, "%s\n", m.mode < 7 ? kModeNames[m.mode] : "");
  if (!WindowIsDefault(m.alpha_time)) WriteWindow(w, "ALPHA_TIME", m.alpha_time, d, " }\n");
  if (m.mode != MODE_FADE && !LayerIsDefault(m.alpha_msk, LAYER_NONE))
    WriteLayerBlock(w, "ALPHA_MSK", m.alpha_msk, d, LAYER_NONE);
  if ((m.mode == MODE_TEXTURE || m.mode == MODE_AMTEXTURE) && !LayerIsDefault(m.texture, LAYER_NONE))
    WriteLayerBlock(w, "TEXTURE", m.texture, d, LAYER_NONE);
  if (m.color != 0 && (m.mode == MODE_COLOR || m.mode == MODE_AMCOLOR)) {
    Tabs(w, d);
    // The three components lie in the upper three bytes, and the lowest byte is not written.
    // 0x30201000 gives { 16, 32, 48 }.
    TextFormatFile(w.out, "COLOR { %ld, %ld, %ld }\n", static_cast<long>((m.color >> 8) & 0xFF),
                   static_cast<long>((m.color >> 16) & 0xFF), static_cast<long>((m.color >> 24) & 0xFF));
  }
  if (m.level) {
    Tabs(w, d);
    TextFormatFile(w.out, "LEVEL=%d\n", int(m.level));
  }
  if (m.soft) {
    Tabs(w, d);
    TextFormatFile(w.out, "SOFT=%d\n", int(m.soft));
  }
}

// The option lines live inside the block of their layer: the color range switch goes with the
// graphic, the level with the mask.
void WriteOverlay(Writer& w, const FxSettings* s, int d) {
  const FxOverlay& o = *FxSettingsOverlay(s);
  if (WrittenKind(o.overlay_gfx) != LAYER_NONE) {
    Tabs(w, d);
    std::fputs("OVERLAY_GFX {\n", w.out);
    WriteImageBlock(w, o.overlay_gfx, d + 1, LAYER_NONE);
    if (o.options & OVERLAY_OPTION_COLORRANGE) {
      Tabs(w, d + 1);
      std::fputs("MODE_COLORRANGE\n", w.out);
    }
    Tabs(w, d);
    std::fputs("}\n", w.out);
  }
  if (WrittenKind(o.overlay_msk) != LAYER_NONE) {
    Tabs(w, d);
    std::fputs("OVERLAY_MSK {\n", w.out);
    WriteImageBlock(w, o.overlay_msk, d + 1, LAYER_NONE);
    // Controlled by the option bit and not by the value, so an enabled level of 0 is still
    // written.
    if (o.options & OVERLAY_OPTION_LEVEL) {
      Tabs(w, d + 1);
      TextFormatFile(w.out, "LEVEL=%d\n", int(o.level));
    }
    Tabs(w, d);
    std::fputs("}\n", w.out);
  }
  if (!WindowIsDefault(o.overlay_fade)) WriteWindow(w, "OVERLAY_FADE", o.overlay_fade, d, "}\n");
  if (o.overlay_fademax != OVERLAY_FADEMAX_DEFAULT) {
    Tabs(w, d);
    TextFormatFile(w.out, "OVERLAY_FADEMAX = %d\n", int(o.overlay_fademax));
  }
}

// The order of the four calls is the keyword order of the canonical output; changing it changes
// the text of every stored effect.
void WriteSettings(Writer& w, const FxSettings* s, int d) {
  Tabs(w, d);
  std::fputs("FXSETTINGS\n", w.out);
  Tabs(w, d);
  std::fputs("{\n", w.out);
  WriteSources(w, s, d + 1);
  WriteFadeDiffusor(w, s, d + 1);
  WriteMixer(w, s, d + 1);
  WriteOverlay(w, s, d + 1);
  Tabs(w, d);
  std::fputs("}\n", w.out);
}

// Leaves the brace of the node open. WriteSubtree closes it after the children, which are nested
// inside.
void WriteNodeHead(Writer& w, const FxNode* node, int d) {
  Tabs(w, d);
  std::fputs(node->kind == FX_NODE_EFFECT ? "ITEM" : "DIR", w.out);
  if (node->flags & (FX_NODE_ANCHOR | FX_NODE_DELTA)) {
    std::fputs(" :", w.out);
    if (node->flags & FX_NODE_ANCHOR) std::fputs(" ANCHOR", w.out);
    if (node->flags & FX_NODE_DELTA) std::fputs(" DELTA", w.out);
  }
  std::fputc('\n', w.out);
  Tabs(w, d);
  std::fputs("{\n", w.out);
  bool labelled = false;
  for (int slot = 0; slot < 4; ++slot) {
    const FxNodeText& t = node->texts[slot];
    // A label is written whenever it exists, even empty, so that an empty label stays distinct
    // from none. An empty comment is treated like a missing one.
    if (t.label) {
      Tabs(w, d + 1);
      TextFormatFile(w.out, "%s_LABEL=\"%.*S\"\n", kLanguageKeys[slot], kDescStringMax, t.label);
      labelled = true;
    }
    if (t.comment && *t.comment) {
      Tabs(w, d + 1);
      TextFormatFile(w.out, "%s_COMMENT=\"%.*S\"\n", kLanguageKeys[slot], kDescStringMax, t.comment);
      labelled = true;
    }
  }
  // Every node needs a label line to be read back; an empty comment stands for none.
  if (!labelled) {
    Tabs(w, d + 1);
    std::fputs("ENG_COMMENT=\"\"\n", w.out);
  }
  if (node->kind == FX_NODE_EFFECT) {
    // An effect without settings still gets a full FXSETTINGS block, filled from freshly
    // initialized defaults.
    FxSettings defaults;
    FxSettingsInit(&defaults);
    WriteSettings(w, node->settings ? node->settings : &defaults, d + 1);
  }
}

// Depth 0 stands for the root, which gets no head or braces; its children start at depth 1. The
// recursion is as deep as the tree, which FitsReader has limited beforehand.
void WriteSubtree(Writer& w, FxNode* node, int d) {
  if (d != 0) WriteNodeHead(w, node, d);
  for (FxNode* c = FxNodeFirstChild(node); c; c = FxNodeNextSibling(c)) WriteSubtree(w, c, d + 1);
  if (d != 0) {
    Tabs(w, d);
    std::fputs("}\n", w.out);
  }
}

// The levels of nodes the subtree writes, the node itself counted as one.
int Levels(FxNode* node) {
  // A node without children keeps 0 here and counts as 1 level; a directory holding one effect
  // counts as 2.
  int deepest = 0;
  for (FxNode* c = FxNodeFirstChild(node); c; c = FxNodeNextSibling(c)) {
    const int levels = Levels(c);
    if (levels > deepest) deepest = levels;
  }
  return deepest + 1;
}

bool FitsReader(FxNode* node) {
  // The root itself is not written.
  const int levels = node->parent ? Levels(node) : Levels(node) - 1;
  return levels <= kDescNestLimit;
}

}  // namespace

void DescWriterSetClock(DescClockFn clock) { g_clock.store(clock); }

// The depth test precedes all output, so a refused tree leaves the stream untouched. The node must
// not be null here; DescWriteFile checks that for its callers. The stream stays open.
int DescWriteStream(std::FILE* stream, EditorContext* context, FxNode* node, int with_packages) {
  if (!FitsReader(node)) return 0;
  Writer w{stream};
  TextFormatFile(stream, "/* do not touch */\n\n/* URL: %s */\n\n/* %s */\n/* %s */\n\n\n", kMakerWebAddress,
                 kEngineVersionText, DateText().c_str());
  TextFormatFile(stream, "VERSION = %d\n\n/* Groups=%d FXs=%d */\n\n", kDescFileVersion, FxNodeCountGroups(node),
                 FxNodeCountEffects(node));
  // The first lookup doubles as the test for an empty table, which gets no PACKAGES block.
  if (with_packages && context && PackageGet(context, 0)) {
    std::fputs("PACKAGES\n{", stream);
    for (int i = 0; i < PackageCount(context); ++i)
      TextFormatFile(stream, "\n\t%#.*S", kDescStringMax, PackageGet(context, i));
    std::fputs("\n}\n\n", stream);
  }
  std::fputs("\n\nORV_SETTINGS\n", stream);
  // A node with a parent starts at depth 1 so that its own head is written; a root starts at 0 and
  // contributes only its children.
  WriteSubtree(w, node, node->parent ? 1 : 0);
  std::fputs("/* end */", stream);
  // The error flag of a stream stays set, so this one test covers the unchecked writes above.
  return std::ferror(stream) ? 0 : 1;
}

int DescWriteSettingsBlock(std::FILE* stream, const FxSettings* settings) {
  Writer w{stream};
  WriteSettings(w, settings, 0);
  return std::ferror(stream) ? 0 : 1;
}

int DescWriteFile(EditorContext* context, const char* path, FxNode* node, int with_packages) {
  // Checked before Create, so a missing node or a tree that is too deep never gets as far as
  // opening an output file.
  if (!node || !FitsReader(node)) return 0;
  OutputFile file;
  if (!file.Create(path)) return 0;
  // Returning without Commit abandons the new text and leaves the existing file in place.
  if (!DescWriteStream(file.stream(), context, node, with_packages)) return 0;
  // A store is the user's work: it must survive a crash right after the save.
  return file.Commit(1);
}

int DescWriteSettingsFile(EditorContext* context, const char* path, FxTree* tree) {
  if (!tree || !tree->root) return 0;
  return DescWriteFile(context, path, tree->root, 1);
}

int DescWriteTree(EditorContext* context, const char* path, FxNode* node) {
  return DescWriteFile(context, path, node, 0);
}
