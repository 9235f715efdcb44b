#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "model/config.h"

namespace mirol::app {

// The command line speaks the interface language of the catalogue it works on: English when
// the language begins with "en", else Chinese, as the window does.
enum class Language { Chinese, English };
Language LanguageOf(const model::Config& config);

// One entry of the command line's messages. Entries the window also shows carry the window's
// own key and words (fromTables), so both say the same thing.
struct CliMessage {
  std::string_view key;
  std::string_view chinese;
  std::string_view english;
  bool fromTables;
};
const std::initializer_list<CliMessage>& CliMessages();

// The entry's text with its "{name}" fields filled; an unknown key is returned as it is.
// A launch failure's text in the language of the message around it: the launcher names a
// terminal that would not open with a fixed Chinese lead.
std::string LaunchErrorText(Language language, const Error& error);

std::string Say(Language language, std::string_view key,
                std::initializer_list<std::pair<std::string_view, std::string_view>> fill = {});

}  // namespace mirol::app
