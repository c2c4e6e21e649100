/*
 * Sorts loosely typed row arguments into per-type lists by the table's column letters, and maps
 * numbers linearly between ranges. AddRow hands its arguments to ParseRowValues, which converts
 * each one as its column asks. ScaleOutput multiplies the map's own output range, so call it
 * before Map and once per frame size.
 */
#include "style/timeline/param_table.h"

#include <cmath>

#include "style/timeline/string_util.h"

LONG ParamArg::Long() const {
  if (kind_ == kInteger) return static_cast<LONG>(integer_);
  // The negated test also catches NaN, which fails every comparison, so the cast below only sees
  // values that fit.
  if (kind_ != kReal || !(std::fabs(real_) < 2147483648.0)) return 0;
  return static_cast<LONG>(real_);
}

double ParamArg::Real() const {
  if (kind_ == kInteger) return static_cast<double>(integer_);
  return kind_ == kReal ? real_ : 0.0;
}

std::u16string ParamArg::Text() const {
  if (kind_ == kWide) return std::u16string(wide_);
  return kind_ == kNarrow ? StringUtil().ToWide(narrow_) : std::u16string();
}

void ParamTable::AddRow(float time, BYTE interpolate, std::initializer_list<ParamArg> values) {
  ParamRow row;
  row.time = time;
  row.interpolate = interpolate;
  ParseRowValues(values, &row);
  rows.push_back(std::move(row));
}

void ParamTable::ParseRowValues(std::initializer_list<ParamArg> values, ParamRow* row) const {
  const ParamArg* next = values.begin();
  const ParamArg missing(0);
  for (char letter : types) {
    // Skipping comes before an argument is taken: types "lxf" with values 1 and 2.5 file 1 as the
    // long and 2.5 as the float.
    if (letter != 'l' && letter != 'f' && letter != 'd' && letter != 's' && letter != 'S') continue;
    const ParamArg& value = next != values.end() ? *next++ : missing;
    switch (letter) {
      case 'l':
        row->longs.push_back(value.Long());
        break;
      case 'f':
        row->floats.push_back(static_cast<float>(value.Real()));
        break;
      case 'd':
        row->doubles.push_back(value.Real());
        break;
      default:
        row->texts.push_back(value.Text());
        break;
    }
  }
}

void ValueMap::Init(std::int32_t map_kind, double input_low, double input_high, double output_low,
                    double output_high) {
  kind = map_kind;
  in_low = input_low;
  in_high = input_high;
  out_low = output_low;
  out_high = output_high;
}

void ValueMap::ScaleOutput(std::int32_t width, std::int32_t height, double size) {
  double factor;
  switch (kind) {
    case kWidth:
      factor = width;
      break;
    case kHeight:
      factor = height;
      break;
    case kSize:
      factor = size;
      break;
    default:
      return;
  }
  out_low *= factor;
  out_high *= factor;
}

double ValueMap::Map(double value) const {
  if (kind == kNone) return value;
  if (in_high == in_low) return out_low;
  // Values outside the input range are extrapolated, not clamped: with input 0 to 1 and output 0
  // to 640, 1.5 gives 960.
  return out_low + (value - in_low) / (in_high - in_low) * (out_high - out_low);
}
