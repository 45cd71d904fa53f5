// Property-list objects and the JSON writer on the simulated Mac.

#include "platform/json.h"

#include "platform/sim/events.h"
#include "platform/sim/objects.h"

namespace platform {
namespace {

ObjectRef Wrap(nlohmann::ordered_json value) {
  auto object = std::make_shared<Object>();
  object->value = std::move(value);
  return object;
}

}  // namespace

ObjectRef StringObject(const std::string& value) { return Wrap(value); }

ObjectRef ArrayOfStrings(const std::vector<std::string>& values) {
  return Wrap(values);
}

ObjectRef BooleanObject(bool value) { return Wrap(value); }

ObjectRef DictionaryWithObjects(const std::vector<ObjectRef>& objects,
                                const std::vector<std::string>& keys) {
  nlohmann::ordered_json dictionary = nlohmann::ordered_json::object();
  const std::size_t count = std::min(objects.size(), keys.size());
  for (std::size_t i = 0; i < count; ++i)
    dictionary[keys[i]] = objects[i] ? objects[i]->value : nullptr;
  return Wrap(std::move(dictionary));
}

std::string DataWithJSONObject(const ObjectRef& object) {
  if (!object) return "";
  return sim::DumpJson(object->value);
}

}  // namespace platform
