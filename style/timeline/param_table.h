// Keyframe tables: named, typed columns (the properties an effect animates) and rows of
// values at times, each row jumping to its values or interpolating towards them. Column types
// are format letters: 'l' long, 'f' float, 'd' double, 's' narrow text (kept converted from
// the ANSI code page), 'S' wide text; a column of any other letter takes no value and is
// skipped when rows are read and written.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/win_types.h"

// One row: a value for every column that takes one, filed by type in column order (the k-th
// long column's value is longs[k], and so on; both text types share texts).
struct ParamRow {
  float time = 0.0f;
  BYTE interpolate = 0;  // 0 jump, 1 interpolate
  std::vector<LONG> longs;
  std::vector<float> floats;
  std::vector<double> doubles;
  std::vector<std::u16string> texts;
};

// A value handed to a row: a whole number, a real number, or a narrow or wide text.
class ParamArg {
 public:
  template <std::integral T>
  ParamArg(T v) : kind_(kInteger), integer_(static_cast<long long>(v)) {}
  template <std::floating_point T>
  ParamArg(T v) : kind_(kReal), real_(static_cast<double>(v)) {}
  ParamArg(const char* text) : kind_(kNarrow), narrow_(text ? text : "") {}
  ParamArg(const std::string& text) : kind_(kNarrow), narrow_(text) {}
  ParamArg(const char16_t* text) : kind_(kWide), wide_(text ? text : u"") {}
  ParamArg(const std::u16string& text) : kind_(kWide), wide_(text) {}

  // The value as each column type takes it: numbers convert between themselves (a real
  // number outside the 32-bit range is 0 as a long), narrow texts are converted from the ANSI
  // code page; a text for a number is 0 and a number for a text is empty.
  LONG Long() const;
  double Real() const;
  std::u16string Text() const;

 private:
  enum Kind { kInteger, kReal, kNarrow, kWide } kind_;
  long long integer_ = 0;
  double real_ = 0.0;
  std::string_view narrow_;
  std::u16string_view wide_;
};

class ParamTable {
 public:
  ParamTable() = default;
  // Columns from (name, letter) pairs; a null name ends them.
  template <typename... Rest>
  explicit ParamTable(const char* name, char letter, Rest... rest) {
    AddColumns(name, letter, rest...);
  }
  // Columns of one type from names; a null name ends them.
  template <typename... Names>
  explicit ParamTable(char letter, Names... names) {
    for (const char* name : std::initializer_list<const char*>{names...}) {
      if (!name) break;
      types.push_back(letter);
      this->names.emplace_back(name);
    }
  }

  // A row that jumps to its values, or interpolates towards them: one value per column that
  // takes one, in column order (missing values are 0 or empty; extra ones are not used).
  template <typename... Values>
  void AddKey(float time, Values&&... values) {
    AddRow(time, 0, {ParamArg(values)...});
  }
  template <typename... Values>
  void AddInterpolatedKey(float time, Values&&... values) {
    AddRow(time, 1, {ParamArg(values)...});
  }
  void AddRow(float time, BYTE interpolate, std::initializer_list<ParamArg> values);

  std::string types;               // one format letter per column
  std::vector<std::string> names;  // one per column
  std::vector<ParamRow> rows;      // in the order added
  // 0: row times are fractions of the effect's duration; 1: seconds from its start.
  BYTE times_in_seconds = 0;

 private:
  void AddColumns() {}
  // The null name ends the columns; what follows it is not read.
  template <typename... Rest>
  void AddColumns(std::nullptr_t, Rest...) {}
  template <typename... Rest>
  void AddColumns(const char* name, char letter, Rest... rest) {
    if (!name) return;
    types.push_back(letter);
    names.emplace_back(name);
    AddColumns(rest...);
  }
  // Files the values of one row by the column letters.
  void ParseRowValues(std::initializer_list<ParamArg> values, ParamRow* row) const;
};

// Maps a property value from an abstract range into the one the effect takes, the output range
// optionally scaled by the output frame's width, height or size.
struct ValueMap {
  enum Kind : std::int32_t {
    kNone = 0,    // the value passes unchanged
    kLinear = 1,  // from the input range to the output range
    kWidth = 2,   // linear, output scaled by the frame width, written as a whole number
    kHeight = 3,  // by the frame height
    kSize = 4,    // by the square root of width x height
  };

  void Init(std::int32_t map_kind, double input_low, double input_high, double output_low, double output_high);
  void ScaleOutput(std::int32_t width, std::int32_t height, double size);
  // True when the mapped value is written as a whole number (truncated toward zero).
  bool IsActive() const { return kind != kNone && kind != kLinear; }
  // An empty input range maps every value to the output's low end.
  double Map(double value) const;

  std::int32_t kind = kNone;
  double in_low = 0.0;
  double in_high = 0.0;
  double out_low = 0.0;
  double out_high = 0.0;
};
