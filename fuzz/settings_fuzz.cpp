// libFuzzer target for the settings file reader, parse_stored: the bytes of
// server.json are anyone's who can write the user's data folder.
//
// Whatever the bytes, the record they read as must write back to bytes that
// read as the same record, and writing that again must give the same bytes.
// A record that is not empty must be what a plain JSON reading of the same
// bytes finds in "url" and "zoom", and the zoom the main window starts with
// is always a zoom level.

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "invariant.h"
#include "server/settings_file.h"
#include "window/zoom_ladder.h"

namespace {

using kestrow::fuzz::require;
using Json = nlohmann::json;

// Whether the member `key` of `document` is what the record holds: a value
// of the record is the member's, and an absent one is a missing or null member.
template <typename Value>
bool member_matches(const Json& document, const char* key, const std::optional<Value>& held) {
  const auto found = document.find(key);
  if (!held) return found == document.end() || found->is_null();
  if (found == document.end()) return false;
  if constexpr (std::is_same_v<Value, double>) {
    return found->is_number() && found->template get<double>() == *held;
  } else {
    return found->is_string() && found->template get<std::string>() == *held;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kestrow;
  const std::string_view bytes = fuzz::text_of(data, size);
  const Stored stored = parse_stored(bytes);

  const std::string written = serialize_stored(stored);
  const Stored again = parse_stored(written);
  require(again == stored, "the record writes back as bytes that read as another record", written);
  require(serialize_stored(again) == written, "writing the record read back gives other bytes",
          written);

  if (stored != Stored{}) {
    const Json document = Json::parse(bytes, nullptr, /*allow_exceptions=*/false);
    require(!document.is_discarded() && document.is_object(),
            "a record from bytes that are not one JSON object");
    require(member_matches(document, "url", stored.url), "the url is not the file's");
    require(member_matches(document, "zoom", stored.zoom), "the zoom is not the file's");
  }

  const double zoom = initial_zoom(stored);
  require(zoom == 1.0 || is_zoom_level(zoom), "the main window would start at no zoom level");
  return 0;
}
