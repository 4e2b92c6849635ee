#!/usr/bin/env bash
# Walks the main road of a musician's first hour in the real program, with keys and the mouse only: opens a score,
# writes notes, undoes and redoes, saves, exports PDF, MIDI, a picture and sound, closes and reopens it, edits again,
# is killed, and recovers the automatic copy. What it leaves behind is read with other tools than the program's own.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
export VARNELO_PREFIX=first-hour
[[ -n ${DISPLAY:-} ]] || exec "$root/scripts/with-display" "$0" "$@"
for tool in xdotool xprop import identify midicsv qpdf pdftotext sox; do
    command -v "$tool" >/dev/null || { echo "Skipped: $tool is not installed."; exit 77; }
done
scoretool=${SCORETOOL:-$root/scripts/scoretool}
dir=$(mktemp -d)
program=
stop_program() { [[ -z $program ]] || { kill -9 "$(varnelo_pid)" 2>/dev/null || true; wait "$program" || true; }; }
trap 'stop_program; rm -rf "$dir"' EXIT
patience=120 # seconds for each thing awaited; a first start also makes the Wine prefix

step() { echo "-- $*"; }
fail() {
    echo "FAILED: $*" >&2
    [[ ! -s $dir/program.log ]] || sed 's/^/    /' "$dir/program.log" >&2
    import -window root "$dir/failure.png" 2>/dev/null && cp "$dir/failure.png" "$root/build/first-hour-failure.png"
    exit 1
}

# until DESCRIPTION COMMAND...: runs the command until it succeeds.
until_true() {
    local what=$1 start=$SECONDS
    shift
    until "$@" >/dev/null; do
        ((SECONDS - start < patience)) || fail "waited in vain for $what"
        [[ -z $program ]] || kill -0 "$program" 2>/dev/null || fail "the program ended while waiting for $what"
        sleep 0.1
    done
}

window_named() { xdotool search --onlyvisible --limit 1 --name "^$1\$" 2>/dev/null; }
main_window() { window_named 'Varnelo door Orvik Software'; }
varnelo_pid() { xdotool getwindowpid "$(main_window)" 2>/dev/null; }
is_active() { [[ $(xdotool getactivewindow 2>/dev/null) == "$(window_named "$1")" ]]; }
# Waits for a window and gives it the keyboard. When a dialog closes, the window manager does not always hand the
# focus back to the window below, as a user's click would.
bring_to_front() { is_active "$1" || { xdotool windowactivate "$(window_named "$1")" 2>/dev/null; false; }; }
await_window() {
    until_true "the window '$1'" window_named "$1"
    until_true "the window '$1' to be in front" bring_to_front "$1"
}

# At rest: the screen stays the same while the program uses no processor time.
snapshot() { echo "$(import -window root rgb:- | cksum) $(cut -d' ' -f14,15 "/proc/$(varnelo_pid)/stat")"; }
settle() {
    local previous= present unchanged=0 start=$SECONDS
    while ((unchanged < 5)); do
        present=$(snapshot 2>/dev/null || true)
        [[ $present == "$previous" ]] && unchanged=$((unchanged + 1)) || unchanged=0
        previous=$present
        ((SECONDS - start < patience)) || fail "the program did not come to rest"
        sleep 0.2
    done
}

# The splash screen stands in front for the first seconds of a start and takes every click; it is the program's only
# window without a title.
splash_gone() {
    local window
    for window in $(xprop -root _NET_CLIENT_LIST | grep -o '0x[0-9a-f]*'); do
        [[ -n $(xdotool getwindowname "$window" 2>/dev/null) ]] || return 1
    done
}
start_program() {
    VARNELO_NO_BUILD=1 "$root/scripts/run" "$@" >"$dir/program.log" 2>&1 &
    program=$!
    until_true "the program's window" main_window
    until_true "the splash screen to go" splash_gone
}
# Waits for the program to end by itself, and for it to end well. This is a loop of its own: in `until_true` the
# program could end between a try and the check that it still runs, which would report the awaited end as a failure.
await_end() {
    local start=$SECONDS status=0
    while kill -0 "$program" 2>/dev/null; do
        ((SECONDS - start < patience)) || fail "waited in vain for the program to end"
        sleep 0.1
    done
    wait "$program" || status=$?
    program=
    ((status == 0)) || fail "the program ended with status $status"
}

keys() { xdotool key --clearmodifiers --delay 60 "$@"; }
screen() { import -window root rgb:- | cksum; }
# Takes the quarter-note tool, and waits until the toolbox shows it: from then on the score has the keyboard. A key
# pressed while Wine is still handing the keyboard from the frame to the score is lost, so it is pressed again.
quarter_note_tool() {
    local before start=$SECONDS
    before=$(screen)
    until keys KP_3 && sleep 1 && [[ $(screen) != "$before" ]]; do
        ((SECONDS - start < patience)) || fail "the toolbox does not show the quarter-note tool"
    done
}
# Types a path into a file dialog as Wine shows it, and confirms it.
answer_file_dialog() {
    await_window "$1"
    picker=$(window_named "$1")
    xdotool type --clearmodifiers --delay 20 "Z:${2//\//\\}"
    keys Return
}
# A window of that name other than the file dialog that came before it.
after_picker() { local found; found=$(window_named "$1") && [[ $found != "$picker" ]]; }
# The main menu is the button at the window's top left; its popup is walked with the arrow keys.
choose_export() {
    xdotool mousemove --window "$(main_window)" 43 13 click 1
    keys Down Right Down Down Down Down Down Down Down Down Down Down Down Down Right
    for ((i = 0; i < $1; i++)); do keys Down; done
    keys Return
}
# The file, once it exists and has stopped growing.
await_file() {
    local previous=-1
    until_true "$1" test -s "$1"
    until [[ $(stat -c %s.%Y "$1") == "$previous" ]]; do
        previous=$(stat -c %s.%Y "$1")
        sleep 0.3
    done
}
changed_since() { [[ $1 -nt $2 ]]; }

pitches() { "$scoretool" notes "$1" | awk '{ printf "%s%s", sep, $NF; sep = " " }'; }
expect_pitches() {
    local found
    found=$(pitches "$1")
    [[ $found == "$2" ]] || fail "$1 holds the pitches '$found', not '$2'"
}

# The prefix is this test's own. A program left running in it from an earlier run would be handed the score and
# keep it, and a leftover of its session would be offered for recovery.
WINEPREFIX=$root/build/prefix/$VARNELO_PREFIX wineserver -k 2>/dev/null || true
session=$root/build/prefix/$VARNELO_PREFIX/drive_c/users
rm -rf "$session"/*/AppData/Roaming/Orvik\ Software/Varnelo/Session
"$scoretool" convert "$here/first_hour/song.musicxml" "$dir/song.vnl"
opened=$(pitches "$dir/song.vnl")

step "Open a score and write a bar with the keys, then undo two notes and redo one"
start_program "$dir/song.vnl"
await_window 'Varnelo door Orvik Software'
settle
# An arrow key puts the caret after the last note, Enter writes one there, Up raises it a step.
quarter_note_tool
keys Right Return Up Return Up Return Up Return
keys ctrl+z ctrl+z ctrl+y
touch -d '1 second ago' "$dir/opened"
keys ctrl+s
until_true "the score to be saved" changed_since "$dir/song.vnl" "$dir/opened"
await_file "$dir/song.vnl"
expect_pitches "$dir/song.vnl" "$opened 77 79 81"

step "Export PDF and MIDI"
choose_export 3
answer_file_dialog 'Exporteer PDF' "$dir/song.pdf"
await_file "$dir/song.pdf"
qpdf --check "$dir/song.pdf" >/dev/null || fail "qpdf finds the PDF damaged"
[[ $(qpdf --show-npages "$dir/song.pdf") == 1 ]] || fail "the PDF does not have one page"
pdftotext "$dir/song.pdf" - | grep -q Wandeling || fail "the PDF does not show the title"
await_window 'Varnelo door Orvik Software'
choose_export 0
answer_file_dialog 'Exporteer MIDI' "$dir/song.mid"
await_file "$dir/song.mid"
played=$(midicsv "$dir/song.mid" | awk -F', *' '$3 == "Note_on_c" && $6 > 0 { printf "%s%s", sep, $5; sep = " " }')
[[ $played == "$opened 77 79 81" ]] || fail "the MIDI file plays '$played'"

step "Export a picture at 150 dots per inch, and the sound"
await_window 'Varnelo door Orvik Software'
choose_export 2
answer_file_dialog 'Exporteer Afbeelding' "$dir/song.png"
# The resolution is asked in a window of the same name.
until_true "the question of the resolution" after_picker 'Exporteer Afbeelding'
until_true "the question of the resolution to be in front" bring_to_front 'Exporteer Afbeelding'
keys BackSpace BackSpace BackSpace
xdotool type --clearmodifiers 150
keys Return
await_file "$dir/song.png"
# An A4 page at 150 dots per inch, with the music on it.
[[ $(identify -format %wx%h "$dir/song.png") == 1241x1754 ]] || fail "the picture is $(identify "$dir/song.png")"
inked=$(convert "$dir/song.png" -colorspace gray -threshold 50% -negate -format '%[fx:round(mean * w * h)]' info:)
((inked > 3000)) || fail "the picture has only $inked dark pixels"
await_window 'Varnelo door Orvik Software'
choose_export 1
answer_file_dialog 'Exporteer Audio' "$dir/song.wav"
await_file "$dir/song.wav"
[[ $(soxi -r "$dir/song.wav") == 44100 && $(soxi -c "$dir/song.wav") == 2 ]] || fail "the sound is $(soxi "$dir/song.wav")"
loudest=$(sox "$dir/song.wav" -n stat 2>&1 | awk '/^Maximum amplitude/ { print $3 }')
awk "BEGIN { exit !($loudest > 0.05) }" || fail "the sound is silent: its loudest sample is $loudest"

step "Close without being asked anything, and reopen"
await_window 'Varnelo door Orvik Software'
keys alt+F4
await_end
# Wine's complaints about this machine's devices go to its log; what the terminal shows is the program's own.
! grep -E 'ALSA lib|Read access denied' "$dir/program.log" || fail "Wine's device messages reached the terminal"
start_program "$dir/song.vnl"
await_window 'Varnelo door Orvik Software'
settle

step "Edit, be killed once the recovery copy has the edit, and recover it"
quarter_note_tool
keys Right Return
recovery_copy() {
    local copy
    for copy in "$session"/*/AppData/Roaming/Orvik\ Software/Varnelo/Session/*.vnl; do
        [[ -s $copy && $(pitches "$copy" 2>/dev/null) == "$opened 77 79 81 81" ]] && return
    done
    return 1
}
until_true "a recovery copy with the new note" recovery_copy
kill -9 "$(varnelo_pid)"
wait "$program" || true
program=
expect_pitches "$dir/song.vnl" "$opened 77 79 81"
start_program
await_window 'Auto-opgeslagen Bestand Gevonden'
keys Return
await_window 'Varnelo door Orvik Software'
settle
touch -d '1 second ago' "$dir/recovered"
keys ctrl+s
until_true "the recovered score to be saved" changed_since "$dir/song.vnl" "$dir/recovered"
await_file "$dir/song.vnl"
expect_pitches "$dir/song.vnl" "$opened 77 79 81 81"
keys alt+F4
await_end
echo "The first hour went as a musician expects."
