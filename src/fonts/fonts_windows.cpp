#include <windows.h>

#include <cstdint>

#include "core/text.h"
#include "fonts/catalog.h"

namespace mirol::fonts {
namespace {

// The system's LOGFONTW, field by field.
struct logFontW {
  std::int32_t Height, Width, Escapement, Orientation, Weight;
  std::uint8_t Italic, Underline, StrikeOut, CharSet, OutPrecision, ClipPrecision, Quality,
      PitchAndFamily;
  wchar_t FaceName[LF_FACESIZE];
};
static_assert(sizeof(logFontW) == sizeof(LOGFONTW));

// Text of a fixed-size UTF-16 field, up to its first NUL, trimmed.
std::string fieldText(const wchar_t* field, std::size_t capacity) {
  std::size_t length = 0;
  while (length < capacity && field[length] != L'\0') ++length;
  return std::string(TrimSpace(FromUtf16({field, length})));
}

int CALLBACK collect(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM context) {
  auto& groups = *reinterpret_cast<std::vector<NameGroup>*>(context);
  const auto* entry = reinterpret_cast<const ENUMLOGFONTEXW*>(font);
  std::string face = fieldText(entry->elfLogFont.lfFaceName, LF_FACESIZE);
  std::string full = fieldText(entry->elfFullName, LF_FULLFACESIZE);
  // "@" marks the vertical-writing variant of a face.
  if (face.empty() || face.front() == '@') return 1;
  NameGroup group{face};
  if (!full.empty() && full != face) group.push_back(std::move(full));
  groups.push_back(std::move(group));
  return 1;
}

}  // namespace

Result<std::vector<NameGroup>> loadSystemFamilies() {
  HDC screen = GetDC(nullptr);
  if (screen == nullptr) return Fail("unable to get a device context for font enumeration");
  std::vector<NameGroup> groups;
  groups.reserve(128);
  logFontW query{};
  query.CharSet = DEFAULT_CHARSET;
  // The enumeration calls back on this thread before it returns, so the list needs no lock.
  EnumFontFamiliesExW(screen, reinterpret_cast<LOGFONTW*>(&query), collect,
                      reinterpret_cast<LPARAM>(&groups), 0);
  ReleaseDC(nullptr, screen);
  if (groups.empty()) return Fail("no installed font families found");
  return groups;
}

}  // namespace mirol::fonts
