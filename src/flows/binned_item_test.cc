#include "flows/binned_item.h"

#include <gtest/gtest.h>

#include "sim_mac.h"

namespace {

using testing_sim::SimMac;

TEST(NameOneBinnedItem, TellsTheSpellingsOfOneItemFromLookAlikes) {
  SimMac mac;
  mac.MakeDirectory("/Users/tester/.Trash");
  mac.MakeDirectory("/private/var/tester/.Trash");
  mac.Link(mac.Host("/Users/tester"), "/Users/linked");
  // Folders that only look like the Bin: one under /private, which on a Mac
  // only root can make, and one elsewhere.
  mac.MakeDirectory("/private/Users/tester/.Trash");
  mac.MakeDirectory("/elsewhere/Users/tester/.Trash");
  mac.UseInThisProcess();
  struct Case {
    const char* name;
    const char* held;
    const char* binned;
    bool one;
  } cases[] = {
      {"the same path", "/Users/tester/.Trash/Tesvar.app",
       "/Users/tester/.Trash/Tesvar.app", true},
      {"a home through a link", "/Users/tester/.Trash/Tesvar.app",
       "/Users/linked/.Trash/Tesvar.app", true},
      {"/private in front, through /var", "/private/var/tester/.Trash/T.app",
       "/var/tester/.Trash/T.app", true},
      {"a look-alike under /private", "/private/Users/tester/.Trash/T.app",
       "/Users/tester/.Trash/T.app", false},
      {"a folder named like the Bin elsewhere",
       "/elsewhere/Users/tester/.Trash/T.app", "/Users/tester/.Trash/T.app",
       false},
      {"/private taken off the held side", "/var/tester/.Trash/T.app",
       "/private/var/tester/.Trash/T.app", false},
      {"a renamed item", "/Users/tester/.Trash/Tesvar 2.app",
       "/Users/tester/.Trash/Tesvar.app", false},
      {"the item in another letter case", "/Users/tester/.Trash/tesvar.app",
       "/Users/tester/.Trash/Tesvar.app", false},
      {"the Bin in another letter case", "/Users/tester/.trash/Tesvar.app",
       "/Users/tester/.Trash/Tesvar.app", false},
      // Here a file system that tells letter case apart: another folder, or
      // none. (On a Mac's usual volume the system would name it /Users.)
      {"the home in another letter case", "/Users/tester/.Trash/Tesvar.app",
       "/users/tester/.Trash/Tesvar.app", false},
      {"a home that is not there", "/Users/tester/.Trash/Tesvar.app",
       "/Users/gone/.Trash/Tesvar.app", false},
      {"one folder deeper", "/Users/tester/.Trash/x/Tesvar.app",
       "/Users/tester/.Trash/Tesvar.app", false},
      {"too short to be in a Bin", "/Tesvar.app", "/.Trash/Tesvar.app", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NameOneBinnedItem(c.held, c.binned), c.one) << c.name;
  }
}

}  // namespace
