// The written form of the configuration: fixed key order, every key present, and the escaping
// that keeps the file safe to embed in HTML and JavaScript.
#include <array>
#include <cstdint>
#include <vector>

#include "model/config.h"

namespace mirol::model {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// Length of the valid multi-byte UTF-8 sequence at text[i], or 0.
std::size_t sequenceLength(std::string_view text, std::size_t i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
  auto continuation = [&](std::size_t k) {
    return i + k < text.size() && (byte(k) & 0xC0) == 0x80;
  };
  unsigned char c = byte(0);
  if (c >= 0xC2 && c <= 0xDF) return continuation(1) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    if (!continuation(1) || !continuation(2)) return 0;
    if ((c == 0xE0 && byte(1) < 0xA0) || (c == 0xED && byte(1) > 0x9F)) return 0;
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (!continuation(1) || !continuation(2) || !continuation(3)) return 0;
    if ((c == 0xF0 && byte(1) < 0x90) || (c == 0xF4 && byte(1) > 0x8F)) return 0;
    return 4;
  }
  return 0;
}

// The escape of one ASCII byte, or nullptr when it is written as it is.
constexpr const char* asciiEscape(unsigned char c) {
  switch (c) {
    case '"':
      return "\\\"";
    case '\\':
      return "\\\\";
    case '\b':
      return "\\b";
    case '\f':
      return "\\f";
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    case '\t':
      return "\\t";
    case '<':
      return "\\u003c";
    case '>':
      return "\\u003e";
    case '&':
      return "\\u0026";
    default:
      return nullptr;
  }
}

// Bytes that are written as they are: printable ASCII without an escape of its own. Most text
// is made of them only, so the writer skips over runs of them with one table look-up a byte.
constexpr std::array<bool, 256> kPlainBytes = [] {
  std::array<bool, 256> plain{};
  for (int c = 0x20; c < 0x80; ++c) plain[c] = asciiEscape(static_cast<unsigned char>(c)) == nullptr;
  return plain;
}();

void writeString(std::string_view text, std::string& out) {
  out += '"';
  std::size_t plainFrom = 0;
  auto flush = [&](std::size_t upTo) { out.append(text.substr(plainFrom, upTo - plainFrom)); };
  for (std::size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (kPlainBytes[c]) {
      ++i;
      continue;
    }
    if (c >= 0x80) {
      std::size_t n = sequenceLength(text, i);
      // U+2028 and U+2029 end a line in JavaScript.
      bool separator = n == 3 && c == 0xE2 && text[i + 1] == '\x80' &&
                       (text[i + 2] == '\xA8' || text[i + 2] == '\xA9');
      if (n != 0 && !separator) {
        i += n;
        continue;
      }
      flush(i);
      // A byte that is not UTF-8 would make the file undecodable: write U+FFFD instead.
      out += n == 0 ? "\\ufffd" : (text[i + 2] == '\xA8' ? "\\u2028" : "\\u2029");
      i += n == 0 ? 1 : n;
      plainFrom = i;
      continue;
    }
    const char* escape = asciiEscape(c);
    if (escape == nullptr && c >= 0x20) {
      ++i;
      continue;
    }
    flush(i);
    if (escape != nullptr) {
      out += escape;
    } else {
      out += "\\u00";
      out += kHexDigits[c >> 4];
      out += kHexDigits[c & 0xF];
    }
    plainFrom = ++i;
  }
  flush(text.size());
  out += '"';
}

// Writes nested objects and arrays with or without indentation; empty containers stay "{}"
// and "[]".
class Writer {
 public:
  explicit Writer(bool indented) : indented_(indented) {}

  void BeginObject() { open('{'); }
  void EndObject() { close('}'); }
  void BeginArray() { open('['); }
  void EndArray() { close(']'); }

  // Keys are the document's own names, plain ASCII that needs no escaping.
  void Key(std::string_view key) {
    next();
    out_ += '"';
    out_.append(key);
    out_.append(indented_ ? "\": " : "\":");
    afterKey_ = true;
  }
  void String(std::string_view text) {
    next();
    writeString(text, out_);
  }
  void Optional(const OptionalText& text) {
    if (text) {
      String(*text);
    } else {
      next();
      out_ += "null";
    }
  }

  std::string Take() { return std::move(out_); }

 private:
  // Placement of the next key or value: after a key it follows at once; otherwise it is
  // separated from its predecessor by a comma and starts a new line.
  void next() {
    if (afterKey_) {
      afterKey_ = false;
      return;
    }
    if (empty_.empty()) return;
    if (!empty_.back()) out_ += ',';
    empty_.back() = false;
    newline();
  }
  void open(char bracket) {
    next();
    out_ += bracket;
    empty_.push_back(true);
  }
  void close(char bracket) {
    bool wasEmpty = empty_.back();
    empty_.pop_back();
    if (!wasEmpty) newline();
    out_ += bracket;
  }
  void newline() {
    if (!indented_) return;
    out_ += '\n';
    out_.append(2 * empty_.size(), ' ');
  }

  bool indented_;
  bool afterKey_ = false;
  std::vector<bool> empty_;  // per open container: nothing written into it yet
  std::string out_;
};

void writeTextField(Writer& w, std::string_view key, std::string_view text) {
  w.Key(key);
  w.String(text);
}

void writeOptionalField(Writer& w, std::string_view key, const OptionalText& text) {
  w.Key(key);
  w.Optional(text);
}

template <typename Record, typename WriteRecord>
void writeList(Writer& w, std::string_view key, const std::vector<Record>& list,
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

void writeConfig(Writer& w, const Config& config) {
  w.BeginObject();
  writeList(w, "projects", config.Projects, writeProject);
  writeList(w, "categories", config.Categories, writeCategory);
  writeList(w, "editors", config.Editors, writeEditor);
  writeOptionalField(w, "defaultEditorId", config.DefaultEditorID);
  writeList(w, "terminals", config.Terminals, writeTerminalPreset);
  writeOptionalField(w, "defaultTerminalId", config.DefaultTerminalID);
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
  Writer w(indented);
  write(w, record);
  return w.Take();
}

}  // namespace

std::string SerializeIndented(const Config& config) { return serialize(config, true, writeConfig); }
std::string SerializeCompact(const Config& config) { return serialize(config, false, writeConfig); }
std::string SerializeCompact(const Project& project) {
  return serialize(project, false, writeProject);
}
std::string SerializeCompact(const Category& category) {
  return serialize(category, false, writeCategory);
}
std::string SerializeCompact(const Editor& editor) { return serialize(editor, false, writeEditor); }

}  // namespace mirol::model
