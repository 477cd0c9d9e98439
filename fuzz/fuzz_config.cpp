// Any bytes as config.ini: reading gives bindings without fault, and the file the game would
// write for those bindings reads back to the very same bindings.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "settings/config.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxConfigBytes) return -1;  // the game never reads further into a file
  CConfigIOBase reader;
  reader.readBytes(reinterpret_cast<const char*>(data), size);
  require(reader.text != nullptr && reader.textLength <= size);
  require(reader.text[reader.textLength] == '\0');
  const auto config = parseConfig(reader);
  require(config->scene == SCENE_TITLE);

  CConfigIOBase writer;
  writer.buildText(*config);
  const std::string bytes = writer.fileBytes();
  CConfigIOBase again;
  again.readBytes(bytes.data(), bytes.size());
  const auto back = parseConfig(again);
  require(std::memcmp(back->bindings, config->bindings, sizeof(config->bindings)) == 0);
  return 0;
}
