// Property-list objects and the JSON writer, for the plan report.
#ifndef TESVAR_PLATFORM_JSON_H_
#define TESVAR_PLATFORM_JSON_H_

#include <memory>
#include <string>
#include <vector>

// Used by the plan report only, which reads no setting of the simulated
// Mac: the fault switch leaves these out.
namespace platform {

class Object;  // Defined by each platform.
using ObjectRef = std::shared_ptr<const Object>;

// A string object.
ObjectRef StringObject(const std::string& value);
// An array of string objects, in the given order.
ObjectRef ArrayOfStrings(const std::vector<std::string>& values);
// The boolean true or false object, never a number.
ObjectRef BooleanObject(bool value);
// NSDictionary dictionaryWithObjects:forKeys:count: over two parallel lists
// of the same length.
ObjectRef DictionaryWithObjects(const std::vector<ObjectRef>& objects,
                                const std::vector<std::string>& keys);
// NSJSONSerialization dataWithJSONObject:options:error: with options 0: the
// compact JSON text, on one line. Empty when the writer gives nothing.
std::string DataWithJSONObject(const ObjectRef& object);

}  // namespace platform

#endif  // TESVAR_PLATFORM_JSON_H_
