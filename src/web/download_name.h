#pragma once

// Where a download is saved: the name the engine suggested, made into one
// plain file name of the Downloads folder that names nothing already there.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kestrow {

// The name of a download whose suggested name leaves nothing usable.
inline constexpr std::string_view fallback_download_name = "download";
// The longest name, in bytes of UTF-8, before a copy number is added.
inline constexpr std::size_t download_name_limit = 240;
// The longest extension, its dot included, that shortening a name keeps.
inline constexpr std::size_t kept_extension_limit = 16;

// Whether anything (a file, a folder, a link, ...) is at a path; an entry that
// cannot be examined counts as absent.
using EntryExists = std::function<bool(const std::filesystem::path& path)>;

// Downloads in progress: a download's address → the path chosen for it (one
// address may be downloading more than once at a time).
using PendingDownloads = std::multimap<std::string, std::filesystem::path>;

// The path in `folder` for a download the engine suggested `suggested_name`
// for (raw bytes; invalid UTF-8 reads as U+FFFD): the name cleaned, shortened
// to the limit, a copy number it carries dropped when the plain name is taken,
// and numbered "name (n).ext" until it is free. Taken are the entries `exists`
// finds and the paths of `pending`, so two downloads never share a path.
std::filesystem::path choose_download_path(std::string_view suggested_name,
                                           const std::filesystem::path& folder,
                                           const PendingDownloads& pending,
                                           const EntryExists& exists);

// The hidden name beside `name` that the engine writes an unfinished download
// to, made unique by `tag` (eight lower-case hexadecimal digits); short enough
// that the engine's own working name for it stays within the file systems'
// 255 bytes.
std::string partial_download_name(std::string_view name, std::string_view tag);

// Whether `name` is one of the program's partial download files
// (".<name>.<tag>.part") or the engine's working file beside one (the same
// with ".wkdownload" added): what a run that was killed mid-download leaves
// in the Downloads folder.
bool is_partial_download_name(std::string_view name);

// The name of the program's record, in its data folder, of the partial files
// it is writing: written before each download starts writing, so a run that
// is killed mid-download leaves the next one a list of what is its own.
inline constexpr std::string_view unfinished_downloads_record_name = "unfinished-downloads";

// The record's content: the partial files' paths, each ended by a NUL byte
// (a file name may hold a line feed).
std::string unfinished_downloads_record(const std::set<std::filesystem::path>& partials);

// The paths a record names that may be removed as unfinished downloads: the
// absolute ones whose name is a partial file's (never the engine's working
// name, which goes with its partial file).
std::vector<std::filesystem::path> recorded_unfinished_downloads(std::string_view record);

// The engine's working file beside the partial file `partial`.
std::filesystem::path engine_working_file(const std::filesystem::path& partial);

}  // namespace kestrow
