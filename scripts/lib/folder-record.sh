# The record that makes a folder the program's own: kestrow-desktop.contents,
# naming every other entry of the folder. The program replaces its folder with
# an update only when the record is there and names exactly what the folder
# holds, so it never takes a shared prefix (~/.local, /usr/local) for its own.
# Sourced by scripts/install and scripts/release; cmake --install writes none.

folder_record_name=kestrow-desktop.contents

write_folder_record() {  # <folder>
  local folder=$1 entry
  {
    echo "# What this folder holds: kestrow desktop replaces it whole when it updates itself."
    for entry in "$folder"/* "$folder"/.[!.]* "$folder"/..?*; do
      [[ -e "$entry" || -L "$entry" ]] || continue
      [[ "${entry##*/}" == "$folder_record_name" ]] && continue
      printf '%s\n' "${entry##*/}"
    done
  } >"$folder/$folder_record_name"
}
