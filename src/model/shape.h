#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

// The shape rules of the configuration document: which keys each object must have, may have
// and may not set to null, and the two checking passes that apply them to raw JSON.
namespace mirol::model::shape {

enum class Nest : std::uint8_t { kNone, kObject, kArray };

struct Shape;

struct Field {
  std::string_view key;
  bool required;
  bool nonNull;
  Nest nest;
  const Shape* nested;  // for kObject (the object's shape) and kArray (each element's shape)
};

inline constexpr std::size_t kMaxFields = 11;

struct Shape {
  // In ascending key order, the member order of the canonical form; the overlay reads the
  // members in this order, so it also decides which wrongly typed value is reported first.
  std::span<const Field> fields = {};
  // Field indexes in the order in which their checks run.
  std::span<const int> required = {};
  std::span<const int> nonNull = {};
  std::span<const int> objects = {};
  std::span<const int> arrays = {};
  // The editor's "args": an array of texts without null elements (-1 elsewhere).
  int textArray = -1;

  // The index of the permitted key, or -1 for a key outside the model.
  int Find(std::string_view key) const;
};

extern const Shape kDocument;
extern const Shape kProject;
extern const Shape kLaunchPreset;
extern const Shape kCategory;
extern const Shape kEditor;
extern const Shape kTerminalPreset;
extern const Shape kTerminal;
extern const Shape kAppearance;

// Field indexes of every shape, in the ascending key order of its field list.
namespace document {
enum : int {
  kAppearance,
  kCategories,
  kDefaultEditorId,
  kDefaultTerminalId,
  kEditors,
  kProjects,
  kTerminal,
  kTerminals,
  kCount
};
}
namespace project {
enum : int {
  kCategoryId,
  kDefaultPresetId,
  kDescription,
  kEditorId,
  kIcon,
  kIconColor,
  kId,
  kPath,
  kPresets,
  kTitle,
  kUrl,
  kCount
};
}
namespace launch_preset {
enum : int { kCommand, kId, kName, kCount };
}
namespace category {
enum : int { kId, kName, kCount };
}
namespace editor {
enum : int { kArgs, kCommand, kId, kName, kCount };
}
namespace terminal_preset {
enum : int { kCommand, kId, kKind, kName, kCount };
}
namespace terminal {
enum : int { kCommand, kKind, kCount };
}
namespace appearance {
enum : int { kColorMode, kInterfaceFont, kLanguage, kThemeColor, kCount };
}

// Where a value sits: "config", "config.terminal", "config.projects[3]". Built as a chain on
// the stack and only turned into text when an error needs it.
struct Path {
  const Path* parent = nullptr;
  std::string_view key;
  std::ptrdiff_t index = -1;  // set for an array element

  std::string Render() const;
  // Render() + "." + key.
  std::string Member(std::string_view key) const;
};

// The permitted members of one object, as raw JSON text (white space around the value
// trimmed), with the canonical forms of its nested objects and array elements.
struct CanonicalObject {
  std::array<std::string_view, kMaxFields> members{};  // empty when the key is absent
  std::vector<CanonicalObject> children;
  std::array<std::uint32_t, kMaxFields> firstChild{};
  std::array<std::uint32_t, kMaxFields> childCount{};

  bool Has(int field) const { return !members[field].empty(); }
  std::string_view Raw(int field) const { return members[field]; }
  // The nested object (one) or the array elements (in order) of a field with a nested shape.
  std::span<const CanonicalObject> Children(int field) const {
    return {children.data() + firstChild[field], childCount[field]};
  }
};

// The canonical pass over one raw JSON value that must be an object of the given shape:
// keeps the permitted members, drops the others, and rejects duplicate permitted keys, bad
// surrogate escapes and nested values of the wrong kind. Member errors come in document order;
// nested objects and arrays are examined after all members of their parent were read.
Status Canonicalize(std::string_view raw, const Shape& shape, const Path& path,
                    CanonicalObject& out);

// The shape pass over a canonical object: required keys, null where null is not allowed, and
// the editor's argument list.
Status ValidateShape(const CanonicalObject& object, const Shape& shape, const Path& path);

}  // namespace mirol::model::shape
