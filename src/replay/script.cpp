// Reading replay scripts.
#include "replay/script.h"

#include <charconv>
#include <sstream>
#include <string_view>

#include "input/input_state.h"

namespace replay {
namespace {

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
  int parsed = 0;
  const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (status != std::errc{} || end != text.data() + text.size() || text.empty()) return false;
  if (parsed < low || parsed > high) return false;
  value = parsed;
  return true;
}

std::vector<std::string_view> splitCommas(std::string_view text) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t comma; (comma = text.find(',', start)) != std::string_view::npos; start = comma + 1) {
    parts.push_back(text.substr(start, comma - start));
  }
  parts.push_back(text.substr(start));
  return parts;
}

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

std::string lineError(int lineNumber, const std::string& what) {
  return "line " + std::to_string(lineNumber) + ": " + what;
}

// `seed N`: the random seed, 0 to 2^32 - 1, before the first pass like the clock.
bool readSeed(std::istream& words, Script& script, int lineNumber, std::string& error) {
  std::string value;
  std::string extra;
  unsigned long long seed = 0;
  const bool read = static_cast<bool>(words >> value) && !(words >> extra);
  const auto [end, status] = std::from_chars(value.data(), value.data() + value.size(), seed);
  if (!script.passes.empty()) {
    error = lineError(lineNumber, "seed must come before the first pass");
  } else if (!read || value.empty() || status != std::errc{} ||
             end != value.data() + value.size() || seed > 0xFFFFFFFFull) {
    error = lineError(lineNumber, "seed needs one number from 0 to 4294967295");
  } else {
    script.hasSeed = true;
    script.seed = static_cast<uint32_t>(seed);
    return true;
  }
  return false;
}

}  // namespace

int parseKey(const std::string& word) {
  for (const KeyName& key : kKeyNames) {
    if (key.name == word) return key.code;
  }
  if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
    int code = 0;
    const auto [end, status] =
        std::from_chars(word.data() + 2, word.data() + word.size(), code, 16);
    if (status == std::errc{} && end == word.data() + word.size() && code >= 0 && code <= 0xFF) {
      return code;
    }
  }
  return -1;
}

bool parseScript(std::istream& in, Script& script, std::string& error) {
  std::string line;
  for (int lineNumber = 1; std::getline(in, line); ++lineNumber) {
    std::istringstream words(line);
    std::string directive;
    if (!(words >> directive) || directive[0] == '#') continue;

    if (directive == "clock") {
      std::string value;
      if (!script.passes.empty()) {
        error = lineError(lineNumber, "clock must come before the first pass");
        return false;
      }
      std::string extra;
      if (!(words >> value) || !parseInt(value, 0, 0x7FFFFFFF, script.startClock) ||
          (words >> extra)) {
        error = lineError(lineNumber, "clock needs one reading in milliseconds");
        return false;
      }
    } else if (directive == "seed") {
      if (!readSeed(words, script, lineNumber, error)) return false;
    } else if (directive == "pass") {
      ScriptPass pass;
      std::string word;
      bool first = true;
      while (words >> word) {
        if (first && word.find('=') == std::string::npos) {
          if (!parseInt(word, 0, 100000000, pass.count)) {
            error = lineError(lineNumber, "bad pass count '" + word + "'");
            return false;
          }
        } else if (!applyItem(word, pass.input)) {
          error = lineError(lineNumber, "bad item '" + word + "'");
          return false;
        }
        first = false;
      }
      if (!script.closed) script.passes.push_back(pass);
    } else if (directive == "close") {
      std::string extra;
      if (words >> extra) {
        error = lineError(lineNumber, "close takes no arguments");
        return false;
      }
      script.closed = true;
    } else {
      error = lineError(lineNumber, "unknown directive '" + directive + "'");
      return false;
    }
  }
  return true;
}

}  // namespace replay
