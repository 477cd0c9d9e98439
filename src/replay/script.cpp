// Reading replay scripts.
#include "replay/script.h"

#include <charconv>
#include <sstream>
#include <string_view>

#include "input/input_state.h"

namespace replay {
namespace {

// Turns script text into passes ready to run. ScriptReader pulls one line at a time from the
// stream, splits it at white space and acts on the first word; the items of a `pass` line go on
// through applyItem into that pass's input. The first failure is kept in error_, which stops
// next() and checkRest() from reading further. `clock` and `seed` are refused once a pass has been
// read, so a caller can rely on both from the first pass on. parseScript runs the same reader to
// its end and collects everything in a Script.
struct KeyName {
  std::string_view name;
  int code;
};

constexpr KeyName kKeyNames[] = {
    {"ESCAPE", keycode::ESCAPE}, {"Q", keycode::Q},         {"W", keycode::W},
    {"E", keycode::E},           {"R", keycode::R},         {"Y", keycode::Y},
    {"U", keycode::U},           {"I", keycode::I},         {"O", keycode::O},
    {"P", keycode::P},           {"ENTER", keycode::ENTER}, {"A", keycode::A},
    {"S", keycode::S},           {"D", keycode::D},         {"F", keycode::F},
    {"G", keycode::G},           {"J", keycode::J},         {"K", keycode::K},
    {"LSHIFT", keycode::LSHIFT}, {"M", keycode::M},         {"COMMA", keycode::COMMA},
    {"SPACE", keycode::SPACE},   {"UP", keycode::UP},       {"DOWN", keycode::DOWN},
    {"LEFT", keycode::LEFT},     {"RIGHT", keycode::RIGHT},
};

// A whole decimal integer within [low, high].
bool parseInt(std::string_view text, int low, int high, int& value) {
  // from_chars takes no leading space or plus sign, and the end check refuses trailing text: "12x"
  // stops at the x and fails. `value` is written only on success, so a default survives a bad
  // number.
  int parsed = 0;
  const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (status != std::errc{} || end != text.data() + text.size() || text.empty()) return false;
  if (parsed < low || parsed > high) return false;
  value = parsed;
  return true;
}

// Empty parts are kept: "A,,B" gives three parts and an empty text gives one empty part, which
// parseKey and parseInt then refuse. The parts are views into `text` and must not outlive it.
std::vector<std::string_view> splitCommas(std::string_view text) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t comma; (comma = text.find(',', start)) != std::string_view::npos; start = comma + 1) {
    parts.push_back(text.substr(start, comma - start));
  }
  parts.push_back(text.substr(start));
  return parts;
}

// x is already stored when y turns out bad, so the result counts only when this returns true.
bool parseStick(std::string_view value, int& x, int& y) {
  const auto parts = splitCommas(value);
  return parts.size() == 2 && parseInt(parts[0], -1000, 1000, x) &&
         parseInt(parts[1], -1000, 1000, y);
}

// One `name=value` item of a pass line.
bool applyItem(std::string_view item, platform::ScriptInput& input) {
  const size_t equals = item.find('=');
  if (equals == std::string_view::npos) return false;
  const std::string_view name = item.substr(0, equals);
  const std::string_view value = item.substr(equals + 1);
  if (name == "key") {
    for (const std::string_view word : splitCommas(value)) {
      // Words are applied as they are read, so those ahead of a bad one have already reached
      // `input` when this returns false.
      const int code = parseKey(std::string(word));
      if (code < 0) return false;
      input.key(code);
    }
    return true;
  }
  if (name == "button") {
    for (const std::string_view word : splitCommas(value)) {
      int number = 0;
      if (!parseInt(word, 0, kButtonCount - 1, number)) return false;
      input.button(number);
    }
    return true;
  }
  if (name == "lstick") return parseStick(value, input.leftX, input.leftY);
  if (name == "rstick") return parseStick(value, input.rightX, input.rightY);
  if (name == "pads") return parseInt(value, 0, 16, input.pads);
  if (name == "active") return parseInt(value, 0, 1, input.active);
  if (name == "lag") return parseInt(value, 0, 1000000, input.lagMs);
  return false;
}

}  // namespace

int parseKey(const std::string& word) {
  for (const KeyName& key : kKeyNames) {
    if (key.name == word) return key.code;
  }
  // The length test keeps a bare "0x" from counting as a code.
  if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
    int code = 0;
    // With base 16, from_chars does not accept the 0x prefix, so it starts after it. It does
    // accept a minus sign, hence the lower bound below: "0x-5" parses as -5 and is refused, as is
    // "0x100", which is 256.
    const auto [end, status] =
        std::from_chars(word.data() + 2, word.data() + word.size(), code, 16);
    if (status == std::errc{} && end == word.data() + word.size() && code >= 0 && code <= 0xFF) {
      return code;
    }
  }
  return -1;
}

std::string printable(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string shown;
  // The limit counts bytes of the input; with each one escaped to four characters, the result can
  // reach 323 with the dots.
  for (const char ch : text.substr(0, kShownBytes)) {
    // A plain char may be negative, which would make the shift below index outside kHex. Byte 0x1B
    // gives digits 1 and b, shown as \x1b.
    const auto byte = static_cast<unsigned char>(ch);
    if (byte == '\\') {
      shown += "\\\\";
    } else if (byte >= 0x20 && byte < 0x7F) {
      shown += ch;
    } else {
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 0xF];
    }
  }
  if (text.size() > kShownBytes) shown += "...";
  return shown;
}

// Returns false so that callers can report and leave in one statement. lineNumber_ must already
// count the line being read, which is why both reading loops raise it before readLine.
bool ScriptReader::fail(const std::string& what) {
  error_ = "line " + std::to_string(lineNumber_) + ": " + what;
  return false;
}

bool ScriptReader::readLine(std::string& line) {
  line.clear();
  // Reading the buffer directly leaves the stream's state flags alone. The result stays an int
  // until the end test, so a byte 0xFF is not taken for the end.
  std::streambuf* in = in_.rdbuf();
  for (int ch = in->sbumpc(); ch != std::char_traits<char>::eof(); ch = in->sbumpc()) {
    if (ch == '\n') return true;
    // Tested before the byte is added: a line of exactly kMaxLineBytes passes if its line feed
    // comes next, and input without line feeds cannot grow the string further.
    if (line.size() == kMaxLineBytes) {
      return fail("longer than " + std::to_string(kMaxLineBytes) + " bytes");
    }
    line += static_cast<char>(ch);
  }
  return !line.empty();  // a last line without its line feed still counts
}

bool ScriptReader::parseLine(const std::string& line, ScriptPass& pass, bool& got) {
  got = false;
  std::istringstream words(line);
  std::string directive;
  // Blank lines and comments succeed with `got` false. A # starts a comment only at the front of
  // the line: in "pass 3 # x" it is a bad item.
  if (!(words >> directive) || directive[0] == '#') return true;

  if (directive == "clock") {
    if (passSeen_) return fail("clock must come before the first pass");
    std::string value, extra;
    // parseInt stores the reading before the check for an extra word, so "clock 5 6" fails with
    // startClock_ already 5.
    if (!(words >> value) || !parseInt(value, 0, 0x7FFFFFFF, startClock_) || (words >> extra)) {
      return fail("clock needs one reading in milliseconds");
    }
  } else if (directive == "seed") {
    if (passSeen_) return fail("seed must come before the first pass");
    if (!readSeed(words)) return fail("seed needs one number from 0 to 4294967295");
  } else if (directive == "pass") {
    // The caller may pass the same object each time; without this reset, keys and counts of the
    // previous pass would carry over.
    pass = ScriptPass{};
    std::string word;
    bool first = true;
    while (words >> word) {
      // Only the first word may be a count: "pass 3 key=W" sets 3, "pass key=W" keeps the default
      // of 1, and "pass key=W 3" fails at the 3.
      if (first && word.find('=') == std::string::npos) {
        if (!parseInt(word, 0, 100000000, pass.count)) {
          return fail("bad pass count '" + printable(word) + "'");
        }
      } else if (!applyItem(word, pass.input)) {
        return fail("bad item '" + printable(word) + "'");
      }
      first = false;
    }
    passSeen_ = true;
    got = true;
  } else if (directive == "close") {
    std::string extra;
    if (words >> extra) return fail("close takes no arguments");
    closed_ = true;
  } else {
    return fail("unknown directive '" + printable(directive) + "'");
  }
  return true;
}

bool ScriptReader::readSeed(std::istringstream& words) {
  std::string value, extra;
  unsigned long long seed = 0;
  if (!(words >> value) || (words >> extra)) return false;
  // Parsed in a wider type so that 4294967296 is read and then refused by the range test. An
  // unsigned from_chars accepts no minus sign, so "-1" fails instead of wrapping round.
  const auto [end, status] = std::from_chars(value.data(), value.data() + value.size(), seed);
  if (status != std::errc{} || end != value.data() + value.size() || seed > 0xFFFFFFFFull) {
    return false;
  }
  hasSeed_ = true;
  seed_ = static_cast<uint32_t>(seed);
  return true;
}

bool ScriptReader::next(ScriptPass& pass) {
  // A `close` line sets closed_ without yielding a pass, so this test is what ends the reading
  // there.
  while (!closed_ && error_.empty()) {
    ++lineNumber_;
    if (!readLine(line_)) return false;
    bool got = false;
    if (!parseLine(line_, pass, got)) return false;
    if (got) return true;
  }
  return false;
}

bool ScriptReader::checkRest() {
  ScriptPass ignored;
  while (error_.empty()) {
    ++lineNumber_;
    if (!readLine(line_)) break;
    bool got = false;
    // The result can be ignored because a failure also sets error_, which the loop tests. If
    // next() has failed already, the loop never starts and the first error stands.
    parseLine(line_, ignored, got);
  }
  return error_.empty();
}

bool parseScript(std::istream& in, Script& script, std::string& error) {
  ScriptReader reader(in);
  // Passes are appended to those `script` already holds. After an error the ones read before the
  // bad line remain, and the fields below are filled in all the same.
  for (ScriptPass pass; reader.next(pass);) script.passes.push_back(pass);
  const bool ok = reader.checkRest();
  script.startClock = reader.startClock();
  script.closed = reader.closed();
  script.hasSeed = reader.hasSeed();
  script.seed = reader.seed();
  error = reader.error();
  return ok;
}

}  // namespace replay
