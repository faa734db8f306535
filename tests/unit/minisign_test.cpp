/*
 * Checks that an update package is accepted only with a minisign signature by the built-in key
 * whose trusted comment names the expected version. The verify helper encodes a key file and a
 * signature file in base64, as the program receives them, and hands them to verify_package with
 * the package's bytes. Further tests call the readers for the key and the signature, the signature
 * check and the version match on their own, to show which step refuses an input.
 */
#include "update/minisign.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/atomic_file.h"

namespace kestrow {
namespace {

// Every signature here was made by Debian's minisign with the test keys
// (tests/unit/data/update/make-fixtures); the program reads the key and the
// signature as the build setting and the manifest carry them: the whole
// file, in base64.

std::string read_file(const std::string& path) {
  auto bytes = read_whole_file(path);
  // A non-fatal check, because the fatal ones can only be used in functions that return void. A
  // missing file is reported here and the test goes on with an empty string.
  EXPECT_TRUE(bytes) << path;
  return bytes.value_or("");
}

std::string fixture(const std::string& name) {
  return read_file(std::string(KESTROW_UPDATE_TEST_DATA) + "/" + name);
}

std::string key_file(const std::string& name) {
  return read_file(std::string(KESTROW_UPDATE_TEST_KEYS) + "/" + name);
}

// Standard base64 with padding, so that the tests do not rest on the decoder they check. Three
// bytes are joined into 24 bits and cut into four groups of 6: Man is 0x4D616E, which gives 19,
// 22, 5 and 46, or TWFu.
std::string base64(const std::string& bytes) {
  static constexpr char alphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  std::size_t index = 0;
  // Adding to the index instead of subtracting from the size keeps an empty input from wrapping
  // around; it encodes to an empty string.
  for (; index + 2 < bytes.size(); index += 3) {
    // The casts matter where char is signed: a byte above 0x7F would otherwise turn negative and
    // spill ones into the other bytes' bits.
    const unsigned value = static_cast<unsigned char>(bytes[index]) << 16 |
                           static_cast<unsigned char>(bytes[index + 1]) << 8 |
                           static_cast<unsigned char>(bytes[index + 2]);
    for (int shift : {18, 12, 6, 0}) text += alphabet[(value >> shift) & 63];
  }
  // One byte left over gives two characters and two padding signs, so M becomes TQ==.
  if (index + 1 == bytes.size()) {
    const unsigned value = static_cast<unsigned char>(bytes[index]) << 16;
    text += alphabet[(value >> 18) & 63];
    text += alphabet[(value >> 12) & 63];
    text += "==";
  } else if (index + 2 == bytes.size()) {
    // Two bytes left over give three characters and one padding sign, so Ma becomes TWE=.
    const unsigned value = static_cast<unsigned char>(bytes[index]) << 16 |
                           static_cast<unsigned char>(bytes[index + 1]) << 8;
    for (int shift : {18, 12, 6}) text += alphabet[(value >> shift) & 63];
    text += "=";
  }
  return text;
}

// Returns a view, not a copy: the string must outlive every use of the span.
std::span<const std::byte> bytes_of(const std::string& text) {
  return std::as_bytes(std::span(text));
}

// What the updater checks, with the setting and the manifest's field made
// from files as the build and the release script make them.
tl::expected<void, std::string> verify(const std::string& package, const std::string& signature,
                                       const std::string& version = "1.0.11",
                                       const std::string& public_key = key_file("test.pub")) {
  // The key comes first here and the package third, unlike in this helper. Key and signature are
  // both strings, so swapping them would still compile.
  return verify_package(base64(public_key), base64(signature), bytes_of(package), version);
}

TEST(MinisignVerify, AcceptsWhatTheKeySignedForThisVersion) {
  const std::string package = fixture("payload.bin");
  // Pre-hashed (BLAKE2b-512, minisign's default) and the legacy form.
  for (const char* signature : {"payload.bin.minisig", "payload.bin.legacy.minisig"}) {
    auto result = verify(package, fixture(signature));
    EXPECT_TRUE(result) << signature << ": " << result.error();
  }
  auto key = read_public_key(base64(key_file("test.pub")));
  auto prehashed = read_signature(base64(fixture("payload.bin.minisig")));
  auto legacy = read_signature(base64(fixture("payload.bin.legacy.minisig")));
  // All three are dereferenced below, so the test has to stop here if one could not be read.
  ASSERT_TRUE(key && prehashed && legacy);
  EXPECT_TRUE(prehashed->prehashed);
  EXPECT_FALSE(legacy->prehashed);
  // On success verify_signature returns the trusted comment, and it is from this text that the
  // version is read.
  EXPECT_EQ(verify_signature(*key, *prehashed, bytes_of(package)).value_or(""),
            "timestamp:1767225600\tfile:payload.bin\tversion:1.0.11");
}

TEST(MinisignVerify, RefusesEveryTamperedInput) {
  const std::string package = fixture("payload.bin");
  const std::string signature = fixture("payload.bin.minisig");

  std::string edited_comment = signature;
  const std::size_t at = edited_comment.find("version:1.0.11");
  ASSERT_NE(at, std::string::npos);
  // The 14 characters are the length of version:1.0.11, and the new text is just as long. The row
  // that uses this asks for 1.0.12, so the version would match and only the signature over the
  // comment can refuse it.
  edited_comment.replace(at, 14, "version:1.0.12");

  // The key id the other key's signature carries, put in the test key's
  // place: the key id then matches, and the signature alone must fail.
  std::string other_with_our_id = fixture("payload.bin.other-key.minisig");
  {
    auto ours = read_signature(base64(signature));
    auto theirs = read_signature(base64(other_with_our_id));
    ASSERT_TRUE(ours && theirs);
    // The first line of a signature file is the untrusted comment; the second, between these two
    // offsets, is the base64 that gets replaced.
    const std::size_t line = other_with_our_id.find('\n') + 1;
    const std::size_t end = other_with_our_id.find('\n', line);
    // The decoded line is a two-letter algorithm mark, ED for pre-hashed or Ed for legacy, then
    // the key id, then the signature.
    std::string raw = std::string(ours->prehashed ? "ED" : "Ed") +
                      std::string(ours->key_id.begin(), ours->key_id.end()) +
                      std::string(theirs->signature.begin(), theirs->signature.end());
    other_with_our_id.replace(line, end - line, base64(raw));
  }

  struct Case {
    const char* what;
    std::string package;
    std::string signature;
    std::string version;
    std::string key;
  };
  const std::string test_key = key_file("test.pub");
  // Each row should fail for the one reason it names, so the rest of its input is left valid. The
  // changed byte has its lowest bit flipped, which needs a payload longer than 700 bytes. The row
  // that asks for 1.0.1 guards against matching by prefix, because the signature names 1.0.11.
  const std::vector<Case> cases = {
      {"a truncated package", package.substr(0, package.size() - 1), signature, "1.0.11", test_key},
      {"a package one byte longer", package + '\0', signature, "1.0.11", test_key},
      {"one byte changed", std::string(package).replace(700, 1, 1, char(package[700] ^ 1)),
       signature, "1.0.11", test_key},
      {"a signature by another key", package, fixture("payload.bin.other-key.minisig"), "1.0.11",
       test_key},
      {"another key's signature under our key id", package, other_with_our_id, "1.0.11", test_key},
      {"a signature for other bytes", package, fixture("other-payload.bin.minisig"), "1.0.11",
       test_key},
      {"an edited trusted comment", package, edited_comment, "1.0.12", test_key},
      {"a signature for another version", package, fixture("payload.bin.version-1.0.9.minisig"),
       "1.0.11", test_key},
      {"a signature naming no version", package, fixture("payload.bin.no-version.minisig"),
       "1.0.11", test_key},
      {"a signature naming two versions", package, fixture("payload.bin.two-versions.minisig"),
       "1.0.11", test_key},
      {"the right signature checked for another version", package, signature, "1.0.1", test_key},
      {"the right signature against another key", package, signature, "1.0.11",
       key_file("other.pub")},
      {"no public key built in", package, signature, "1.0.11", ""},
  };
  for (const Case& c : cases) {
    const std::string key_setting = c.key.empty() ? std::string() : base64(c.key);
    auto result = verify_package(key_setting, base64(c.signature), bytes_of(c.package), c.version);
    EXPECT_FALSE(result) << c.what;
  }
}

// The texts show the order of the checks: another key is reported as such, not as a bad signature,
// and the version message quotes a comment whose signature has already verified.
TEST(MinisignVerify, SaysWhyItRefuses) {
  const std::string package = fixture("payload.bin");
  EXPECT_EQ(verify(package, fixture("payload.bin.other-key.minisig")).error(),
            "the package was signed with another key than the program's");
  EXPECT_EQ(verify(package + "x", fixture("payload.bin.minisig")).error(),
            "the package's signature does not verify");
  EXPECT_EQ(verify(package, fixture("payload.bin.version-1.0.9.minisig")).error(),
            "the package is signed for another version than 1.0.11 (trusted comment: "
            "timestamp:1767225600\tfile:payload.bin\tversion:1.0.9)");
  EXPECT_EQ(verify_package("", base64(fixture("payload.bin.minisig")), bytes_of(package), "1.0.11")
                .error(),
            "no update public key is built in");
}

TEST(MinisignRead, RefusesFilesOfAnotherShape) {
  const std::string key = key_file("test.pub");
  const std::string signature = fixture("payload.bin.minisig");
  // The setting is the base64 of the file, not the file.
  EXPECT_FALSE(read_public_key(key));
  // Even a single newline after the base64 is refused, so the setting has to be stored without
  // one.
  EXPECT_FALSE(read_public_key(base64(key) + "\n"));
  EXPECT_FALSE(read_public_key(base64(key.substr(key.find('\n') + 1))));
  EXPECT_FALSE(read_public_key(base64(key + "another line\n")));
  EXPECT_FALSE(read_public_key(base64(signature)));
  EXPECT_FALSE(read_signature(signature));
  // The search runs from the end because the first line's untrusted comment contains the same
  // words. What remains is that line and the signature line, without the signed comment.
  EXPECT_FALSE(read_signature(base64(signature.substr(0, signature.rfind("trusted comment")))));
  EXPECT_FALSE(read_signature(base64(key)));
  // The public key setting is 152 characters, as minisign's file is.
  EXPECT_EQ(base64(key).size(), 152u);
  // Shows that the refusals above come from the changed shape and not from an unusable key file.
  EXPECT_TRUE(read_public_key(base64(key)));
}

TEST(MinisignRead, TakesStrictBase64Only) {
  // libsodium's decoder reads any byte above 0x7F as "/": each row puts one
  // such byte in place of a "/" of a file's base64 line.
  const std::string package = fixture("payload.bin");
  const std::string key = key_file("test.pub");
  const std::string signature = fixture("payload.bin.minisig");
  const auto with_byte_for_slash = [](std::string file, std::size_t line, char byte) {
    std::size_t start = 0;
    for (std::size_t skipped = 0; skipped < line; ++skipped) start = file.find('\n', start) + 1;
    const std::size_t slash = file.find('/', start);
    // A slash found beyond the line's end would mean changing some later line, so the fixtures
    // need a slash in their base64 lines.
    EXPECT_LT(slash, file.find('\n', start)) << "no \"/\" in line " << line;
    file[slash] = byte;
    return file;
  };
  struct Case {
    const char* what;
    std::string key;
    std::string signature;
    bool verifies;
  };
  // 0xAF is the slash, 0x2F, with its top bit set. A lenient decoder would turn each changed file
  // back into the original bytes and the signature would verify, so the refusal has to come from
  // the base64 reading itself.
  const std::vector<Case> cases = {
      {"as written", key, signature, true},
      {"0xAF for \"/\" in the signature line", key, with_byte_for_slash(signature, 1, '\xAF'),
       false},
      {"0x80 for \"/\" in the signature line", key, with_byte_for_slash(signature, 1, '\x80'),
       false},
      {"0xFF for \"/\" in the key line", with_byte_for_slash(key, 1, '\xFF'), signature, false},
  };
  for (const Case& c : cases) {
    auto result = verify(package, c.signature, "1.0.11", c.key);
    EXPECT_EQ(result.has_value(), c.verifies) << c.what;
  }
}

// The comment is split at tabs and spaces, and exactly one field may begin with version: and must
// equal the wanted version to the end. So 1.0.110 and 1.0.11-rc.1 do not pass for 1.0.11, and
// file:version:1.0.11 is a file field. Two version fields are refused even when they agree, and
// the field name is matched with its case.
TEST(TrustedCommentVersion, NamesExactlyOneVersion) {
  struct Case {
    std::string_view comment;
    bool names;
  };
  const std::vector<Case> cases = {
      {"timestamp:1\tfile:kestrow.tar.gz\tversion:1.0.11", true},
      {"version:1.0.11", true},
      {"timestamp:1 file:kestrow.tar.gz version:1.0.11", true},
      {"timestamp:1\tfile:kestrow.tar.gz", false},
      {"timestamp:1\tversion:1.0.1", false},
      {"timestamp:1\tversion:1.0.110", false},
      {"timestamp:1\tversion:1.0.11-rc.1", false},
      {"timestamp:1\tversion:1.0.11+build", false},
      {"timestamp:1\tversion: 1.0.11", false},
      {"timestamp:1\tfile:version:1.0.11", false},
      {"version:1.0.11\tversion:1.0.11", false},
      {"version:1.0.9\tversion:1.0.11", false},
      {"Version:1.0.11", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(trusted_comment_names_version(c.comment, "1.0.11"), c.names) << c.comment;
}

}  // namespace
}  // namespace kestrow
