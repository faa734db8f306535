/*
 * Unpacks a gzipped tar held in memory into a folder, one entry at a time. Each header is turned
 * into plain facts for the package layout, which admits or refuses it before that entry touches
 * the disk; an admitted entry is then renamed to its place under the folder, given its permissions
 * and written. The first error ends the work and leaves what was already written, so the caller
 * must discard the folder on failure.
 */
#include "platform/package_unpack.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <memory>
#include <string>

#include "update/application_folder.h"
#include "update/package_layout.h"

namespace kestrow::platform {

namespace {

struct ArchiveReadDeleter {
  void operator()(archive* handle) const { archive_read_free(handle); }
};
struct ArchiveWriteDeleter {
  void operator()(archive* handle) const { archive_write_free(handle); }
};
using ArchiveReader = std::unique_ptr<archive, ArchiveReadDeleter>;
using ArchiveWriter = std::unique_ptr<archive, ArchiveWriteDeleter>;

EntryKind kind_of(archive_entry* entry) {
  // Asked first, since a tar hard link can also report the type of a regular file and would then
  // be taken for one.
  if (archive_entry_hardlink(entry)) return EntryKind::hard_link;
  switch (archive_entry_filetype(entry)) {
    case AE_IFDIR:
      return EntryKind::directory;
    case AE_IFREG:
      return EntryKind::regular_file;
    case AE_IFLNK:
      return EntryKind::symbolic_link;
    default:
      return EntryKind::other;
  }
}

std::string text_or_empty(const char* text) {
  return text ? std::string(text) : std::string();
}

UpdateError broken_package(archive* reader) {
  return other_error("the package cannot be unpacked: " +
                     text_or_empty(archive_error_string(reader)));
}

// A write that failed says why through errno; one without (libarchive's own
// refusal) is the package's fault.
UpdateError write_failure(archive* writer, const std::string& path) {
  // libarchive's own general error code is negative, so only a real errno passes the test below.
  const int error_number = archive_errno(writer);
  if (error_number > 0) return file_system_error(error_number, "writing " + path);
  return other_error("the package cannot be unpacked: " +
                     text_or_empty(archive_error_string(writer)));
}

enum class CopyResult { copied, read_failed, write_failed };

// Copies the entry's data to the disk in the blocks libarchive reads.
CopyResult copy_data(archive* reader, archive* writer) {
  for (;;) {
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    const int status = archive_read_data_block(reader, &block, &size, &offset);
    if (status == ARCHIVE_EOF) return CopyResult::copied;
    // Stricter than the header loop: even a warning counts as a failed read here. End of file is a
    // positive status, so it has to be tested apart.
    if (status < ARCHIVE_OK) return CopyResult::read_failed;
    // Each block goes to its own offset, so the gaps of a sparse file stay gaps.
    if (archive_write_data_block(writer, block, size, offset) < ARCHIVE_OK)
      return CopyResult::write_failed;
  }
}

}  // namespace

tl::expected<void, UpdateError> unpack_package(std::span<const std::byte> package,
                                               const std::filesystem::path& folder) {
  ArchiveReader reader(archive_read_new());
  ArchiveWriter writer(archive_write_disk_new());
  if (!reader || !writer) return tl::unexpected(other_error("the unpacker could not start"));
  archive_read_support_filter_gzip(reader.get());
  archive_read_support_format_tar(reader.get());
  // The folder is new and empty, so the only links in it are the package's,
  // and the package rules let no entry pass through one. No owner is taken
  // from the package, and no set-ID bit.
  archive_write_disk_set_options(
      writer.get(), ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_NODOTDOT);
  // The reader works on the caller's bytes in place, so `package` must stay valid until the reader
  // is gone.
  if (archive_read_open_memory(reader.get(), package.data(), package.size()) != ARCHIVE_OK)
    return tl::unexpected(broken_package(reader.get()));

  // One layout sees every entry in order and is asked at the end whether the whole is complete.
  PackageLayout layout(executable_in_folder());
  for (;;) {
    archive_entry* entry = nullptr;
    const int status = archive_read_next_header(reader.get(), &entry);
    if (status == ARCHIVE_EOF) break;
    // A header with a mere warning is still used; anything worse ends the unpacking.
    if (status < ARCHIVE_WARN) return tl::unexpected(broken_package(reader.get()));

    const unsigned mode = archive_entry_perm(entry);
    const PackageEntry facts{
        .path = text_or_empty(archive_entry_pathname(entry)),
        .kind = kind_of(entry),
        .link_target = text_or_empty(archive_entry_hardlink(entry) ? archive_entry_hardlink(entry)
                                                                   : archive_entry_symlink(entry)),
        .mode = mode};
    auto inside = layout.admit(facts);
    if (!inside) return tl::unexpected(other_error(inside.error()));
    if (inside->empty()) continue;  // the package's folder is `folder` itself

    const std::string target = (folder / *inside).string();
    // With `folder` /opt/new and `inside` lib/x, the entry is written to /opt/new/lib/x. Left as
    // it was, a relative name would land in the working directory.
    archive_entry_set_pathname(entry, target.c_str());
    if (facts.kind == EntryKind::hard_link) {
      // A hard link names another entry of the package, so its target is moved under `folder` too.
      // A symbolic link's text is kept unchanged.
      const std::string linked = (folder / layout.inside_path(facts.link_target).value()).string();
      archive_entry_set_hardlink(entry, linked.c_str());
    }
    // ARCHIVE_EXTRACT_PERM applies this mode without the umask, so it must be set before the
    // header is written.
    archive_entry_set_perm(entry, static_cast<mode_t>(unpacked_permissions(mode)));
    if (archive_write_header(writer.get(), entry) < ARCHIVE_OK)
      return tl::unexpected(write_failure(writer.get(), target));
    if (archive_entry_size(entry) > 0) {
      const CopyResult copied = copy_data(reader.get(), writer.get());
      if (copied == CopyResult::read_failed) return tl::unexpected(broken_package(reader.get()));
      if (copied == CopyResult::write_failed)
        return tl::unexpected(write_failure(writer.get(), target));
    }
    if (archive_write_finish_entry(writer.get()) < ARCHIVE_OK)
      return tl::unexpected(write_failure(writer.get(), target));
  }
  // Folder permissions and times may be put off until the close. It is called here because the
  // deleter would drop its result.
  if (archive_write_close(writer.get()) < ARCHIVE_OK)
    return tl::unexpected(write_failure(writer.get(), folder.string()));
  if (auto complete = layout.finish(); !complete)
    return tl::unexpected(other_error(complete.error()));
  return {};
}

}  // namespace kestrow::platform
