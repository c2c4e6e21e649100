/* The grammar of the effect description format (LALR(1)). Every list is left-recursive, so
   the items of a block may come in any order and repeat, the last assignment winning. The
   actions build the tree while the file is read; the first error ends the read. */

%require "3.6"
%define api.pure full
%define api.prefix {desc_}
%define api.token.prefix {TOK_}
%define parse.error simple
%parse-param {DescReader* reader}
%lex-param {DescReader* reader}

%code requires {
#include <cstdint>
struct DescReader;
}

%code top {
/* The parser's stacks start with 200 entries and double up to 10000; they live in the
   read's parse Pool, so a read that ends early leaves nothing behind. */
#define YYINITDEPTH 200
#define YYMAXDEPTH 10000
#define YYMALLOC(size) DescParseAlloc(reader, size)
#define YYFREE(block) DescParseFree(reader, block)
}

%code {
#include <cstring>

#include "engine/store/desc_reader_state.h"

int desc_lex(DESC_STYPE* value, DescReader* reader);

namespace {

void desc_error(DescReader* reader, const char* message) {
  DescFail(reader, std::strcmp(message, "memory exhausted") == 0 ? "parser stack overflow" : "parse error");
}

FxSources* Sources(DescReader* r) { return FxSettingsSources(r->scratch); }
FxOverlay* Overlay(DescReader* r) { return FxSettingsOverlay(r->scratch); }
FxMixer* Mixer(DescReader* r) { return FxSettingsMixer(r->scratch); }
FxDiffusor* Diffusor(DescReader* r) { return FxSettingsDiffusor(r->scratch); }

void SetVideo(DescReader* r, std::uint8_t kind) {
  r->layer->kind = kind;
  r->layer->play_mode = PLAY_FORWARD;
}

void SetColor(DescReader* r, std::int32_t red, std::int32_t green, std::int32_t blue) {
  FxMixer* m = Mixer(r);
  m->color = (m->color & 0xFFu) | (std::uint32_t(red & 0xFF) << 8) | (std::uint32_t(green & 0xFF) << 16) |
             (std::uint32_t(blue & 0xFF) << 24);
}

}  // namespace
}

%union {
  std::int32_t number;
  char* text;
}

%token <text> STRING 258
%token <number> NUMBER 259
%token GER_LABEL 260 GER_COMMENT 261 ENG_LABEL 262 ENG_COMMENT 263 ITA_LABEL 264
%token ITA_COMMENT 265 FRA_LABEL 266 FRA_COMMENT 267 CONFIG 268 DIR 269 ITEM 270 VERSION 271
%token TYPE 272 SOURCE_A 273 SOURCE_B 274 FADE_TIME 275 ALPHA_TIME 276 ALPHA_MSK 277
%token TEXTURE 278 IMAGE 279 GEOMETRY 280 VIDEO_A 281 VIDEO_B 282 FILE 283 START 284 END 285
%token ROTATION 286 SCALE_Y 287 MOVE_X 288 MOVE_Y 289 EXTRAS 290 NO_INVERSE 291
%token START_TIME 292 END_TIME 293 MODE_PLAIN 294 MODE_COLOR 295 MODE_TEXTURE 296
%token MODE_FADE 297 COLOR 298 LEVEL 299 SOFT 300 RANDOM 301 BORLEFT 302 BORRIGHT 303
%token BORTOP 304 BORBOTTOM 305 DIFFUSOR 306 FXSETTINGS 307 SCALE_X 308 INVERSE 309 NONE 310
%token OVERLAY_GFX 311 OVERLAY_MSK 312 PLAY_FORWARD 313 PLAY_BACKWARD 314 PLAY_PINGPONG 315
%token PLAY_PONGPING 316 L0_MOREFRAMES 317 ORV_SETTINGS 318 LOOPS 319 MODE_AM 320
%token MODE_AMCOLOR 321 MODE_AMTEXTURE 322 OVERLAY_FADE 323 PREFRAMES 324
%token OVERLAY_FADEMAX 325 BORDER 326 BACKGROUND_FILL_BLACK 327 BACKGROUND_FILL_WHITE 328
%token VERTEX_DA 329 VERTEX_DB 330 VERTEX_DC 331 VERTEX_DD 332 DYNAMIC_ROTATION 333
%token DYNAMIC_MOVEH 334 DYNAMIC_MOVEV 335 DYNAMIC_SCALEH 336 DYNAMIC_SCALEV 337
%token DYNAMIC_VERTEXD 338 STEAMING 339 OSCILLATION 340 MODE_COLORRANGE 341 TILES 342
%token FLIP 343 TILESFLIP 344 PACKAGES 345 ANCHOR 346 DELTA 347

%%

file
  : %empty
  | file item
  ;

item
  : ORV_SETTINGS
  | ORV_SETTINGS { DescSectionPlain(reader); } nodes
  | ORV_SETTINGS STRING { DescSectionPackage(reader, $2); } nodes
  | VERSION '=' NUMBER { DescVersion(reader, $3); }
  | PACKAGES '{' packages '}'
  ;

packages
  : %empty
  | packages STRING { DescPackagesEntry(reader, $2); }
  ;

nodes
  : node
  | nodes node
  ;

node
  : DIR { DescNodeBegin(reader, FX_NODE_GROUP); } node_flags { DescNodeStart(reader, FX_NODE_GROUP); }
    '{' labels subnodes '}' { DescNodeEnd(reader, FX_NODE_GROUP); }
  | ITEM { DescNodeBegin(reader, FX_NODE_EFFECT); } node_flags { DescNodeStart(reader, FX_NODE_EFFECT); }
    '{' labels settings_block '}' { DescNodeEnd(reader, FX_NODE_EFFECT); }
  ;

node_flags
  : %empty
  | ':' flags
  ;

flags
  : flag
  | flags flag
  ;

flag
  : ANCHOR { reader->node_flags |= FX_NODE_ANCHOR; }
  | DELTA { reader->node_flags |= FX_NODE_DELTA; }
  ;

labels
  : label
  | labels label
  ;

label
  : ENG_LABEL '=' STRING { DescLabel(reader, FX_LANG_ENG, false, $3); }
  | ENG_COMMENT '=' STRING { DescLabel(reader, FX_LANG_ENG, true, $3); }
  | GER_LABEL '=' STRING { DescLabel(reader, FX_LANG_GER, false, $3); }
  | GER_COMMENT '=' STRING { DescLabel(reader, FX_LANG_GER, true, $3); }
  | ITA_LABEL '=' STRING { DescLabel(reader, FX_LANG_ITA, false, $3); }
  | ITA_COMMENT '=' STRING { DescLabel(reader, FX_LANG_ITA, true, $3); }
  | FRA_LABEL '=' STRING { DescLabel(reader, FX_LANG_FRA, false, $3); }
  | FRA_COMMENT '=' STRING { DescLabel(reader, FX_LANG_FRA, true, $3); }
  ;

subnodes
  : %empty
  | subnodes node
  ;

settings_block
  : %empty
  | FXSETTINGS '{' sets '}'
  ;

sets
  : set
  | sets set
  ;

set
  : SOURCE_A { reader->layer = &Sources(reader)->source_a; } '{' layers '}'
  | SOURCE_B { reader->layer = &Sources(reader)->source_b; } '{' layers '}'
  | ALPHA_MSK { reader->layer = &Mixer(reader)->alpha_msk; } '{' layers '}'
  | TEXTURE { reader->layer = &Mixer(reader)->texture; } '{' layers '}'
  | FADE_TIME { reader->window = &Diffusor(reader)->fade_time; } '{' window '}'
  | ALPHA_TIME { reader->window = &Mixer(reader)->alpha_time; } '{' window '}'
  | OVERLAY_FADE { reader->window = &Overlay(reader)->overlay_fade; } '{' window '}'
  | DIFFUSOR '{' diffusor_entries '}'
  | MODE_PLAIN { Mixer(reader)->mode = MODE_PLAIN; }
  | MODE_COLOR { Mixer(reader)->mode = MODE_COLOR; }
  | MODE_TEXTURE { Mixer(reader)->mode = MODE_TEXTURE; }
  | MODE_FADE { Mixer(reader)->mode = MODE_FADE; }
  | MODE_AM { Mixer(reader)->mode = MODE_AM; }
  | MODE_AMCOLOR { Mixer(reader)->mode = MODE_AMCOLOR; }
  | MODE_AMTEXTURE { Mixer(reader)->mode = MODE_AMTEXTURE; }
  | COLOR '{' NUMBER ',' NUMBER ',' NUMBER '}' { SetColor(reader, $3, $5, $7); }
  | LEVEL '=' NUMBER { Mixer(reader)->level = static_cast<std::uint16_t>($3); }
  | SOFT '=' NUMBER { Mixer(reader)->soft = static_cast<std::int16_t>($3); }
  | OVERLAY_GFX { reader->layer = &Overlay(reader)->overlay_gfx; } '{' overlay_graphic '}'
  | OVERLAY_MSK { reader->layer = &Overlay(reader)->overlay_msk; } '{' overlay_mask '}'
  | OVERLAY_FADEMAX '=' NUMBER { Overlay(reader)->overlay_fademax = static_cast<std::uint16_t>($3); }
  | L0_MOREFRAMES '=' NUMBER { Sources(reader)->l0_moreframes = static_cast<std::uint16_t>($3); }
  ;

window
  : START_TIME '=' NUMBER END_TIME '=' NUMBER {
      reader->window->start_time = static_cast<std::uint16_t>($3);
      reader->window->end_time = static_cast<std::uint16_t>($6);
    }
  ;

diffusor_entries
  : diffusor_entry
  | diffusor_entries diffusor_entry
  ;

diffusor_entry
  : ROTATION '=' NUMBER { Diffusor(reader)->rotation = static_cast<std::int16_t>($3); }
  | SOFT '=' NUMBER { Diffusor(reader)->soft = static_cast<std::uint16_t>($3); }
  | RANDOM '=' NUMBER { Diffusor(reader)->random = static_cast<std::uint16_t>($3); }
  | BORLEFT '=' NUMBER { Diffusor(reader)->borleft = static_cast<std::uint16_t>($3); }
  | BORRIGHT '=' NUMBER { Diffusor(reader)->borright = static_cast<std::uint16_t>($3); }
  | BORTOP '=' NUMBER { Diffusor(reader)->bortop = static_cast<std::uint16_t>($3); }
  | BORBOTTOM '=' NUMBER { Diffusor(reader)->borbottom = static_cast<std::uint16_t>($3); }
  | PREFRAMES '=' NUMBER { Diffusor(reader)->preframes = static_cast<std::uint16_t>($3); }
  ;

overlay_graphic
  : layers color_ranges
  | color_range color_ranges
  ;

color_ranges
  : %empty
  | color_ranges color_range
  ;

color_range
  : MODE_COLORRANGE { Overlay(reader)->options |= OVERLAY_OPTION_COLORRANGE; }
  ;

overlay_mask
  : layers mask_levels
  | mask_level mask_levels
  ;

mask_levels
  : %empty
  | mask_levels mask_level
  ;

mask_level
  : LEVEL '=' NUMBER {
      Overlay(reader)->options |= OVERLAY_OPTION_LEVEL;
      Overlay(reader)->level = static_cast<std::uint16_t>($3);
    }
  ;

layers
  : layer
  | layers layer
  ;

layer
  : IMAGE '{' sources '}'
  | GEOMETRY '{' keyframes '}'
  | EXTRAS '{' extras '}'
  ;

sources
  : source
  | sources source
  ;

source
  : FILE '=' STRING { DescImageFile(reader, $3); }
  | DIR '=' STRING { DescImageDirectory(reader, $3); }
  | DIR STRING { DescImageListBegin(reader, $2); } '{' list_members '}'
  | VIDEO_A { SetVideo(reader, LAYER_VIDEO_A); }
  | VIDEO_B { SetVideo(reader, LAYER_VIDEO_B); }
  | NONE { SetVideo(reader, LAYER_NONE); }
  | PLAY_FORWARD { reader->layer->play_mode = PLAY_FORWARD; }
  | PLAY_BACKWARD { reader->layer->play_mode = PLAY_BACKWARD; }
  | PLAY_PINGPONG { reader->layer->play_mode = PLAY_PINGPONG; }
  | PLAY_PONGPING { reader->layer->play_mode = PLAY_PONGPING; }
  | LOOPS '=' NUMBER { reader->layer->loops = static_cast<std::uint8_t>($3); }
  ;

list_members
  : STRING { DescImageListMember(reader, $1); }
  | list_members STRING { DescImageListMember(reader, $2); }
  ;

keyframes
  : keyframe_block
  | keyframes keyframe_block
  ;

keyframe_block
  : START { reader->keyframe = &reader->layer->start; } '{' keyframe_entries '}'
  | END { reader->keyframe = &reader->layer->end; } '{' keyframe_entries '}'
  ;

keyframe_entries
  : keyframe_entry
  | keyframe_entries keyframe_entry
  ;

keyframe_entry
  : ROTATION '=' NUMBER { reader->keyframe->rotation = $3; }
  | SCALE_X '=' NUMBER { reader->keyframe->scale_x = $3; }
  | SCALE_Y '=' NUMBER { reader->keyframe->scale_y = $3; }
  | MOVE_X '=' NUMBER { reader->keyframe->move_x = $3; }
  | MOVE_Y '=' NUMBER { reader->keyframe->move_y = $3; }
  | VERTEX_DA '{' NUMBER ',' NUMBER '}' { reader->keyframe->vertex[VERTEX_DA] = {$3, $5}; }
  | VERTEX_DB '{' NUMBER ',' NUMBER '}' { reader->keyframe->vertex[VERTEX_DB] = {$3, $5}; }
  | VERTEX_DC '{' NUMBER ',' NUMBER '}' { reader->keyframe->vertex[VERTEX_DC] = {$3, $5}; }
  | VERTEX_DD '{' NUMBER ',' NUMBER '}' { reader->keyframe->vertex[VERTEX_DD] = {$3, $5}; }
  | DYNAMIC_ROTATION { reader->dynamic = &reader->keyframe->dynamic[DYNAMIC_ROTATION]; } '{' curve_entries '}'
  | DYNAMIC_MOVEH { reader->dynamic = &reader->keyframe->dynamic[DYNAMIC_MOVEH]; } '{' curve_entries '}'
  | DYNAMIC_MOVEV { reader->dynamic = &reader->keyframe->dynamic[DYNAMIC_MOVEV]; } '{' curve_entries '}'
  | DYNAMIC_SCALEH { reader->dynamic = &reader->keyframe->dynamic[DYNAMIC_SCALEH]; } '{' curve_entries '}'
  | DYNAMIC_SCALEV { reader->dynamic = &reader->keyframe->dynamic[DYNAMIC_SCALEV]; } '{' curve_entries '}'
  | DYNAMIC_VERTEXD { reader->dynamic = &reader->keyframe->dynamic[DYNAMIC_VERTEXD]; } '{' curve_entries '}'
  | BORDER '{' NUMBER ',' NUMBER '}' {
      reader->keyframe->border_x = $3;
      reader->keyframe->border_y = $5;
    }
  | TILES '{' NUMBER ',' NUMBER '}' {
      reader->keyframe->tiles_x = static_cast<std::uint8_t>($3);
      reader->keyframe->tiles_y = static_cast<std::uint8_t>($5);
    }
  | FLIP '=' STRING { DescFlip(reader, $3, 0); }
  | TILESFLIP '=' STRING { DescFlip(reader, $3, TILESFLIP_SHIFT); }
  ;

curve_entries
  : curve_entry
  | curve_entries curve_entry
  ;

curve_entry
  : TYPE '=' NUMBER { reader->dynamic->type = static_cast<std::uint8_t>($3); }
  | STEAMING '=' NUMBER { reader->dynamic->steaming = static_cast<std::uint8_t>($3); }
  | OSCILLATION '=' NUMBER { reader->dynamic->oscillation = static_cast<std::uint8_t>($3); }
  | START '=' NUMBER { reader->dynamic->start = static_cast<std::uint8_t>($3); }
  | END '=' NUMBER { reader->dynamic->end = static_cast<std::uint8_t>($3); }
  ;

extras
  : extra
  | extras extra
  ;

extra
  : NO_INVERSE { reader->layer->extras &= ~EXTRAS_INVERSE; }
  | INVERSE { reader->layer->extras |= EXTRAS_INVERSE; }
  | BACKGROUND_FILL_BLACK { reader->layer->extras |= EXTRAS_BACKGROUND_FILL_BLACK; }
  | BACKGROUND_FILL_WHITE { reader->layer->extras |= EXTRAS_BACKGROUND_FILL_WHITE; }
  ;

%%

int DescParse(DescReader* reader) { return desc_parse(reader); }
