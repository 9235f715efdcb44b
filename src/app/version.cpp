/*
 * Streams a property list through expat and pulls out one string value without building a tree.
 * plistVersion owns the parser and a Walk, which the callbacks share through expat's user data:
 * onStart and onEnd move its phase, onText collects text. The walk either stores an outcome and
 * stops the parser, or runs to the end of the input without one.
 */
#include "app/version.h"

#include <expat.h>

#include <cstring>
#include <optional>

namespace mirol::app {

namespace {

// The walk: find <key>CFBundleShortVersionString</key>, then the very next start element
// must be <string>, whose text is the version.
struct Walk {
  XML_Parser parser = nullptr;
  // A key element moves Scanning to InKey; its end tag leads to WantValue if the text matches
  // exactly, else back to Scanning. A string element then leads from WantValue to InValue.
  enum class Phase { Scanning, InKey, WantValue, InValue } phase = Phase::Scanning;
  int depth = 0;  // nesting inside the element whose text is collected
  std::string text;
  bool sawElement = false;
  std::optional<Result<std::string>> outcome;

  // Stopping with XML_FALSE cannot be resumed and makes XML_Parse report an error, so the stored
  // outcome is what carries the answer out.
  void finish(Result<std::string> result) {
    outcome = std::move(result);
    XML_StopParser(parser, XML_FALSE);
  }
};

void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char**) {
  auto* walk = static_cast<Walk*>(data);
  walk->sawElement = true;
  switch (walk->phase) {
    case Walk::Phase::Scanning:
      if (std::strcmp(name, "key") == 0) {
        walk->phase = Walk::Phase::InKey;
        walk->depth = 0;
        walk->text.clear();
      }
      break;
    case Walk::Phase::WantValue:
      if (std::strcmp(name, "string") != 0) {
        walk->finish(Fail("application version is not a string"));
        return;
      }
      walk->phase = Walk::Phase::InValue;
      walk->depth = 0;
      walk->text.clear();
      break;
    case Walk::Phase::InKey:
    case Walk::Phase::InValue:
      // A nested element does not end the collection, and its text counts too: a key holding "A"
      // and a child holding "B" takes depth through 0, 1, 0 and collects "AB".
      ++walk->depth;
      break;
  }
}

bool blank(const std::string& text) {
  return text.find_first_not_of(" \t\n\r\v\f") == std::string::npos;
}

void XMLCALL onEnd(void* data, const XML_Char*) {
  auto* walk = static_cast<Walk*>(data);
  if (walk->phase != Walk::Phase::InKey && walk->phase != Walk::Phase::InValue) return;
  if (walk->depth > 0) {
    --walk->depth;
    return;
  }
  if (walk->phase == Walk::Phase::InKey) {
    walk->phase = walk->text == "CFBundleShortVersionString" ? Walk::Phase::WantValue
                                                               : Walk::Phase::Scanning;
    return;
  }
  if (blank(walk->text)) {
    walk->finish(Fail("application version is empty"));
  } else {
    walk->finish(walk->text);
  }
}

// Expat may deliver one run of text in several calls and does not null-terminate it, hence the
// append with an explicit length.
void XMLCALL onText(void* data, const XML_Char* text, int length) {
  auto* walk = static_cast<Walk*>(data);
  if (walk->phase == Walk::Phase::InKey || walk->phase == Walk::Phase::InValue) {
    walk->text.append(text, static_cast<std::size_t>(length));
  }
}

}  // namespace

Result<std::string> plistVersion(std::string_view bytes) {
  Walk walk;
  walk.parser = XML_ParserCreate(nullptr);
  XML_SetUserData(walk.parser, &walk);
  XML_SetElementHandler(walk.parser, onStart, onEnd);
  XML_SetCharacterDataHandler(walk.parser, onText);
  XML_Status status =
      XML_Parse(walk.parser, bytes.data(), static_cast<int>(bytes.size()), XML_TRUE);
  // The error code and line live in the parser, so both are read before it is freed.
  XML_Error code = XML_GetErrorCode(walk.parser);
  XML_Size line = XML_GetCurrentLineNumber(walk.parser);
  XML_ParserFree(walk.parser);

  // Comes before the status check because a deliberate stop also shows up there as an error.
  if (walk.outcome) return *walk.outcome;
  // A document with no element at all is simply an input that ended.
  if (status == XML_STATUS_OK || (code == XML_ERROR_NO_ELEMENTS && !walk.sawElement)) {
    return Fail("application version missing from build plist");
  }
  Error cause(fmt::format("XML syntax error on line {}: {}", line, XML_ErrorString(code)));
  return Fail(Error::WithCause("read build plist: " + cause.Message(), cause));
}

Result<std::string> appVersion() { return plistVersion(buildPlist()); }

}  // namespace mirol::app
