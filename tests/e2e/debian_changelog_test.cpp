// SPDX-License-Identifier: MIT
// debian/changelog names the version and the date of the release that
// CMakeLists.txt sets: the Debian package and the CPack one are of one
// release.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "harness/harness.h"

namespace {

TEST(DebianChangelog, NamesTheVersionAndTheDateOfCMakeLists) {
    const std::string cmake = harness::ReadFile(std::string(ZUBI_SOURCE_DIR) + "/CMakeLists.txt");
    const std::string changelog = harness::ReadFile(std::string(ZUBI_SOURCE_DIR) + "/debian/changelog");
    std::smatch version, date, entry, signed_;
    ASSERT_TRUE(std::regex_search(cmake, version, std::regex(R"(project\(zubi VERSION ([0-9.]+))")));
    ASSERT_TRUE(std::regex_search(cmake, date, std::regex(R"(set\(ZUBI_RELEASE_DATE (\d{4})-(\d{2})-(\d{2})\))")));
    ASSERT_TRUE(std::regex_search(changelog, entry, std::regex(R"(^zubi \(([^)]+)\) )")));
    EXPECT_EQ(entry[1].str(), version[1].str());
    // The first entry's signature: " -- NAME <ADDRESS>  Day, DD Mon YYYY HH:MM:SS +ZZZZ".
    ASSERT_TRUE(
        std::regex_search(changelog, signed_, std::regex(R"(\n -- [^\n]+>  \w{3}, (\d{2}) (\w{3}) (\d{4}) [^\n]+\n)")));
    constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    EXPECT_EQ(signed_[3].str() + "-" + kMonths[std::stoi(date[2].str()) - 1] + "-" + signed_[1].str(),
              date[1].str() + "-" + signed_[2].str() + "-" + date[3].str());
}

}  // namespace
