#include <expat.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <string_view>
#include <system_error>

#include <fmt/format.h>

#include "discover/recents.h"

namespace mirol::discover {

namespace fs = std::filesystem;

namespace {

// A configuration folder's name split into its product and version: "PyCharmCE2024.1" gives
// "PyCharmCE" and {2024, 1}.
struct ConfigFolder {
  std::string Product;
  std::vector<int> Version;
  fs::path Path;
};

std::optional<ConfigFolder> parseConfigFolder(const fs::path& path) {
  std::string name = path.filename().string();
  std::size_t digit = 0;
  while (digit < name.size() && !std::isdigit(static_cast<unsigned char>(name[digit]))) ++digit;
  if (digit == 0 || digit == name.size()) return std::nullopt;
  ConfigFolder folder{name.substr(0, digit), {}, path};
  int number = 0;
  bool inNumber = false;
  for (std::size_t i = digit; i < name.size(); ++i) {
    char c = name[i];
    if (std::isdigit(static_cast<unsigned char>(c))) {
      number = number * 10 + (c - '0');
      inNumber = true;
    } else if (c == '.' && inNumber) {
      folder.Version.push_back(number);
      number = 0;
      inNumber = false;
    } else {
      return std::nullopt;  // not a product's configuration folder ("backup-2024.1")
    }
  }
  if (inNumber) folder.Version.push_back(number);
  return folder;
}

// The names users know for the products whose folder names differ from them.
std::string productName(const std::string& product) {
  static const std::map<std::string, std::string, std::less<>> names{
      {"IntelliJIdea", "IntelliJ IDEA"}, {"IdeaIC", "IntelliJ IDEA CE"},
      {"PyCharmCE", "PyCharm CE"},       {"AndroidStudio", "Android Studio"}};
  auto found = names.find(product);
  return found == names.end() ? product : found->second;
}

// The project paths of recentProjects.xml: the keys of the "additionalInfo" map and, in older
// files, the values of the "recentPaths" list, inside a recent-projects component.
class RecentProjectsParser {
 public:
  explicit RecentProjectsParser(std::vector<std::string>& paths) : paths_(paths) {}

  static void XMLCALL Start(void* data, const XML_Char* element, const XML_Char** attributes) {
    static_cast<RecentProjectsParser*>(data)->start(element, attributes);
  }
  static void XMLCALL End(void* data, const XML_Char*) {
    auto* self = static_cast<RecentProjectsParser*>(data);
    if (!self->stack_.empty()) self->stack_.pop_back();
  }

 private:
  struct Element {
    std::string Tag;
    std::string Name;  // its "name" attribute
  };

  static const char* attribute(const XML_Char** attributes, const char* key) {
    for (int i = 0; attributes[i] != nullptr; i += 2) {
      if (std::strcmp(attributes[i], key) == 0) return attributes[i + 1];
    }
    return nullptr;
  }

  bool within(std::string_view tag, std::string_view name) const {
    for (const Element& e : stack_) {
      if (e.Tag == tag && e.Name == name) return true;
    }
    return false;
  }

  bool inRecentComponent() const {
    for (const Element& e : stack_) {
      if (e.Tag == "component" && std::string_view(e.Name).ends_with("ProjectsManager")) return true;
    }
    return false;
  }

  void start(const XML_Char* tag, const XML_Char** attributes) {
    const char* name = attribute(attributes, "name");
    std::string_view element(tag);
    if (inRecentComponent()) {
      if (element == "entry" && within("option", "additionalInfo") && !stack_.empty() &&
          stack_.back().Tag == "map") {
        if (const char* key = attribute(attributes, "key")) paths_.emplace_back(key);
      } else if (element == "option" && within("option", "recentPaths") && !stack_.empty() &&
                 stack_.back().Tag == "list") {
        if (const char* value = attribute(attributes, "value")) paths_.emplace_back(value);
      }
    }
    stack_.push_back(Element{std::string(element), name ? name : ""});
  }

  std::vector<std::string>& paths_;
  std::vector<Element> stack_;
};

std::string replaceHome(std::string path, const std::string& home) {
  constexpr std::string_view kHome = "$USER_HOME$";
  if (path.starts_with(kHome)) path.replace(0, kHome.size(), home);
  return path;
}

}  // namespace

Status ReadJetBrainsRecentProjects(const fs::path& file, const std::string& home,
                                   const std::string& source, Recents& into) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return Fail(fmt::format("cannot open {}", file.string()));
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> paths;
  RecentProjectsParser handler(paths);
  XML_Parser parser = XML_ParserCreate("UTF-8");
  if (parser == nullptr) return Fail("out of memory");
  XML_SetUserData(parser, &handler);
  XML_SetElementHandler(parser, RecentProjectsParser::Start, RecentProjectsParser::End);
  bool ok = XML_Parse(parser, text.data(), static_cast<int>(text.size()), XML_TRUE) != XML_STATUS_ERROR;
  std::string error = ok ? "" : XML_ErrorString(XML_GetErrorCode(parser));
  XML_ParserFree(parser);
  if (!ok) return Fail(fmt::format("{}: {}", file.string(), error));
  for (const std::string& path : paths) AddRecent(into, replaceHome(path, home), source);
  return {};
}

void ReadJetBrainsRecents(const fs::path& base, const std::string& home, Recents& into) {
  std::error_code ec;
  std::map<std::string, ConfigFolder> newest;
  for (const fs::directory_entry& entry : fs::directory_iterator(base, ec)) {
    std::error_code typeError;
    if (!entry.is_directory(typeError)) continue;
    auto folder = parseConfigFolder(entry.path());
    if (!folder) continue;
    auto [slot, inserted] = newest.try_emplace(folder->Product, *folder);
    if (!inserted && slot->second.Version < folder->Version) slot->second = *folder;
  }
  for (const auto& [product, folder] : newest) {
    const fs::path file = folder.Path / "options" / "recentProjects.xml";
    std::error_code exists;
    if (!fs::is_regular_file(file, exists)) continue;
    if (auto read = ReadJetBrainsRecentProjects(file, home, productName(product), into); !read) {
      into.Problems.push_back(read.error().Message());
    }
  }
}

}  // namespace mirol::discover
