/*
 * Reads a minisign key and signature and checks a package against them. Both arrive in two layers
 * of base64: the outer one wraps the whole file, and the inner one wraps single lines within it,
 * so decode_base64 runs on each layer. verify_package drives the steps in order and stops at the
 * first failure, passing its text on. The trusted comment is searched for a version only after
 * verify_signature has shown that the key signed it. The only state kept between calls is whether
 * libsodium started.
 */
#include "update/minisign.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace kestrow {
namespace {

// The closing space is part of both prefixes, so a comment line without it is refused.
constexpr std::string_view untrusted_prefix = "untrusted comment: ";
constexpr std::string_view trusted_prefix = "trusted comment: ";

tl::unexpected<std::string> signature_problem(std::string text) {
  return tl::unexpected(std::move(text));
}

// The static keeps the first result for the life of the process. sodium_init gives 0 on a first
// start, 1 when already started and -1 on failure, so a failed start is not tried again.
bool sodium_ready() {
  // sodium_init may be called from any thread, any number of times.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

constexpr std::string_view base64_alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=";

// Strict standard base64, padding included, nothing around it.
std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
  if (!sodium_ready()) return std::nullopt;
  // libsodium's decoder (1.0.18) reads every byte above 0x7F as "/", so a
  // text it takes may still be no base64 at all: the alphabet is checked
  // here, and libsodium keeps the padding and the unused bits strict.
  if (text.find_first_not_of(base64_alphabet) != std::string_view::npos) return std::nullopt;
  // Four characters hold three bytes, and the extra 3 leave room for an incomplete group. A key
  // line of 56 characters gets 56 / 4 * 3 + 3 = 45 bytes and is cut to the 42 decoded.
  std::vector<std::uint8_t> bytes(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  // Given this pointer, libsodium reports success even when it stops early, so the comparison with
  // the text's end is what refuses leftover characters.
  const char* end = nullptr;
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length,
                        &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  bytes.resize(length);
  return bytes;
}

// The file's lines, without their line feeds (a last one is optional).
std::vector<std::string_view> lines_of(std::string_view text) {
  // The views point into the text, which must outlive them.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    // A closing line feed adds no empty line: "a\nb" and "a\nb\n" both give two. The readers'
    // exact line counts depend on this.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

tl::expected<std::string, std::string> decode_file(std::string_view base64_file,
                                                   std::string_view what) {
  auto bytes = decode_base64(base64_file);
  if (!bytes) return signature_problem("the " + std::string(what) + " is not base64");
  return std::string(bytes->begin(), bytes->end());
}

template <std::size_t Size>
void copy_into(std::array<std::uint8_t, Size>& target, const std::uint8_t* source) {
  // Reads Size bytes unchecked, so callers must test the decoded length first.
  std::memcpy(target.data(), source, Size);
}

}  // namespace

tl::expected<MinisignPublicKey, std::string> read_public_key(std::string_view base64_file) {
  if (base64_file.empty()) return signature_problem("no update public key is built in");
  auto file = decode_file(base64_file, "public key");
  if (!file) return tl::unexpected(file.error());
  const auto lines = lines_of(*file);
  if (lines.size() != 2 || !lines[0].starts_with(untrusted_prefix))
    return signature_problem("the public key is not a minisign public-key file");
  auto bytes = decode_base64(lines[1]);
  // The length test comes first because the bytes after it are read by index. The 42 bytes are the
  // algorithm at 0, the key id at 2 and the key at 10.
  if (!bytes || bytes->size() != 2 + 8 + 32 || (*bytes)[0] != 'E' || (*bytes)[1] != 'd')
    return signature_problem("the public key is not a minisign Ed25519 key");
  MinisignPublicKey key;
  copy_into(key.key_id, bytes->data() + 2);
  copy_into(key.key, bytes->data() + 10);
  return key;
}

tl::expected<MinisignSignature, std::string> read_signature(std::string_view base64_file) {
  auto file = decode_file(base64_file, "signature");
  if (!file) return tl::unexpected(file.error());
  const auto lines = lines_of(*file);
  if (lines.size() != 4 || !lines[0].starts_with(untrusted_prefix) ||
      !lines[2].starts_with(trusted_prefix))
    return signature_problem("the signature is not a minisign signature file");

  auto bytes = decode_base64(lines[1]);
  // 74 bytes: the algorithm at 0, the key id at 2 and the signature from 10 to 73.
  if (!bytes || bytes->size() != 2 + 8 + 64)
    return signature_problem("the signature line is not a minisign signature");
  MinisignSignature signature;
  // Only the case of the second letter tells the two forms apart, and it decides what
  // verify_signature takes as the signed message.
  const std::string_view algorithm(reinterpret_cast<const char*>(bytes->data()), 2);
  if (algorithm == "ED")
    signature.prehashed = true;
  else if (algorithm == "Ed")
    signature.prehashed = false;
  else
    return signature_problem("the signature's algorithm is not Ed25519");
  copy_into(signature.key_id, bytes->data() + 2);
  copy_into(signature.signature, bytes->data() + 10);

  // Copied into a string because the lines view the decoded file, which is gone when the function
  // returns.
  signature.trusted_comment = std::string(lines[2].substr(trusted_prefix.size()));
  auto global = decode_base64(lines[3]);
  if (!global || global->size() != 64)
    return signature_problem("the trusted comment's signature is not an Ed25519 signature");
  copy_into(signature.global_signature, global->data());
  return signature;
}

tl::expected<std::string, std::string> verify_signature(const MinisignPublicKey& key,
                                                        const MinisignSignature& signature,
                                                        std::span<const std::byte> data) {
  if (!sodium_ready()) return signature_problem("the signature library could not start");
  // The id is not part of either signed message, so a match proves nothing; this test just gives a
  // clearer error than a failed verification would.
  if (signature.key_id != key.key_id)
    return signature_problem("the package was signed with another key than the program's");

  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  // Declared outside the branch because message may point into it until the verification below.
  std::array<unsigned char, crypto_generichash_BYTES_MAX> hash{};
  const unsigned char* message = bytes;
  unsigned long long message_length = data.size();
  if (signature.prehashed) {
    // The full 64-byte output without a key is what the prehashed form signs; a shorter hash would
    // never verify.
    crypto_generichash(hash.data(), hash.size(), bytes, data.size(), nullptr, 0);
    message = hash.data();
    message_length = hash.size();
  }
  if (crypto_sign_verify_detached(signature.signature.data(), message, message_length,
                                  key.key.data()) != 0)
    return signature_problem("the package's signature does not verify");

  // The order must be the signature's 64 bytes, then the comment's text without its prefix: a
  // 20-byte comment makes an 84-byte message. This ties the comment to this one signature, so a
  // comment taken from another package fails.
  std::vector<unsigned char> global(signature.signature.begin(), signature.signature.end());
  global.insert(global.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
  if (crypto_sign_verify_detached(signature.global_signature.data(), global.data(), global.size(),
                                  key.key.data()) != 0)
    return signature_problem("the signature's trusted comment does not verify");
  return signature.trusted_comment;
}

bool trusted_comment_names_version(std::string_view trusted_comment, std::string_view version) {
  constexpr std::string_view field = "version:";
  int named = 0;
  bool matches = false;
  while (!trusted_comment.empty()) {
    const std::size_t end = trusted_comment.find_first_of(" \t");
    const std::string_view token = trusted_comment.substr(0, end);
    if (token.starts_with(field)) {
      // Counts fields whatever their text, so "version:1.2.0 version:1.2.0" is refused although
      // both match. Since only a count of one passes, it does no harm that matches keeps just the
      // last result.
      ++named;
      matches = token.substr(field.size()) == version;
    }
    if (end == std::string_view::npos) break;
    // Two separators in a row leave an empty token, which matches no field.
    trusted_comment.remove_prefix(end + 1);
  }
  return named == 1 && matches;
}

tl::expected<void, std::string> verify_package(std::string_view public_key_setting,
                                               std::string_view signature_setting,
                                               std::span<const std::byte> package,
                                               std::string_view version) {
  auto key = read_public_key(public_key_setting);
  if (!key) return tl::unexpected(key.error());
  auto signature = read_signature(signature_setting);
  if (!signature) return tl::unexpected(signature.error());
  auto trusted_comment = verify_signature(*key, *signature, package);
  if (!trusted_comment) return tl::unexpected(trusted_comment.error());
  // The comparison is by exact text, not by version order, so "1.2" does not stand for "1.2.0".
  // Quoting the comment in the error is possible because it has been verified by now.
  if (!trusted_comment_names_version(*trusted_comment, version))
    return signature_problem("the package is signed for another version than " +
                             std::string(version) + " (trusted comment: " + *trusted_comment + ")");
  return {};
}

}  // namespace kestrow
