// The whole of a stream, read by the library's own loop: character iterators compiled at the
// tests' own optimisation cost a call per byte, which on a catalogue of megabytes is seconds.
#pragma once

#include <istream>
#include <sstream>
#include <string>

inline std::string ReadStream(std::istream& in) {
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}
