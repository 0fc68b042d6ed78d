#!/usr/bin/env bash
# The program on an X display as a user starts it: from a terminal with a file, with the keys New, Close and
# Quit, and through its desktop entry once the README's commands made it the PDF viewer. Run under xvfb-run.
# Arguments: the build folder, the source folder, a PDF to open.
set -euo pipefail
build=$1 source=$2 pdf=$3

fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "SKIP: $*"; exit 77; }
[[ -f $pdf ]] || skip "$pdf is absent"
for tool in xdotool desktop-file-validate update-desktop-database xdg-mime xdg-open; do
  command -v "$tool" >/dev/null || skip "$tool is missing"
done
window_named() { xdotool search --sync --onlyvisible --name "$1" | head -n 1; }

desktop-file-validate "$source/data/org.ravavidir.RAVAvidir.desktop" || fail "desktop-file-validate"

work=$(mktemp -d)
trap 'kill "${app:-}" 2>/dev/null || true; rm -rf "$work"' EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export XDG_STATE_HOME=$work/home/.local/state XDG_CACHE_HOME=$work/home/.cache
mkdir -p "$HOME"
cp "$pdf" "$work/Formularz zgłoszeniowy.pdf"

# From a terminal: the file's window, then a new one, closed again, then quit.
"$build/src/app/ravavidir" "$work/Formularz zgłoszeniowy.pdf" &
app=$!
main=$(timeout 20 bash -c "$(declare -f window_named); window_named 'Formularz zgłoszeniowy.pdf'") || fail "no window titled with the file"
xdotool windowfocus --sync "$main"
xdotool key ctrl+n
untitled=$(timeout 20 bash -c "$(declare -f window_named); window_named '^Untitled PDF'") || fail "ctrl+n opened no Untitled PDF"
xdotool windowfocus --sync "$untitled"
xdotool key ctrl+w
for _ in $(seq 50); do
  xdotool search --onlyvisible --name '^Untitled PDF' >/dev/null || break
  sleep 0.1
done
xdotool search --onlyvisible --name '^Untitled PDF' >/dev/null && fail "ctrl+w left the new window open"
xdotool windowfocus --sync "$main"
xdotool key ctrl+q
status=0
timeout 20 tail --pid="$app" -f /dev/null || { xdotool search --onlyvisible --name "." getwindowname %@ >&2; fail "ctrl+q did not end the program"; }
wait "$app" || status=$?
app=""
[[ $status == 0 ]] || fail "the program ended with $status"

# The desktop entry, installed as the README says, answers for PDFs and opens them.
cmake --install "$build" --prefix "$HOME/.local" >/dev/null
update-desktop-database "$HOME/.local/share/applications"
xdg-mime default org.ravavidir.RAVAvidir.desktop application/pdf
answer=$(xdg-mime query default application/pdf)
[[ $answer == org.ravavidir.RAVAvidir.desktop ]] || fail "xdg-mime answers '$answer'"
cp "$pdf" "$work/x.pdf"
PATH=$HOME/.local/bin:$PATH xdg-open "$work/x.pdf" &
opened=$(timeout 20 bash -c "$(declare -f window_named); window_named '^x.pdf'") || fail "xdg-open mapped no window"
xdotool windowfocus --sync "$opened"
xdotool key ctrl+q
echo "desktop checks passed"
