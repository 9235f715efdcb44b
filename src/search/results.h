#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/config.h"

namespace mirol::search {

// The projects a desktop query names, best first.
std::vector<const model::Project*> FindProjects(const model::Config& config,
                                                const std::vector<std::string>& terms);

const model::Project* ProjectByID(const model::Config& config, std::string_view id);

// A result's id names the project and what choosing it does: the default launch, or opening
// the project in its editor.
enum class ResultKind { Launch, Editor };
struct ResultID {
  ResultKind Kind;
  std::string ProjectID;
};
std::string EncodeResultID(const ResultID& id);
std::optional<ResultID> DecodeResultID(std::string_view text);

// The line under a result's title: its description, else its folder.
std::string Subtitle(const model::Project& project);

// "Open in editor" in the configuration's interface language.
std::string OpenInEditorText(const model::Config& config);

}  // namespace mirol::search
