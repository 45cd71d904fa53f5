// Info.plist contents, XML or binary, as a bundle on disk could hold them.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/sim/plist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  (void)sim::TopLevelString(bytes, "CFBundleIdentifier");
  (void)sim::TopLevelString(bytes, "CFBundleExecutable");
  return 0;
}
