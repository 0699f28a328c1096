// JSON text as the programs write it.
#pragma once

#include <string>

namespace tessel {

// The text of a JSON value (nlohmann::json or ordered_json), indented by the given number of
// spaces. Words and file names are bytes that need not be UTF-8 (a Latin-1 corpus, say); JSON
// must be, so each invalid byte is written as U+FFFD instead of failing the whole output. The ids
// written beside the words stay exact.
template <class Json>
std::string jsonText(const Json& value, int indent) {
    return value.dump(indent, ' ', false, Json::error_handler_t::replace);
}

}  // namespace tessel
