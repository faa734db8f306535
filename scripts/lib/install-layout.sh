# Where scripts/install puts kestrow desktop for one user, and how it edits
# the user's default applications; read by scripts/install and
# scripts/uninstall.

data_home=$HOME/.local/share
[[ "${XDG_DATA_HOME:-}" == /* ]] && data_home=$XDG_DATA_HOME
config_home=$HOME/.config
[[ "${XDG_CONFIG_HOME:-}" == /* ]] && config_home=$XDG_CONFIG_HOME

# The program's own folder (bin/, share/), which updates replace whole, and
# beside it the list of everything the install made.
program_folder=$HOME/.local/opt/kestrow-desktop
record=$HOME/.local/opt/.kestrow-desktop.installed

applications_folder=$data_home/applications
entry_name=com.kestrow.desktop.desktop
icons_folder=$data_home/icons/hicolor
icon_name=com.kestrow.desktop.png
icon_sizes=(32x32 128x128 128x128@2)
metainfo_folder=$data_home/metainfo
metainfo_name=com.kestrow.desktop.metainfo.xml
mimeapps_list=$config_home/mimeapps.list
# The program's Open at Login entry, which the program itself writes.
autostart_entry=$config_home/autostart/$entry_name
scheme_type=x-scheme-handler/kestrow
default_line=$scheme_type=$entry_name
default_section="[Default Applications]"

# A file of the user's is edited where it really is: through a symbolic link
# (a dotfiles checkout stays linked) to the file it names.
real_file() { readlink -f -- "$1"; }

# Puts "<file>.kestrow-new", written beside the real file, in its place in
# one rename, with the file's own mode.
replace_with_new() {
  local file=$1
  chmod --reference="$file" -- "$file.kestrow-new"
  mv -f -- "$file.kestrow-new" "$file"
}

# The value a mimeapps.list gives kestrow links now, if any.
current_default() {
  [[ -e "$1" ]] || return 0
  awk -v key="$scheme_type=" -v header="$default_section" '
    /^\[/ { section = ($0 == header); next }
    section && index($0, key) == 1 { print substr($0, length(key) + 1); exit }' "$1"
}

# Makes the program the default for kestrow links in the file: the line goes
# in place of an earlier value, else after the section's last line.
set_default_handler() {
  local file
  file=$(real_file "$1")
  if [[ -e "$file" ]] && grep -qxF "$default_section" "$file"; then
    awk -v key="$scheme_type=" -v line="$default_line" -v header="$default_section" '
      function flush() { printf "%s", pending; pending = "" }
      /^\[/ { if (section && !done) { print line; done = 1 }
              flush(); section = ($0 == header); print; next }
      section && /^[[:space:]]*$/ { pending = pending $0 "\n"; next }
      section && index($0, key) == 1 { flush(); if (!done) { print line; done = 1 }; next }
      { flush(); print }
      END { if (section && !done) print line; flush() }' "$file" >"$file.kestrow-new"
    replace_with_new "$file"
  elif [[ -s "$file" ]]; then
    printf '\n%s\n%s\n' "$default_section" "$default_line" >>"$file"
  else
    printf '%s\n%s\n' "$default_section" "$default_line" >"$file"
  fi
}

# Takes the program's line out of the file, putting back `previous` (the
# value before the install) when there was one.
unset_default_handler() {
  local file previous=$2
  file=$(real_file "$1")
  [[ -e "$file" ]] || return 0
  awk -v ours="$default_line" -v previous="$previous" -v key="$scheme_type=" \
      -v header="$default_section" '
    /^\[/ { section = ($0 == header) }
    section && $0 == ours { if (previous != "") print key previous; next }
    { print }' "$file" >"$file.kestrow-new"
  replace_with_new "$file"
}
