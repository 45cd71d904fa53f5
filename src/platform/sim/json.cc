// The simulated Mac's property-list objects and JSON writer.

#include "platform/json.h"

#include <algorithm>

#include "platform/sim/objects.h"

namespace platform {
namespace {

ObjectRef Made(nlohmann::ordered_json value) {
  return std::make_shared<Object>(Object{std::move(value)});
}

}  // namespace

ObjectRef StringObject(const std::string& value) { return Made(value); }
ObjectRef ArrayOfStrings(const std::vector<std::string>& v) { return Made(v); }
ObjectRef BooleanObject(bool value) { return Made(value); }

ObjectRef DictionaryWithObjects(const std::vector<ObjectRef>& objects,
                                const std::vector<std::string>& keys) {
  nlohmann::ordered_json dictionary = nlohmann::ordered_json::object();
  for (std::size_t i = 0; i < std::min(objects.size(), keys.size()); ++i)
    dictionary[keys[i]] = objects[i] ? objects[i]->value : nullptr;
  return Made(std::move(dictionary));
}

// Text that is not UTF-8 is replaced rather than refused.
std::string DataWithJSONObject(const ObjectRef& object) {
  if (!object) return "";
  return object->value.dump(-1, ' ', false,
                            nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace platform
