#!/usr/bin/env bash
# The program as a newcomer starts it on an X display: a file that cannot be opened shows its alert and the
# program ends with status 1 once it is dismissed; without a display it says so in one line and ends with 1;
# a long file paged through writes no diagnostic lines unless they are asked for. Run under xvfb-run.
# Arguments: the build folder.
set -euo pipefail
build=$1
program=$build/src/app/ravavidir

fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "SKIP: $*"; exit 77; }
command -v xdotool >/dev/null || skip "xdotool is missing"
[[ -x $program ]] || fail "$program is missing"

work=$(mktemp -d)
trap 'kill "${app:-}" 2>/dev/null || true; rm -rf "$work"' EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export XDG_STATE_HOME=$work/home/.local/state XDG_CACHE_HOME=$work/home/.cache
mkdir -p "$HOME"
unset QT_LOGGING_RULES

# Waits for the program to end and sets `status` to its status, or to "timeout".
wait_for_end() {
  status=0
  timeout 20 tail --pid="$app" -f /dev/null || { status=timeout; return; }
  wait "$app" || status=$?
  app=""
}

# One alert per file that cannot be opened, each dismissed with Return, then status 1.
printf '%%PDF-1.7\n1 0 obj << /Type /Catalog /Pages 7 0 R >> endobj\ntrailer << /Root 1 0 R >>\n%%%%EOF\n' >"$work/Zepsuty.pdf"
"$program" "$work/Zepsuty.pdf" "$work/Nie ma mnie.pdf" 2>"$work/alerts.err" &
app=$!
for name in Zepsuty.pdf "Nie ma mnie.pdf"; do
  alert=""
  for _ in $(seq 100); do
    alert=$(xdotool search --onlyvisible --name '^RAV Avidir$' 2>/dev/null | head -n 1) && [[ -n $alert ]] && break
    sleep 0.1
  done
  [[ -n $alert ]] || fail "no alert for $name"
  count=$(xdotool search --onlyvisible --name '^RAV Avidir$' | wc -l)
  [[ $count == 1 ]] || fail "$count alerts at once for $name"
  xdotool windowactivate --sync "$alert" 2>/dev/null || xdotool windowfocus --sync "$alert"
  xdotool key Return
  for _ in $(seq 50); do
    xdotool search --onlyvisible --name '^RAV Avidir$' 2>/dev/null | grep -qx "$alert" || break
    sleep 0.1
  done
done
wait_for_end
[[ $status == 1 ]] || fail "after the alerts the program ended with $status, not 1"

# No display: one line, status 1, no abort. Neither named, then one named that is not there.
for display in "" ":987"; do
  status=0
  if [[ -z $display ]]; then
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" "$work/Zepsuty.pdf" 2>"$work/nodisplay.err" || status=$?
  else
    env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=$display "$program" 2>"$work/nodisplay.err" || status=$?
  fi
  [[ $status == 1 ]] || fail "DISPLAY='$display' ended with $status: $(cat "$work/nodisplay.err")"
  lines=$(wc -l <"$work/nodisplay.err")
  [[ $lines == 1 ]] || fail "DISPLAY='$display' wrote $lines lines: $(cat "$work/nodisplay.err")"
  grep -q "graphical display" "$work/nodisplay.err" || fail "DISPLAY='$display' said: $(cat "$work/nodisplay.err")"
done

# The long file of the tests and benchmarks: 2,000 pages, each showing its number.
long=$work/Dwa-tysiace.pdf
{
  offsets=()
  body="%PDF-1.7"$'\n'
  add() { offsets+=("${#body}"); body+="$(( ${#offsets[@]} )) 0 obj"$'\n'"$1"$'\n'"endobj"$'\n'; }
  kids=""
  for ((i = 0; i < 2000; i++)); do kids+="$((4 + 2 * i)) 0 R "; done
  add "<< /Type /Catalog /Pages 2 0 R >>"
  add "<< /Type /Pages /Count 2000 /Kids [$kids] >>"
  add "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"
  for ((i = 0; i < 2000; i++)); do
    text="BT /F1 24 Tf 72 700 Td (Page $((i + 1))) Tj ET"
    add "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> /Contents $((5 + 2 * i)) 0 R >>"
    add "<< /Length ${#text} >>"$'\n'"stream"$'\n'"$text"$'\n'"endstream"
  done
  xref=${#body}
  printf '%s' "$body"
  printf 'xref\n0 %d\n0000000000 65535 f \n' "$(( ${#offsets[@]} + 1 ))"
  for offset in "${offsets[@]}"; do printf '%010d 00000 n \n' "$offset"; done
  printf 'trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n' "$(( ${#offsets[@]} + 1 ))" "$xref"
} >"$long"

# Opened and paged through 20 pages; with the diagnostics asked for, then without.
page_through() {
  "$program" "$long" 2>"$1" &
  app=$!
  window=$(timeout 30 bash -c "until xdotool search --onlyvisible --name '^Dwa-tysiace.pdf' 2>/dev/null | head -n 1 | grep .; do sleep 0.1; done") ||
    fail "no window for the long file"
  xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
  sleep 1
  for _ in $(seq 20); do
    xdotool key Next
    sleep 0.15
  done
  sleep 1
  xdotool key ctrl+q
  wait_for_end
  [[ $status == 0 ]] || fail "the long file's window ended with $status"
}
QT_LOGGING_RULES="org.ravavidir.RAVAvidir.*.info=true" page_through "$work/asked.err"
grep -q "^org.ravavidir.RAVAvidir" "$work/asked.err" || fail "QT_LOGGING_RULES asked for the diagnostics and got none"
page_through "$work/quiet.err"
if grep -q "^org.ravavidir.RAVAvidir" "$work/quiet.err"; then
  grep "^org.ravavidir.RAVAvidir" "$work/quiet.err" | head -n 5 >&2
  fail "diagnostic lines written without being asked for"
fi
echo "first steps checks passed"
