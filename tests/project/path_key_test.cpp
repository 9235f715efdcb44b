#include <gtest/gtest.h>

#include <cstdlib>

#include "project/mutations.h"

namespace mirol::project {
namespace {

class PathKey : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* home = std::getenv("HOME")) saved_ = home;
    setenv("HOME", "/home/tester", 1);
  }
  void TearDown() override {
    if (saved_) {
      setenv("HOME", saved_->c_str(), 1);
    } else {
      unsetenv("HOME");
    }
  }

 private:
  std::optional<std::string> saved_;
};

TEST_F(PathKey, NormalisesOnlyWhatNamesTheSamePlace) {
  struct Case {
    std::string path, key;
  } cases[] = {
      {"/srv/app", "/srv/app"},
      {"/srv/app/", "/srv/app"},
      {"/srv/app///", "/srv/app"},
      {"/", "/"},
      {"  /  ", "/"},
      {"\t/srv/app \n", "/srv/app"},
      // Unicode white space (no-break space, ideographic space, line separator) is trimmed...
      {"\u00a0/srv/app\u3000\u2028", "/srv/app"},
      // ...but a zero-width space is not white space.
      {"/srv/app\u200b", "/srv/app\u200b"},
      // Trimming happens before the trailing slashes go.
      {"/srv/app/ ", "/srv/app"},
      // Backslashes and letter case are kept as they are.
      {"C:\\Work\\app\\", "C:\\Work\\app\\"},
      {"c:\\work\\app", "c:\\work\\app"},
      {"/Srv/App", "/Srv/App"},
      // Inner parts are not cleaned.
      {"/srv//app/./x", "/srv//app/./x"},
      // The home directory replaces a leading "~" or "~/" only.
      {"~", "/home/tester"},
      {"~/", "/home/tester"},
      {"~/code/x/", "/home/tester/code/x"},
      {"~other/x", "~other/x"},
      {"/srv/~/x", "/srv/~/x"},
      // Expansion looks at the raw text: a blank before the tilde prevents it.
      {" ~/code", "~/code"},
  };
  for (const auto& c : cases) EXPECT_EQ(pathKey(c.path), c.key) << "path: [" << c.path << "]";
}

}  // namespace
}  // namespace mirol::project
