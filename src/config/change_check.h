#pragma once

#include <optional>
#include <string_view>

#include "core/result.h"
#include "model/config.h"

namespace mirol::config {

// The strict check of a changed document, given its written form: what decoding those bytes
// would give, or its error. A document built in memory always has the shape the decoder asks
// for, and the writer keeps every text as it is unless it is not UTF-8 (then it writes the
// replacement escape); so while the bytes hold no replacement escape, the decode would give
// back the document itself, and the whole catalogue need not be decoded again for each change.
// Text from outside (start-up, import, the page's whole-document saves) is decoded before it
// becomes a document, so it never reaches here unchecked.
// Answers no document when decoding would give back the document itself (so that it need not be
// copied), the decoded document when it differs (repaired text), or the decoder's error.
Result<std::optional<model::Config>> CheckChanged(std::string_view bytes);

}  // namespace mirol::config
