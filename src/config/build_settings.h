#pragma once

// Values fixed when the program is built (see the CMake cache variables). The
// version is the project's, or KESTROW_VERSION when set. They are defined in
// a file of their own (build_settings.cpp.in), so that the program can be
// linked once more with loopback addresses for its tests without building it
// twice, and a build of another version recompiles one file.
namespace kestrow::build {
extern const char* const version;
extern const char* const default_server;
extern const char* const website;
extern const char* const update_endpoint;
extern const char* const update_pubkey;
}  // namespace kestrow::build
