#!/usr/bin/env bash
# Packs the program built in BUILD_DIR as a Debian package, with Debian's own
# tools, and checks it with lintian. Called by scripts/release:
#
#   scripts/lib/debian-package.sh BUILD_DIR VERSION OUT_DIR "MAINTAINER <ADDRESS>" WEBSITE [NOTES]
#
# writes OUT_DIR/kestrow-desktop_<version>_amd64.deb: the program's folder
# /usr/lib/kestrow-desktop (bin/, and the package manager's mark, which tells
# the program that its updates come from the package manager), the command
# /usr/bin/kestrow-desktop, and under /usr/share the launcher entry, the
# icons, the AppStream file and the manual page. The desktop's caches of
# launcher entries and icons are made again by the triggers that
# desktop-file-utils and hicolor-icon-theme hold on those folders, so the
# package needs no scripts of its own. It fails when lintian finds an error
# or a warning.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
[[ $# -ge 5 ]] || { sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
build_dir=$1 version=$2 out=$3 maintainer=$4 website=$5 notes=${6:-}

umask 022
name=kestrow-desktop
folder=usr/lib/$name
# A semantic version's pre-release (1.1.0-beta.1) comes before the release;
# Debian writes that with "~" (1.1.0~beta.1), and "-" would start a Debian
# revision.
deb_version=${version//-/\~}
deb=$out/${name}_${deb_version}_amd64.deb
# The name the program looks for in its folder, read where the program has it.
package_manager_mark=$(sed -n 's/.*package_manager_mark_name = "\(.*\)";/\1/p' \
  "$root/src/update/self_update.h")
[[ -n "$package_manager_mark" ]] || { echo "release: no package manager's mark in the program" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Laid out as Debian's tools expect: the package's tree in debian/<name>.
source_dir=$work/source
tree=$source_dir/debian/$name
mkdir -p "$tree"

# The program's folder, and what the desktop reads where it looks for it.
cmake --install "$build_dir" --prefix "$tree/$folder" --strip >/dev/null
# As Debian strips programs: without the compiler's notes either.
strip --remove-section=.comment --remove-section=.note "$tree/$folder/bin/kestrow-desktop"
mv "$tree/$folder/share" "$tree/usr/share"
mkdir -p "$tree/usr/bin"
ln -s "../lib/$name/bin/kestrow-desktop" "$tree/usr/bin/kestrow-desktop"
cat >"$tree/$folder/$package_manager_mark" <<MARK
# This folder belongs to the system's package manager (the $name package),
# which installs kestrow desktop's updates: the program doesn't update itself.
MARK
gzip -9n "$tree/usr/share/man/man1/kestrow-desktop.1"

# The package's description, its copyright and its changelog.
fill() {  # <template>: with the maintainer and the website filled in
  local text
  text=$(<"$1")
  text=${text//@MAINTAINER@/$maintainer}
  text=${text//@WEBSITE@/$website}
  text=${text//@YEAR@/$(date -u ${SOURCE_DATE_EPOCH:+-d @$SOURCE_DATE_EPOCH} +%Y)}
  printf '%s\n' "$text"
}
fill "$root/data/debian/control.in" >"$source_dir/debian/control"
{
  printf '%s (%s) stable; urgency=medium\n\n' "$name" "$deb_version"
  printf '  * kestrow desktop %s.\n' "$version"
  if [[ -n "$notes" ]]; then printf '%s\n' "$notes" | sed 's/^/    /'; fi
  printf '\n -- %s  %s\n' "$maintainer" "$(date -R ${SOURCE_DATE_EPOCH:+-d @$SOURCE_DATE_EPOCH})"
} >"$source_dir/debian/changelog"
doc=$tree/usr/share/doc/$name
mkdir -p "$doc"
fill "$root/data/debian/copyright.in" >"$doc/copyright"
gzip -9nc "$source_dir/debian/changelog" >"$doc/changelog.gz"

# The libraries it needs, found in the program itself, then the control file.
(
  cd "$source_dir"
  mkdir -p "$tree/DEBIAN"
  dpkg-shlibdeps -Tdebian/substvars "debian/$name/$folder/bin/kestrow-desktop"
  dpkg-gencontrol -p"$name" -P"debian/$name" -v"$deb_version" -fdebian/files -Tdebian/substvars
)
(cd "$tree" && find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum) >"$tree/DEBIAN/md5sums"
chmod 0644 "$tree/DEBIAN/control" "$tree/DEBIAN/md5sums"
find "$tree" -type d -exec chmod 0755 {} +

mkdir -p "$out"
dpkg-deb --root-owner-group -Zxz --build "$tree" "$deb" >/dev/null
# Its findings go to standard error, where a caller that keeps quiet still
# shows why a release failed.
lintian --fail-on error,warning --display-info "$deb" >&2
echo "$deb"
