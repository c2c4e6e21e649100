/*
 * A printf-style formatter that does not use the C library's own, with the additions D (grouped
 * digits), S (escaped text), C (printable characters) and quotes for strings under '#'. The public
 * functions each wrap a string, a buffer or a stream in a Sink and call Format. Format copies
 * plain text through, parses each directive into a Directive record, takes the argument from the
 * list and hands both to an Emit function. The integer, float and string forms build their text
 * first, and Emit alone does the padding.
 */
#include "engine/store/text_format.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Where formatted text goes; Put is asked for one byte or more.
class Sink {
 public:
  virtual void Put(const char* text, std::size_t length) = 0;
  void Repeat(char c, std::size_t count) {
    // Padding goes out in blocks of up to 64 bytes, so a count of 150 takes three calls: 64, 64
    // and 22.
    char block[64];
    std::memset(block, c, sizeof block);
    while (count > 0) {
      const std::size_t n = count < sizeof block ? count : sizeof block;
      Put(block, n);
      count -= n;
    }
  }

 protected:
  // Protected and not virtual: the sinks live on the stack of the public functions and cannot be
  // deleted through the base.
  ~Sink() = default;
};

class StringSink final : public Sink {
 public:
  explicit StringSink(std::string* out) : out_(out) {}
  void Put(const char* text, std::size_t length) override { out_->append(text, length); }

 private:
  std::string* out_;
};

// Keeps the first size - 1 bytes and counts all of them.
class BufferSink final : public Sink {
 public:
  BufferSink(char* buffer, std::size_t size) : buffer_(buffer), size_(size) {}
  void Put(const char* text, std::size_t length) override {
    // One byte is held back for the zero. With a size of 4, "abcdef" leaves "abc" in the buffer
    // while used_ becomes 6, and Finish then puts the zero at index 3. A size of 0 writes nothing
    // and still counts.
    if (size_ > 0 && used_ + 1 < size_) {
      const std::size_t room = size_ - 1 - used_;
      std::memcpy(buffer_ + used_, text, length < room ? length : room);
    }
    used_ += length;
  }
  void Finish() {
    if (size_ > 0) buffer_[used_ < size_ ? used_ : size_ - 1] = '\0';
  }
  std::size_t used() const { return used_; }

 private:
  char* buffer_;
  std::size_t size_;
  std::size_t used_ = 0;
};

class FileSink final : public Sink {
 public:
  explicit FileSink(std::FILE* stream) : stream_(stream) {}
  void Put(const char* text, std::size_t length) override {
    if (length > 0 && std::fwrite(text, 1, length, stream_) != length) failed_ = true;
  }
  // An error the stream already carried counts as well, so the result can be a failure although
  // these writes went through.
  bool failed() const { return failed_ || std::ferror(stream_); }

 private:
  std::FILE* stream_;
  bool failed_ = false;
};

struct Directive {
  bool left = false;
  bool plus = false;
  bool blank = false;
  bool zero = false;
  bool alt = false;
  std::size_t width = 0;
  int precision = -1;  // none
  int length = 0;      // 'H' hh, 'h', 'l', 'L' ll, 'z', 'Q' L (long double)
};

// Writes prefix (a sign or 0x), then body, padded to the width: blanks on the left or the
// right, or zeros between prefix and body.
void Emit(Sink& sink, const Directive& form, const char* prefix, std::size_t prefix_len, const char* body,
          std::size_t body_len, bool zero_pad) {
  const std::size_t len = prefix_len + body_len;
  // The comparison keeps the unsigned difference from wrapping when the text is wider than the
  // field. For -42 in width 6 the result is "   -42" with blanks and "-00042" with zeros, as the
  // sign goes out before the zeros.
  const std::size_t pad = form.width > len ? form.width - len : 0;
  if (!form.left && !zero_pad) sink.Repeat(' ', pad);
  if (prefix_len) sink.Put(prefix, prefix_len);
  if (!form.left && zero_pad) sink.Repeat('0', pad);
  if (body_len) sink.Put(body, body_len);
  if (form.left) sink.Repeat(' ', pad);
}

void EmitInteger(Sink& sink, const Directive& form, char conv, std::uintmax_t magnitude, bool negative) {
  char digits[96];
  std::size_t n = 0;
  const int base = conv == 'x' || conv == 'X' ? 16 : conv == 'o' ? 8 : 10;
  // As in C, a zero with an explicit precision of 0 prints no digits.
  if (!(magnitude == 0 && form.precision == 0)) {
    const auto r = std::to_chars(digits, digits + 64, magnitude, base);
    n = static_cast<std::size_t>(r.ptr - digits);
  }
  if (conv == 'X')
    for (std::size_t i = 0; i < n; ++i)
      if (digits[i] >= 'a' && digits[i] <= 'f') digits[i] = static_cast<char>(digits[i] - 'a' + 'A');

  std::string body;
  const std::size_t min_digits = form.precision > 0 ? static_cast<std::size_t>(form.precision) : 0;
  // The octal mark is a leading zero, added only when the precision does not bring one: 8 gives
  // "010" with "%#o" and also with "%#.3o".
  if (conv == 'o' && form.alt && (n == 0 || digits[0] != '0') && min_digits <= n) body.push_back('0');
  if (min_digits > n) body.append(min_digits - n, '0');
  if (conv == 'D') {
    // Groups of three from the right, separated by points.
    for (std::size_t i = 0; i < n; ++i) {
      // A point goes in wherever the digits left are a multiple of three: for 1234567 that is
      // before the second and the fifth digit, giving "1.234.567".
      if (i > 0 && (n - i) % 3 == 0) body.push_back('.');
      body.push_back(digits[i]);
    }
  } else {
    body.append(digits, n);
  }

  char prefix[2];
  std::size_t prefix_len = 0;
  if (negative)
    prefix[prefix_len++] = '-';
  else if ((conv == 'd' || conv == 'i' || conv == 'D') && form.plus)
    prefix[prefix_len++] = '+';
  else if ((conv == 'd' || conv == 'i' || conv == 'D') && form.blank)
    prefix[prefix_len++] = ' ';
  // Only the unsigned conversions get here, so no sign is overwritten. Zero gets no 0x.
  if ((conv == 'x' || conv == 'X') && form.alt && magnitude != 0) {
    prefix[0] = '0';
    prefix[1] = conv;
    prefix_len = 2;
  }
  // A precision or left alignment switches zero padding off, as in C. Grouped numbers are padded
  // with blanks, since Emit's zeros would stand ungrouped before the first group.
  const bool zero_pad = form.zero && !form.left && form.precision < 0 && conv != 'D';
  Emit(sink, form, prefix, prefix_len, body.data(), body.size(), zero_pad);
}

void EmitFloat(Sink& sink, const Directive& form, char conv, double value) {
  const int precision = form.precision < 0 ? 6 : (form.precision > 400 ? 400 : form.precision);
  std::chars_format format = std::chars_format::fixed;
  if (conv == 'e' || conv == 'E') format = std::chars_format::scientific;
  if (conv == 'g' || conv == 'G') format = std::chars_format::general;
  // The sign bit is used and not a comparison with 0, so that -0.0 keeps its minus. The digits are
  // then made from the magnitude, and the sign travels as the prefix.
  const bool negative = std::signbit(value);
  const double magnitude = negative ? -value : value;
  // The largest double has 309 digits before the point in fixed form, so 420 beyond the precision
  // leaves room for them, the point and an exponent.
  std::vector<char> digits(static_cast<std::size_t>(precision) + 420);
  const auto r = std::to_chars(digits.data(), digits.data() + digits.size(), magnitude, format,
                               conv == 'g' || conv == 'G' ? (precision == 0 ? 1 : precision) : precision);
  std::size_t n = static_cast<std::size_t>(r.ptr - digits.data());
  if (conv == 'F' || conv == 'E' || conv == 'G')
    for (std::size_t i = 0; i < n; ++i)
      if (digits[i] >= 'a' && digits[i] <= 'z') digits[i] = static_cast<char>(digits[i] - 'a' + 'A');
  char prefix[1];
  std::size_t prefix_len = 0;
  if (negative)
    prefix[prefix_len++] = '-';
  else if (form.plus)
    prefix[prefix_len++] = '+';
  else if (form.blank)
    prefix[prefix_len++] = ' ';
  // Infinity and NaN are padded with blanks even under the zero flag, since "00inf" would be no
  // number.
  const bool finite = std::isfinite(value);
  Emit(sink, form, prefix, prefix_len, digits.data(), n, form.zero && !form.left && finite);
}

// The description format's escaped form of at most limit characters of text.
std::string Escaped(const char* text, std::size_t limit) {
  std::string out;
  // The limit counts characters of the input, so the result may be longer: a tab under a limit of
  // 1 gives the two characters "\t". It is tested before the character is read, so the text needs
  // no zero within the limit.
  for (std::size_t i = 0; i < limit && text[i]; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case 27: out += "\\e"; break;
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      // The Latin-1 no-break space keeps its own byte and only gets a backslash before it.
      case 0xA0:
        out += '\\';
        out += static_cast<char>(c);
        break;
      default:
        // Control characters without an escape the reader knows would not come back as
        // they went out: they are left out.
        if (c >= 32) out += static_cast<char>(c);
        break;
    }
  }
  return out;
}

std::size_t BoundedLength(const char* text, int precision) {
  if (precision < 0) return std::strlen(text);
  // Looks no further than the precision, so a text without a terminating zero can be printed when
  // its length is given that way.
  const void* end = std::memchr(text, 0, static_cast<std::size_t>(precision));
  return end ? static_cast<std::size_t>(static_cast<const char*>(end) - text) : static_cast<std::size_t>(precision);
}

void EmitString(Sink& sink, const Directive& form, char conv, const char* text) {
  if (!text) text = "(null)";
  std::string body;
  if (conv == 'S')
    body = Escaped(text, form.precision < 0 ? static_cast<std::size_t>(-1) : static_cast<std::size_t>(form.precision));
  else
    body.assign(text, BoundedLength(text, form.precision));
  // The quotes are added after escaping and cutting, so they are neither escaped nor counted in
  // the precision, but they do count in the width.
  if (form.alt) {
    body.insert(body.begin(), '"');
    body.push_back('"');
  }
  Emit(sink, form, nullptr, 0, body.data(), body.size(), false);
}

// Takes the next argument through a pointer, so that the caller's list moves on. T must be the
// type after the default promotions, which is why char and short are fetched as int and narrowed
// afterwards.
template <class T>
T Arg(std::va_list* args) {
  return va_arg(*args, T);
}

void Format(Sink& sink, const char* format, std::va_list* args) {
  const char* p = format;
  while (*p) {
    const char* run = p;
    while (*p && *p != '%') ++p;
    if (p > run) sink.Put(run, static_cast<std::size_t>(p - run));
    if (!*p) break;
    const char* start = p++;

    Directive form;
    for (;; ++p) {
      // Flags may come in any order and repeat. A leading 0 is taken here and not as part of the
      // width, so "%08d" means the zero flag and width 8.
      if (*p == '-') form.left = true;
      else if (*p == '+') form.plus = true;
      else if (*p == ' ') form.blank = true;
      else if (*p == '0') form.zero = true;
      else if (*p == '#') form.alt = true;
      else break;
    }
    if (*p == '*') {
      const int w = Arg<int>(args);
      if (w < 0) form.left = true;
      // A negative width means left alignment in its absolute size. Negating as long long also
      // holds for the smallest int.
      form.width = w < 0 ? static_cast<std::size_t>(-static_cast<long long>(w)) : static_cast<std::size_t>(w);
      ++p;
    } else {
      while (*p >= '0' && *p <= '9') form.width = form.width * 10 + static_cast<std::size_t>(*p++ - '0');
    }
    if (*p == '.') {
      ++p;
      if (*p == '*') {
        const int prec = Arg<int>(args);
        // A negative precision from the list counts as none given, whereas a point with nothing
        // after it means 0.
        form.precision = prec < 0 ? -1 : prec;
        ++p;
      } else {
        long long prec = 0;
        while (*p >= '0' && *p <= '9') {
          // Stops taking digits once the int range is passed, so a long run of digits cannot
          // overflow and ends at the largest int.
          if (prec < 0x7FFFFFFF) prec = prec * 10 + (*p - '0');
          ++p;
        }
        form.precision = prec > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(prec);
      }
    }
    if (*p == 'h') {
      form.length = p[1] == 'h' ? 'H' : 'h';
      p += p[1] == 'h' ? 2 : 1;
    } else if (*p == 'l') {
      form.length = p[1] == 'l' ? 'L' : 'l';
      p += p[1] == 'l' ? 2 : 1;
    } else if (*p == 'z' || *p == 'j' || *p == 't') {
      form.length = 'z';
      ++p;
    } else if (*p == 'L') {
      form.length = 'Q';
      ++p;
    }

    const char conv = *p;
    // The format ended inside a directive: what there is of it goes out as text, so "50%" prints
    // as "50%".
    if (!conv) {
      sink.Put(start, static_cast<std::size_t>(p - start));
      break;
    }
    ++p;
    switch (conv) {
      case 'd':
      case 'i':
      case 'D': {
        long long v;
        switch (form.length) {
          // The promoted int is narrowed back to the named type, so 200 under "%hhd" prints -56.
          case 'H': v = static_cast<signed char>(Arg<int>(args)); break;
          case 'h': v = static_cast<short>(Arg<int>(args)); break;
          case 'l': v = Arg<long>(args); break;
          case 'L': v = Arg<long long>(args); break;
          case 'z': v = static_cast<long long>(Arg<std::ptrdiff_t>(args)); break;
          default: v = Arg<int>(args); break;
        }
        const bool negative = v < 0;
        // Negating in unsigned arithmetic is defined for the smallest long long too, whose
        // magnitude has no signed form.
        const std::uintmax_t magnitude = negative ? std::uintmax_t(0) - static_cast<std::uintmax_t>(v)
                                                  : static_cast<std::uintmax_t>(v);
        EmitInteger(sink, form, conv, magnitude, negative);
        break;
      }
      case 'u':
      case 'x':
      case 'X':
      case 'o': {
        unsigned long long v;
        switch (form.length) {
          case 'H': v = static_cast<unsigned char>(Arg<unsigned>(args)); break;
          case 'h': v = static_cast<unsigned short>(Arg<unsigned>(args)); break;
          case 'l': v = Arg<unsigned long>(args); break;
          case 'L': v = Arg<unsigned long long>(args); break;
          case 'z': v = Arg<std::size_t>(args); break;
          default: v = Arg<unsigned>(args); break;
        }
        EmitInteger(sink, form, conv, v, false);
        break;
      }
      case 'c':
      case 'C': {
        auto c = static_cast<unsigned char>(Arg<int>(args));
        if (conv == 'C' && !TextCharPrintable(c)) c = '.';
        const char body = static_cast<char>(c);
        Emit(sink, form, nullptr, 0, &body, 1, false);
        break;
      }
      case 's':
      case 'S':
        EmitString(sink, form, conv, Arg<const char*>(args));
        break;
      case 'f':
      case 'F':
      case 'e':
      case 'E':
      case 'g':
      case 'G': {
        // A long double must be fetched as its own type or the following arguments would be
        // misread; its value is then reduced to a double.
        const double v = form.length == 'Q' ? static_cast<double>(Arg<long double>(args)) : Arg<double>(args);
        EmitFloat(sink, form, conv, v);
        break;
      }
      case '%':
        sink.Put("%", 1);
        break;
      default:
        // An unknown conversion is echoed from its percent sign on and takes no argument of its
        // own, so "%5y" prints as "%5y".
        sink.Put(start, static_cast<std::size_t>(p - start));
        break;
    }
  }
}

}  // namespace

int TextCharPrintable(unsigned char c) {
  // The ranges are fixed and so do not depend on the locale. Only the other control characters and
  // 0x7F to 0x9F are unprintable.
  if (c >= 0x09 && c <= 0x0D) return 1;  // the white space of the C classes
  if (c >= 0x20 && c <= 0x7E) return 1;
  return c >= 0xA0 ? 1 : 0;
}

std::string TextFormatV(const char* format, std::va_list args) {
  std::string out;
  StringSink sink(&out);
  std::va_list copy;
  // Format wants a pointer to a va_list. Where that type is an array, the parameter args has
  // become a plain pointer and its address has the wrong type, so a local copy is passed.
  va_copy(copy, args);
  Format(sink, format, &copy);
  va_end(copy);
  return out;
}

std::string TextFormat(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::string out = TextFormatV(format, args);
  va_end(args);
  return out;
}

std::size_t TextFormatBuffer(char* buffer, std::size_t size, const char* format, ...) {
  BufferSink sink(buffer, size);
  std::va_list args;
  va_start(args, format);
  Format(sink, format, &args);
  va_end(args);
  sink.Finish();
  // This is the length of the full text without its zero, even when the buffer kept less; a result
  // of size or more tells the caller that the text was cut.
  return sink.used();
}

int TextFormatFile(std::FILE* stream, const char* format, ...) {
  FileSink sink(stream);
  std::va_list args;
  va_start(args, format);
  Format(sink, format, &args);
  va_end(args);
  return sink.failed() ? 0 : 1;
}
