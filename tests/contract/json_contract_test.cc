// The JSON writer behind --plan: one compact line that parses back to the
// dictionary it was given, with booleans as booleans and the order of the
// array kept, and text that is not UTF-8 replaced, never refused and never
// raising. Foundation may write "/" as "\/", so the text is parsed, never
// compared.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/json.h"

namespace contract {
namespace {

TEST(ContractJSON, OutputParsesBackToTheDictionary) {
  const std::string text =
      platform::DataWithJSONObject(platform::DictionaryWithObjects(
          {platform::StringObject("/Applications/Tesvar.app"),
           platform::ArrayOfStrings({"Accessibility", "ListenEvent"}),
           platform::BooleanObject(true), platform::BooleanObject(false),
           platform::StringObject("Ümlaut \"quoted\"")},
          {"path", "services", "yes", "no", "text"}));
  EXPECT_EQ(text.find('\n'), std::string::npos) << text;
  const nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
  ASSERT_TRUE(parsed.is_object()) << text;
  EXPECT_EQ(parsed, (nlohmann::json{
                        {"path", "/Applications/Tesvar.app"},
                        {"services", {"Accessibility", "ListenEvent"}},
                        {"yes", true},
                        {"no", false},
                        {"text", "Ümlaut \"quoted\""},
                    }));
  EXPECT_TRUE(parsed["yes"].is_boolean());
  EXPECT_TRUE(parsed["no"].is_boolean());
}

TEST(ContractJSON, TextThatIsNotUTF8IsReplaced) {
  // Each character that cannot be read becomes one U+FFFD, as Unicode
  // recommends: a byte that begins none, each byte of a UTF-16 surrogate,
  // and the start of a character that breaks off.
  const std::string text = platform::DataWithJSONObject(
      platform::DictionaryWithObjects({platform::StringObject("a\xFF"
                                                              "b"),
                                       platform::ArrayOfStrings({"c\xE2\x82",
                                                                 "\xED\xA0\x80"
                                                                 "d"}),
                                       platform::BooleanObject(true)},
                                      {"text", "list", "key\xC0"}));
  const nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
  ASSERT_TRUE(parsed.is_object()) << text;
  EXPECT_EQ(parsed, (nlohmann::json{
                        {"text", "a\uFFFDb"},
                        {"list", {"c\uFFFD", "\uFFFD\uFFFD\uFFFDd"}},
                        {"key\uFFFD", true},
                    }));
}

}  // namespace
}  // namespace contract
