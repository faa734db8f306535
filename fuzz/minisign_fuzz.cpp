// libFuzzer target for minisign keys and signatures (read_public_key,
// read_signature, verify_package): the manifest that carries the signature
// is anyone's on the network path to the update server.
//
// The first byte picks what the rest is. Odd: a trusted comment, a line feed
// and a package, which the target signs with a key of its own ("ED" when bit
// 0x20 of the first byte is set, the legacy "Ed" otherwise) as minisign does.
// The package then verifies exactly when the comment names the version
// checked for, and with any one bit changed, of the package, of the
// signature file past its untrusted comment or of the public-key file past
// its comment, it is refused. Even: a signature or public-key file, given to
// the readers both as the setting (base64) and as the file; what reads must
// read again the same when written as a file, and no signature the target's
// key did not make itself ever verifies.

#include <sodium.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "invariant.h"
#include "update/minisign.h"

namespace {

using namespace kestrow;
using fuzz::require;

constexpr std::array<std::uint8_t, 8> key_id = {0x4b, 0x65, 0x73, 0x74, 0x72, 0x6f, 0x77, 0x21};

struct KeyPair {
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> public_key{};
  std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secret_key{};
};

const KeyPair& key_pair() {
  static const KeyPair pair = [] {
    require(sodium_init() >= 0, "libsodium does not start");
    KeyPair made;
    std::array<unsigned char, crypto_sign_SEEDBYTES> seed{};
    seed.fill(7);
    crypto_sign_seed_keypair(made.public_key.data(), made.secret_key.data(), seed.data());
    return made;
  }();
  return pair;
}

std::string base64(std::string_view bytes) {
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  text.resize(text.size() - 1);  // the terminating NUL
  return text;
}

template <std::size_t Size>
std::string_view bytes_of(const std::array<std::uint8_t, Size>& array) {
  return {reinterpret_cast<const char*>(array.data()), Size};
}

std::span<const std::byte> span_of(std::string_view text) {
  return std::as_bytes(std::span(text.data(), text.size()));
}

std::string public_key_file() {
  const auto& key = key_pair().public_key;
  return "untrusted comment: minisign public key 4B657374726F7721\n" +
         base64("Ed" + std::string(bytes_of(key_id)) +
                std::string(reinterpret_cast<const char*>(key.data()), key.size())) +
         "\n";
}

// The signature of `package` as minisign makes it with the target's key.
MinisignSignature sign(std::string_view package, std::string_view trusted_comment, bool prehashed) {
  MinisignSignature signature;
  signature.prehashed = prehashed;
  signature.key_id = key_id;
  signature.trusted_comment = trusted_comment;
  std::array<unsigned char, crypto_generichash_BYTES_MAX> hash{};
  std::string_view message = package;
  if (prehashed) {
    crypto_generichash(hash.data(), hash.size(),
                       reinterpret_cast<const unsigned char*>(package.data()), package.size(),
                       nullptr, 0);
    message = {reinterpret_cast<const char*>(hash.data()), hash.size()};
  }
  crypto_sign_detached(signature.signature.data(), nullptr,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                       key_pair().secret_key.data());
  const std::string global = std::string(bytes_of(signature.signature)) + signature.trusted_comment;
  crypto_sign_detached(signature.global_signature.data(), nullptr,
                       reinterpret_cast<const unsigned char*>(global.data()), global.size(),
                       key_pair().secret_key.data());
  return signature;
}

std::string signature_file(const MinisignSignature& signature) {
  return "untrusted comment: signature from minisign secret key\n" +
         base64(std::string(signature.prehashed ? "ED" : "Ed") +
                std::string(bytes_of(signature.key_id)) +
                std::string(bytes_of(signature.signature))) +
         "\ntrusted comment: " + signature.trusted_comment + "\n" +
         base64(bytes_of(signature.global_signature)) + "\n";
}

bool same(const MinisignSignature& a, const MinisignSignature& b) {
  return a.prehashed == b.prehashed && a.key_id == b.key_id && a.signature == b.signature &&
         a.trusted_comment == b.trusted_comment && a.global_signature == b.global_signature;
}

// The text of the comment's first "version:" field, or a version it names
// nowhere.
std::string version_in(std::string_view comment) {
  const std::size_t at = comment.find("version:");
  if (at == std::string_view::npos) return "1.0.11";
  const std::string_view rest = comment.substr(at + 8);
  return std::string(rest.substr(0, rest.find_first_of(" \t")));
}

// Where to flip a bit, picked from the input so that every run tries others.
std::vector<std::size_t> bits_to_flip(std::string_view seed, std::size_t bit_count) {
  std::vector<std::size_t> bits;
  if (bit_count == 0) return bits;
  std::uint64_t mix = 0x9e3779b97f4a7c15u;
  for (const char c : seed) mix = (mix ^ static_cast<unsigned char>(c)) * 0x100000001b3u;
  for (int pick = 0; pick < 6; ++pick) {
    mix ^= mix >> 29;
    mix *= 0xbf58476d1ce4e5b9u;
    bits.push_back(static_cast<std::size_t>(mix % bit_count));
  }
  return bits;
}

std::string flipped(std::string text, std::size_t bit) {
  text[bit / 8] = static_cast<char>(text[bit / 8] ^ (1 << (bit % 8)));
  return text;
}

void check_signed(std::uint8_t first, std::string_view rest) {
  const std::size_t line_end = rest.find('\n');
  std::string comment(rest.substr(0, line_end));
  // A comment is one line of the file, and its reader takes a carriage
  // return before the line feed for part of the line feed.
  for (char& c : comment)
    if (c == '\r') c = ' ';
  const std::string_view package =
      line_end == std::string_view::npos ? std::string_view() : rest.substr(line_end + 1);
  const bool prehashed = (first & 0x20) != 0;

  const std::string key = public_key_file();
  const std::string signature = signature_file(sign(package, comment, prehashed));
  const std::string version = version_in(comment);
  const auto verified = verify_package(base64(key), base64(signature), span_of(package), version);
  require(verified.has_value() == trusted_comment_names_version(comment, version),
          verified ? "a package verified for a version its comment does not name"
                   : "a genuine signature refused",
          verified ? comment : verified.error());
  if (!verified) return;

  for (const std::size_t bit : bits_to_flip(rest, package.size() * 8)) {
    const std::string changed = flipped(std::string(package), bit);
    require(!verify_package(base64(key), base64(signature), span_of(changed), version),
            "a package with one bit changed verifies", std::to_string(bit));
  }
  const std::size_t signature_from = signature.find('\n') * 8;
  for (const std::size_t bit : bits_to_flip(signature, signature.size() * 8 - signature_from)) {
    const std::string changed = flipped(signature, signature_from + bit);
    require(!verify_package(base64(key), base64(changed), span_of(package), version),
            "a signature file with one bit changed verifies", changed);
  }
  const std::size_t key_from = key.find('\n') * 8;
  for (const std::size_t bit : bits_to_flip(key + comment, key.size() * 8 - key_from)) {
    const std::string changed = flipped(key, key_from + bit);
    require(!verify_package(base64(changed), base64(signature), span_of(package), version),
            "a public-key file with one bit changed verifies", changed);
  }
}

void check_read(std::string_view rest) {
  static const std::string payload = "the package";
  const std::string key = base64(public_key_file());
  for (const std::string& setting : {std::string(rest), base64(rest)}) {
    if (const auto read = read_signature(setting)) {
      const auto again = read_signature(base64(signature_file(*read)));
      require(again && same(*again, *read), "a signature that reads otherwise written again",
              setting);
      const auto verified = verify_package(key, setting, span_of(payload), "1.0.11");
      // The target's key signs nothing but in check_signed, and Ed25519
      // signatures are not guessed: only the key's own signature of these
      // bytes, which signing gives again, can verify.
      const MinisignSignature genuine = sign(payload, read->trusted_comment, read->prehashed);
      require(!verified || (read->key_id == key_id && read->signature == genuine.signature &&
                            read->global_signature == genuine.global_signature),
              "a signature the key did not make verifies", setting);
    }
    if (const auto read = read_public_key(setting)) {
      const std::string file =
          "untrusted comment: key\n" +
          base64("Ed" + std::string(bytes_of(read->key_id)) + std::string(bytes_of(read->key))) +
          "\n";
      const auto again = read_public_key(base64(file));
      require(again && again->key_id == read->key_id && again->key == read->key,
              "a public key that reads otherwise written again", setting);
    }
  }
  (void)trusted_comment_names_version(rest, "1.0.11");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest = fuzz::text_of(data + 1, size - 1);
  if ((data[0] & 1) != 0)
    check_signed(data[0], rest);
  else
    check_read(rest);
  return 0;
}
