// The written form of the configuration: fixed key order, every key present, and the escaping
// that keeps the file safe to embed in HTML and JavaScript.
#include <algorithm>
#include <array>
#include <cstring>
#include <cstdint>
#include <string_view>

#include "core/text.h"
#include "model/config.h"

namespace mirol::model {
namespace {

// Containers nest at most this deep: the document, a list, a record, a record's list, and one
// of its records.
constexpr int kMaxDepth = 8;

// A line break and the deepest indentation, of which a prefix starts each line.
constexpr std::string_view kLineStart = "\n                ";
static_assert(kLineStart.size() == 1 + 2 * kMaxDepth);

// Writes nested objects and arrays with or without indentation straight into one buffer;
// empty containers stay "{}" and "[]". The buffer is used as raw storage, grown ahead of each
// piece, and cut to what was written at the end.
class Writer {
 public:
  Writer(std::string& out, bool indented) : out_(out), indented_(indented) {
    // The buffer's whole capacity is writable; only what it did not hold before is filled.
    out_.resize(std::max(out_.capacity(), kFirstCapacity));
    cur_ = out_.data();
    end_ = cur_ + out_.size();
  }
  ~Writer() { out_.resize(static_cast<std::size_t>(cur_ - out_.data())); }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  void BeginObject() { open('{'); }
  void EndObject() { close('}'); }
  void BeginArray() { open('['); }
  void EndArray() { close(']'); }

  // Keys are the document's own names, plain ASCII that needs no escaping; as literals their
  // length is known here, and so is the copy.
  template <std::size_t N>
  void Key(const char (&key)[N]) {
    next();
    room(N + 3);
    *cur_++ = '"';
    std::memcpy(cur_, key, N - 1);
    cur_ += N - 1;
    *cur_++ = '"';
    *cur_++ = ':';
    if (indented_) *cur_++ = ' ';
    afterKey_ = true;
  }
  void String(std::string_view text) {
    next();
    room(JsonStringBound(text.size()));
    cur_ = WriteJsonString(cur_, text);
  }
  void Optional(const OptionalText& text) {
    if (text) {
      String(*text);
    } else {
      literal("null");
    }
  }

  void Bool(bool value) { literal(value ? "true" : "false"); }

 private:
  static constexpr std::size_t kFirstCapacity = 512;

  void literal(std::string_view text) {
    next();
    room(text.size());
    put(text);
  }
  void put(std::string_view text) {
    std::memcpy(cur_, text.data(), text.size());
    cur_ += text.size();
  }
  void room(std::size_t bytes) {
    if (static_cast<std::size_t>(end_ - cur_) < bytes) grow(bytes);
  }
  [[gnu::noinline]] void grow(std::size_t bytes) {
    const std::size_t used = static_cast<std::size_t>(cur_ - out_.data());
    out_.resize(std::max(2 * out_.size(), used + bytes));
    cur_ = out_.data() + used;
    end_ = out_.data() + out_.size();
  }

  // Placement of the next key or value: after a key it follows at once; otherwise it is
  // separated from its predecessor by a comma and starts a new line.
  void next() {
    if (afterKey_) {
      afterKey_ = false;
      return;
    }
    if (depth_ == 0) return;
    room(1 + kLineStart.size());
    if (!empty_[depth_ - 1]) *cur_++ = ',';
    empty_[depth_ - 1] = false;
    newline();
  }
  void open(char bracket) {
    next();
    room(1);
    *cur_++ = bracket;
    empty_[depth_++] = true;
  }
  void close(char bracket) {
    room(1 + kLineStart.size());
    const bool wasEmpty = empty_[--depth_];
    if (!wasEmpty) newline();
    *cur_++ = bracket;
  }
  // Needs room for kLineStart.
  void newline() {
    if (indented_) put(kLineStart.substr(0, 1 + 2 * static_cast<std::size_t>(depth_)));
  }

  std::string& out_;
  char* cur_;
  char* end_;
  bool indented_;
  bool afterKey_ = false;
  int depth_ = 0;
  std::array<bool, kMaxDepth> empty_{};  // per open container: nothing written into it yet
};

template <std::size_t N>
void writeTextField(Writer& w, const char (&key)[N], std::string_view text) {
  w.Key(key);
  w.String(text);
}

template <std::size_t N>
void writeOptionalField(Writer& w, const char (&key)[N], const OptionalText& text) {
  w.Key(key);
  w.Optional(text);
}

template <std::size_t N, typename Record, typename WriteRecord>
void writeList(Writer& w, const char (&key)[N], const std::vector<Record>& list,
               WriteRecord writeRecord) {
  w.Key(key);
  w.BeginArray();
  for (const Record& record : list) writeRecord(w, record);
  w.EndArray();
}

void writeLaunchPreset(Writer& w, const LaunchPreset& preset) {
  w.BeginObject();
  writeTextField(w, "id", preset.ID);
  writeTextField(w, "name", preset.Name);
  writeTextField(w, "command", preset.Command);
  w.EndObject();
}

void writeProject(Writer& w, const Project& project) {
  w.BeginObject();
  writeTextField(w, "id", project.ID);
  writeTextField(w, "title", project.Title);
  writeTextField(w, "description", project.Description);
  writeTextField(w, "path", project.Path);
  writeTextField(w, "url", project.URL);
  writeOptionalField(w, "icon", project.Icon);
  writeOptionalField(w, "iconColor", project.IconColor);
  writeOptionalField(w, "editorId", project.EditorID);
  writeOptionalField(w, "categoryId", project.CategoryID);
  writeList(w, "presets", project.Presets, writeLaunchPreset);
  writeOptionalField(w, "defaultPresetId", project.DefaultPresetID);
  if (project.Pinned) {
    w.Key("pinned");
    w.Bool(true);
  }
  w.EndObject();
}

void writeCategory(Writer& w, const Category& category) {
  w.BeginObject();
  writeTextField(w, "id", category.ID);
  writeTextField(w, "name", category.Name);
  w.EndObject();
}

void writeEditor(Writer& w, const Editor& editor) {
  w.BeginObject();
  writeTextField(w, "id", editor.ID);
  writeTextField(w, "name", editor.Name);
  writeTextField(w, "command", editor.Command);
  w.Key("args");
  w.BeginArray();
  // Elements have no key, so each String call places its own comma and line break.
  for (const std::string& arg : editor.Args) w.String(arg);
  w.EndArray();
  w.EndObject();
}

void writeTerminalPreset(Writer& w, const TerminalPreset& preset) {
  w.BeginObject();
  writeTextField(w, "id", preset.ID);
  writeTextField(w, "name", preset.Name);
  writeTextField(w, "kind", preset.Kind);
  writeTextField(w, "command", preset.Command);
  w.EndObject();
}

// Top-level lists and settings are written whatever they contain, so a reader finds each key even
// when its list is empty or its text is missing.
void writeConfig(Writer& w, const Config& config) {
  w.BeginObject();
  writeList(w, "projects", config.Projects, writeProject);
  writeList(w, "categories", config.Categories, writeCategory);
  writeList(w, "editors", config.Editors, writeEditor);
  writeOptionalField(w, "defaultEditorId", config.DefaultEditorID);
  writeList(w, "terminals", config.Terminals, writeTerminalPreset);
  writeOptionalField(w, "defaultTerminalId", config.DefaultTerminalID);
  // A single nested object is opened directly after its key; the pending key flag keeps its brace
  // on the key's line.
  w.Key("terminal");
  w.BeginObject();
  writeTextField(w, "kind", config.Terminal.Kind);
  writeTextField(w, "command", config.Terminal.Command);
  w.EndObject();
  w.Key("appearance");
  w.BeginObject();
  writeTextField(w, "themeColor", config.Appearance.ThemeColor);
  writeTextField(w, "interfaceFont", config.Appearance.InterfaceFont);
  writeTextField(w, "colorMode", config.Appearance.ColorMode);
  writeTextField(w, "language", config.Appearance.Language);
  w.EndObject();
  w.EndObject();
}

template <typename Record>
std::string serialize(const Record& record, bool indented, void (*write)(Writer&, const Record&)) {
  std::string out;
  {
    Writer w(out, indented);
    write(w, record);
  }
  return out;
}

}  // namespace

std::string SerializeIndented(const Config& config) { return serialize(config, true, writeConfig); }
void SerializeIndentedInto(const Config& config, std::string& out) {
  Writer w(out, true);
  writeConfig(w, config);
}
std::string SerializeCompact(const Config& config) { return serialize(config, false, writeConfig); }
std::string SerializeCompact(const Project& project) {
  return serialize(project, false, writeProject);
}
std::string SerializeCompact(const Category& category) {
  return serialize(category, false, writeCategory);
}
std::string SerializeCompact(const Editor& editor) { return serialize(editor, false, writeEditor); }

}  // namespace mirol::model
