#include "model/shape.h"

#include <algorithm>

#include "model/json_scanner.h"

namespace mirol::model::shape {
namespace {

constexpr Field text(std::string_view key, bool required = false) {
  return {key, required, true, Nest::kNone, nullptr};
}
constexpr Field optionalText(std::string_view key) {
  return {key, false, false, Nest::kNone, nullptr};
}
constexpr Field object(std::string_view key, const Shape* nested) {
  return {key, false, true, Nest::kObject, nested};
}
constexpr Field array(std::string_view key, const Shape* nested) {
  return {key, false, true, Nest::kArray, nested};
}
constexpr bool kRequired = true;

constexpr Field kDocumentFields[] = {
    object("appearance", &kAppearance), array("categories", &kCategory),
    optionalText("defaultEditorId"),    optionalText("defaultTerminalId"),
    array("editors", &kEditor),         array("projects", &kProject),
    object("terminal", &kTerminal),     array("terminals", &kTerminalPreset),
};
constexpr int kDocumentNonNull[] = {document::kProjects, document::kCategories,
                                    document::kEditors,  document::kTerminals,
                                    document::kTerminal, document::kAppearance};
constexpr int kDocumentObjects[] = {document::kTerminal, document::kAppearance};
constexpr int kDocumentArrays[] = {document::kProjects, document::kCategories, document::kEditors,
                                   document::kTerminals};

constexpr Field kProjectFields[] = {
    optionalText("categoryId"),
    optionalText("defaultPresetId"),
    text("description"),
    optionalText("editorId"),
    optionalText("icon"),
    optionalText("iconColor"),
    text("id", kRequired),
    text("path", kRequired),
    array("presets", &kLaunchPreset),
    text("title", kRequired),
    text("url"),
};
constexpr int kProjectRequired[] = {project::kId, project::kTitle, project::kPath};
constexpr int kProjectNonNull[] = {project::kId,          project::kTitle, project::kPath,
                                   project::kDescription, project::kUrl,   project::kPresets};
constexpr int kProjectArrays[] = {project::kPresets};

constexpr Field kLaunchPresetFields[] = {
    text("command", kRequired),
    text("id", kRequired),
    text("name", kRequired),
};
constexpr int kLaunchPresetRequired[] = {launch_preset::kId, launch_preset::kName,
                                         launch_preset::kCommand};

constexpr Field kCategoryFields[] = {text("id", kRequired), text("name", kRequired)};
constexpr int kCategoryRequired[] = {category::kId, category::kName};

// "args" is not a nested shape: it is checked as one raw value, then by its own rule.
constexpr Field kEditorFields[] = {
    text("args"),
    text("command", kRequired),
    text("id", kRequired),
    text("name", kRequired),
};
constexpr int kEditorRequired[] = {editor::kId, editor::kName, editor::kCommand};
constexpr int kEditorNonNull[] = {editor::kId, editor::kName, editor::kCommand, editor::kArgs};

constexpr Field kTerminalPresetFields[] = {
    text("command"),
    text("id", kRequired),
    text("kind"),
    text("name", kRequired),
};
constexpr int kTerminalPresetRequired[] = {terminal_preset::kId, terminal_preset::kName};
constexpr int kTerminalPresetNonNull[] = {terminal_preset::kId, terminal_preset::kName,
                                          terminal_preset::kKind, terminal_preset::kCommand};

constexpr Field kTerminalFields[] = {text("command"), text("kind")};
constexpr int kTerminalNonNull[] = {terminal::kKind, terminal::kCommand};

constexpr Field kAppearanceFields[] = {
    text("colorMode"),
    text("interfaceFont"),
    text("language"),
    text("themeColor"),
};
constexpr int kAppearanceNonNull[] = {appearance::kThemeColor, appearance::kInterfaceFont,
                                      appearance::kColorMode, appearance::kLanguage};

template <std::size_t N>
constexpr bool ascending(const Field (&fields)[N]) {
  for (std::size_t i = 1; i < N; ++i) {
    if (!(fields[i - 1].key < fields[i].key)) return false;
  }
  return N <= kMaxFields;
}
static_assert(ascending(kDocumentFields) && std::size(kDocumentFields) == document::kCount);
static_assert(ascending(kProjectFields) && std::size(kProjectFields) == project::kCount);
static_assert(ascending(kLaunchPresetFields) &&
              std::size(kLaunchPresetFields) == launch_preset::kCount);
static_assert(ascending(kCategoryFields) && std::size(kCategoryFields) == category::kCount);
static_assert(ascending(kEditorFields) && std::size(kEditorFields) == editor::kCount);
static_assert(ascending(kTerminalPresetFields) &&
              std::size(kTerminalPresetFields) == terminal_preset::kCount);
static_assert(ascending(kTerminalFields) && std::size(kTerminalFields) == terminal::kCount);
static_assert(ascending(kAppearanceFields) && std::size(kAppearanceFields) == appearance::kCount);

// A key spelled with escapes is the same key as its plain spelling.
std::string_view keyText(std::string_view token, std::string& buffer) {
  if (token.find('\\') == std::string_view::npos) return token.substr(1, token.size() - 2);
  buffer.clear();
  json::AppendUnescaped(token, buffer);
  return buffer;
}

Status failAt(std::string where, std::string_view what) {
  where += ": ";
  where += what;
  return Fail(std::move(where));
}

Status canonicalizeArray(const Field& field, const Path& path, CanonicalObject& out, int index) {
  std::string_view value = out.members[index];
  if (json::KindOf(value) != json::Kind::kArray) {
    return failAt(path.Member(field.key), "expected array");
  }
  out.firstChild[index] = static_cast<std::uint32_t>(out.children.size());
  Status status;
  json::ForEachElement(value, [&](std::string_view element, std::size_t i) {
    Path elementPath{&path, field.key, static_cast<std::ptrdiff_t>(i)};
    out.children.emplace_back();
    status = Canonicalize(element, *field.nested, elementPath, out.children.back());
    return status.has_value();
  });
  out.childCount[index] = static_cast<std::uint32_t>(out.children.size()) - out.firstChild[index];
  return status;
}

Status validateTextArray(const CanonicalObject& object, const Shape& shape, const Path& path) {
  std::string_view key = shape.fields[shape.textArray].key;
  std::string_view value = object.Raw(shape.textArray);
  if (json::KindOf(value) != json::Kind::kArray) return failAt(path.Member(key), "expected array");
  Status status;
  json::ForEachElement(value, [&](std::string_view element, std::size_t i) {
    if (element != "null") return true;
    status = failAt(path.Member(key) + "[" + std::to_string(i) + "]", "null is not allowed");
    return false;
  });
  return status;
}

}  // namespace

const Shape kDocument{.fields = kDocumentFields,
                      .nonNull = kDocumentNonNull,
                      .objects = kDocumentObjects,
                      .arrays = kDocumentArrays};
const Shape kProject{.fields = kProjectFields,
                     .required = kProjectRequired,
                     .nonNull = kProjectNonNull,
                     .arrays = kProjectArrays};
const Shape kLaunchPreset{.fields = kLaunchPresetFields,
                          .required = kLaunchPresetRequired,
                          .nonNull = kLaunchPresetRequired};
const Shape kCategory{
    .fields = kCategoryFields, .required = kCategoryRequired, .nonNull = kCategoryRequired};
const Shape kEditor{.fields = kEditorFields,
                    .required = kEditorRequired,
                    .nonNull = kEditorNonNull,
                    .textArray = editor::kArgs};
const Shape kTerminalPreset{.fields = kTerminalPresetFields,
                            .required = kTerminalPresetRequired,
                            .nonNull = kTerminalPresetNonNull};
const Shape kTerminal{.fields = kTerminalFields, .nonNull = kTerminalNonNull};
const Shape kAppearance{.fields = kAppearanceFields, .nonNull = kAppearanceNonNull};

int Shape::Find(std::string_view key) const {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].key == key) return static_cast<int>(i);
  }
  return -1;
}

std::string Path::Render() const {
  std::string out;
  if (parent != nullptr) {
    out = parent->Render();
    out += '.';
  }
  out += key;
  if (index >= 0) {
    out += '[';
    out += std::to_string(index);
    out += ']';
  }
  return out;
}

std::string Path::Member(std::string_view member) const {
  std::string out = Render();
  out += '.';
  out += member;
  return out;
}

Status Canonicalize(std::string_view raw, const Shape& shape, const Path& path,
                    CanonicalObject& out) {
  json::Cursor cursor(raw);
  cursor.SkipSpace();
  if (cursor.Peek() != '{') return failAt(path.Render(), "expected object");
  cursor.Advance();
  std::string keyBuffer;
  for (;;) {
    cursor.SkipSpace();
    char c = cursor.Peek();
    if (c == '\0' || c == '}' || c == ']') break;
    if (c == ',') {
      cursor.Advance();
      continue;
    }
    if (c != '"') return failAt(path.Render(), "expected field name");
    std::string_view key = keyText(cursor.ReadString(), keyBuffer);
    cursor.SkipSpace();
    cursor.Advance();  // ':'
    std::string_view value = cursor.ReadValue();
    int index = shape.Find(key);
    if (index < 0) continue;  // not part of the model: dropped unchecked
    const Field& field = shape.fields[index];
    // Values with a nested shape are checked member by member further down instead.
    if (field.nest == Nest::kNone && !json::ValidSurrogates(value)) {
      return failAt(path.Member(field.key), "invalid Unicode escape");
    }
    if (out.Has(index)) return failAt(path.Member(field.key), "duplicate field");
    out.members[index] = value;
  }

  for (int index : shape.objects) {
    if (!out.Has(index)) continue;
    const Field& field = shape.fields[index];
    out.firstChild[index] = static_cast<std::uint32_t>(out.children.size());
    out.childCount[index] = 1;
    out.children.emplace_back();
    Status status = Canonicalize(out.members[index], *field.nested, Path{&path, field.key},
                                 out.children.back());
    if (!status) return status;
  }
  for (int index : shape.arrays) {
    if (!out.Has(index)) continue;
    Status status = canonicalizeArray(shape.fields[index], path, out, index);
    if (!status) return status;
  }
  return {};
}

Status ValidateShape(const CanonicalObject& object, const Shape& shape, const Path& path) {
  for (int index : shape.required) {
    if (!object.Has(index))
      return failAt(path.Member(shape.fields[index].key), "missing required field");
  }
  for (int index : shape.nonNull) {
    if (object.Raw(index) == "null") {
      return failAt(path.Member(shape.fields[index].key), "null is not allowed");
    }
  }
  for (int index : shape.objects) {
    if (!object.Has(index)) continue;
    const Field& field = shape.fields[index];
    Status status =
        ValidateShape(object.Children(index).front(), *field.nested, Path{&path, field.key});
    if (!status) return status;
  }
  for (int index : shape.arrays) {
    if (!object.Has(index)) continue;
    const Field& field = shape.fields[index];
    std::span<const CanonicalObject> elements = object.Children(index);
    for (std::size_t i = 0; i < elements.size(); ++i) {
      Status status = ValidateShape(elements[i], *field.nested,
                                    Path{&path, field.key, static_cast<std::ptrdiff_t>(i)});
      if (!status) return status;
    }
  }
  if (shape.textArray >= 0 && object.Has(shape.textArray)) {
    return validateTextArray(object, shape, path);
  }
  return {};
}

}  // namespace mirol::model::shape
