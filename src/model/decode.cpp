// Strict decoding: validity, the canonical and shape passes, then the overlay of the
// validated members over the decoding base.
#include <utility>

#include "model/config.h"
#include "model/json_scanner.h"
#include "model/shape.h"

namespace mirol::model {
namespace {

using shape::Members;
using shape::Path;

// Where a field sits for the type-error message, as written in the document:
// "projects[3].presets[0].name".
std::string fieldName(const Path& path, std::string_view key) {
  std::string rendered = path.Member(key);
  constexpr std::string_view kRoot = "config.";
  return rendered.substr(kRoot.size());
}

Status typeError(std::string_view raw, const Path& path, std::string_view key) {
  return Fail("config: cannot unmarshal " + std::string(json::KindName(json::KindOf(raw))) +
              " into field " + fieldName(path, key) + " of type string");
}

// A required or non-null text. The shape pass has already ruled out null; a null here would
// keep the base value.
Status readText(const Members& object, int field, std::string_view key, const Path& path,
                std::string& out) {
  std::string_view raw = object.Raw(field);
  switch (json::KindOf(raw)) {
    case json::Kind::kString:
      out.clear();
      json::AppendUnescaped(raw, out);
      return {};
    case json::Kind::kNull:
      return {};
    default:
      return typeError(raw, path, key);
  }
}

Status readOptional(const Members& object, int field, std::string_view key, const Path& path,
                    OptionalText& out) {
  std::string_view raw = object.Raw(field);
  switch (json::KindOf(raw)) {
    case json::Kind::kString:
      out.emplace();
      json::AppendUnescaped(raw, *out);
      return {};
    case json::Kind::kNull:
      out.reset();
      return {};
    default:
      return typeError(raw, path, key);
  }
}

Status readTexts(const Members& object, int field, std::string_view key, const Path& path,
                 std::vector<std::string>& out) {
  out.clear();
  Status status;
  json::ForEachElement(object.Raw(field), [&](std::string_view element, std::size_t i) {
    if (json::KindOf(element) != json::Kind::kString) {
      status = typeError(element, path, std::string(key) + "[" + std::to_string(i) + "]");
      return false;
    }
    json::AppendUnescaped(element, out.emplace_back());
    return true;
  });
  return status;
}

// Replaces list by one element per input element: each filled from its input over the old
// element at the same position, or over an empty record past the old list's end.
template <typename Record, typename Overlay>
Status overlayList(const Members& parent, int field, std::string_view key, const Path& path,
                   const shape::Shape& elementShape, std::vector<Record>& list, Overlay overlay) {
  std::vector<Record> result;
  Status status;
  json::ForEachElement(parent.Raw(field), [&](std::string_view element, std::size_t i) {
    Record record = i < list.size() ? std::move(list[i]) : Record{};
    status = overlay(shape::ReadMembers(element, elementShape),
                     Path{&path, key, static_cast<std::ptrdiff_t>(i)}, record);
    result.push_back(std::move(record));
    return status.has_value();
  });
  if (!status) return status;
  list = std::move(result);
  return {};
}

// Each overlay reads the members present in ascending key order, which decides the type
// error reported when several values are wrongly typed.
Status overlayLaunchPreset(const Members& o, const Path& path, LaunchPreset& preset) {
  namespace f = shape::launch_preset;
  if (o.Has(f::kCommand)) TRY(readText(o, f::kCommand, "command", path, preset.Command));
  if (o.Has(f::kId)) TRY(readText(o, f::kId, "id", path, preset.ID));
  if (o.Has(f::kName)) TRY(readText(o, f::kName, "name", path, preset.Name));
  return {};
}

Status overlayProject(const Members& o, const Path& path, Project& project) {
  namespace f = shape::project;
  if (o.Has(f::kCategoryId)) {
    TRY(readOptional(o, f::kCategoryId, "categoryId", path, project.CategoryID));
  }
  if (o.Has(f::kDefaultPresetId)) {
    TRY(readOptional(o, f::kDefaultPresetId, "defaultPresetId", path, project.DefaultPresetID));
  }
  if (o.Has(f::kDescription)) {
    TRY(readText(o, f::kDescription, "description", path, project.Description));
  }
  if (o.Has(f::kEditorId)) {
    TRY(readOptional(o, f::kEditorId, "editorId", path, project.EditorID));
  }
  if (o.Has(f::kIcon)) TRY(readOptional(o, f::kIcon, "icon", path, project.Icon));
  if (o.Has(f::kIconColor)) {
    TRY(readOptional(o, f::kIconColor, "iconColor", path, project.IconColor));
  }
  if (o.Has(f::kId)) TRY(readText(o, f::kId, "id", path, project.ID));
  if (o.Has(f::kPath)) TRY(readText(o, f::kPath, "path", path, project.Path));
  if (o.Has(f::kPresets)) {
    TRY(overlayList(o, f::kPresets, "presets", path, shape::kLaunchPreset, project.Presets,
                    overlayLaunchPreset));
  }
  if (o.Has(f::kTitle)) TRY(readText(o, f::kTitle, "title", path, project.Title));
  if (o.Has(f::kUrl)) TRY(readText(o, f::kUrl, "url", path, project.URL));
  return {};
}

Status overlayCategory(const Members& o, const Path& path, Category& category) {
  namespace f = shape::category;
  if (o.Has(f::kId)) TRY(readText(o, f::kId, "id", path, category.ID));
  if (o.Has(f::kName)) TRY(readText(o, f::kName, "name", path, category.Name));
  return {};
}

Status overlayEditor(const Members& o, const Path& path, Editor& editor) {
  namespace f = shape::editor;
  if (o.Has(f::kArgs)) TRY(readTexts(o, f::kArgs, "args", path, editor.Args));
  if (o.Has(f::kCommand)) TRY(readText(o, f::kCommand, "command", path, editor.Command));
  if (o.Has(f::kId)) TRY(readText(o, f::kId, "id", path, editor.ID));
  if (o.Has(f::kName)) TRY(readText(o, f::kName, "name", path, editor.Name));
  return {};
}

Status overlayTerminalPreset(const Members& o, const Path& path, TerminalPreset& preset) {
  namespace f = shape::terminal_preset;
  if (o.Has(f::kCommand)) TRY(readText(o, f::kCommand, "command", path, preset.Command));
  if (o.Has(f::kId)) TRY(readText(o, f::kId, "id", path, preset.ID));
  if (o.Has(f::kKind)) TRY(readText(o, f::kKind, "kind", path, preset.Kind));
  if (o.Has(f::kName)) TRY(readText(o, f::kName, "name", path, preset.Name));
  return {};
}

Status overlayTerminal(const Members& o, const Path& path, Terminal& terminal) {
  namespace f = shape::terminal;
  if (o.Has(f::kCommand)) {
    TRY(readText(o, f::kCommand, "command", path, terminal.Command));
  }
  if (o.Has(f::kKind)) TRY(readText(o, f::kKind, "kind", path, terminal.Kind));
  return {};
}

Status overlayAppearance(const Members& o, const Path& path, Appearance& appearance) {
  namespace f = shape::appearance;
  if (o.Has(f::kColorMode)) {
    TRY(readText(o, f::kColorMode, "colorMode", path, appearance.ColorMode));
  }
  if (o.Has(f::kInterfaceFont)) {
    TRY(readText(o, f::kInterfaceFont, "interfaceFont", path, appearance.InterfaceFont));
  }
  if (o.Has(f::kLanguage)) {
    TRY(readText(o, f::kLanguage, "language", path, appearance.Language));
  }
  if (o.Has(f::kThemeColor)) {
    TRY(readText(o, f::kThemeColor, "themeColor", path, appearance.ThemeColor));
  }
  return {};
}

Status overlayDocument(const Members& o, const Path& path, Config& config) {
  namespace f = shape::document;
  if (o.Has(f::kAppearance)) {
    TRY(overlayAppearance(shape::ReadMembers(o.Raw(f::kAppearance), shape::kAppearance),
                          Path{&path, "appearance"}, config.Appearance));
  }
  if (o.Has(f::kCategories)) {
    TRY(overlayList(o, f::kCategories, "categories", path, shape::kCategory, config.Categories,
                    overlayCategory));
  }
  if (o.Has(f::kDefaultEditorId)) {
    TRY(readOptional(o, f::kDefaultEditorId, "defaultEditorId", path, config.DefaultEditorID));
  }
  if (o.Has(f::kDefaultTerminalId)) {
    TRY(readOptional(o, f::kDefaultTerminalId, "defaultTerminalId", path,
                     config.DefaultTerminalID));
  }
  if (o.Has(f::kEditors)) {
    TRY(overlayList(o, f::kEditors, "editors", path, shape::kEditor, config.Editors,
                    overlayEditor));
  }
  if (o.Has(f::kProjects)) {
    TRY(overlayList(o, f::kProjects, "projects", path, shape::kProject, config.Projects,
                    overlayProject));
  }
  if (o.Has(f::kTerminal)) {
    // A present "terminal" starts from empty texts, not from the base's "system".
    config.Terminal = Terminal{};
    TRY(overlayTerminal(shape::ReadMembers(o.Raw(f::kTerminal), shape::kTerminal),
                        Path{&path, "terminal"}, config.Terminal));
  }
  if (o.Has(f::kTerminals)) {
    TRY(overlayList(o, f::kTerminals, "terminals", path, shape::kTerminalPreset, config.Terminals,
                    overlayTerminalPreset));
  }
  return {};
}

}  // namespace

Result<Config> Decode(std::string_view bytes) {
  switch (json::CheckDocument(bytes)) {
    case json::Validity::kInvalidUtf8:
      return Fail("config: invalid UTF-8");
    case json::Validity::kInvalidJson:
      return Fail("config: invalid JSON");
    case json::Validity::kValid:
      break;
  }
  const Path root{nullptr, "config"};
  Result<Members> members = shape::Check(bytes, shape::kDocument, root);
  if (!members) return Fail(members.error());
  // Lists absent from the input stay empty, never null: the records' lists start empty.
  Config config = DecodingBase();
  Status status = overlayDocument(*members, root, config);
  if (!status) return Fail(status.error());
  return config;
}

}  // namespace mirol::model
