#pragma once

// minisign public keys and signatures, and the check of a package against
// them (Ed25519 through libsodium).
//
// A public-key file is two lines: an untrusted comment, then the base64 of
// "Ed", the 8-byte key id and the 32-byte key. A signature file is four: an
// untrusted comment; the base64 of the algorithm ("ED": the signature covers
// the BLAKE2b-512 hash of the file; "Ed", the legacy form: the file itself),
// the key id and the 64-byte signature; "trusted comment: " and its text;
// the base64 of the global signature, which covers the signature followed by
// the trusted comment's text, so the comment cannot be changed unnoticed.
// The build setting and the manifest carry each file whole, in base64.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <tl/expected.hpp>

namespace kestrow {

struct MinisignPublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

struct MinisignSignature {
  bool prehashed = true;
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;
  std::array<std::uint8_t, 64> global_signature{};
};

// Both read the base64 of the whole file.
tl::expected<MinisignPublicKey, std::string> read_public_key(std::string_view base64_file);
tl::expected<MinisignSignature, std::string> read_signature(std::string_view base64_file);

// Checks that `key` made `signature` for exactly `data`, and that the trusted
// comment is the one signed with it; gives the trusted comment.
tl::expected<std::string, std::string> verify_signature(const MinisignPublicKey& key,
                                                        const MinisignSignature& signature,
                                                        std::span<const std::byte> data);

// Whether the trusted comment names `version` as its version: among its
// fields (separated by tabs or spaces) exactly one "version:<text>", whose
// text is `version`.
bool trusted_comment_names_version(std::string_view trusted_comment, std::string_view version);

// The updater's whole check of a downloaded package: the key (the build
// setting) and the signature (the manifest's) must read, the signature must
// verify for these bytes, and its trusted comment must name the version the
// manifest offers, so that an old package, genuinely signed, cannot be
// offered as a newer one by whoever serves the manifest.
tl::expected<void, std::string> verify_package(std::string_view public_key_setting,
                                               std::string_view signature_setting,
                                               std::span<const std::byte> package,
                                               std::string_view version);

}  // namespace kestrow
