#!/usr/bin/env bash
# The real program crashes on purpose in a named worker thread (a hidden switch asks for it): the crash notice shows,
# the minidump is read back field by field and names the crash, and the program ends with exit code 1. With a crash
# collection on loopback, "Meld Fout" uploads the very bytes of the dump and "Nee" sends nothing. With none of the
# maker's servers named, the program is also asked for help, for updates, and for a component that came with it and
# one that did not; strace then shows that it connected nowhere and started no browser.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
export VARNELO_PREFIX=crash-reports
[[ -n ${DISPLAY:-} ]] || exec "$root/scripts/with-display" "$0" "$@"
for tool in xdotool xprop import strace; do
    command -v "$tool" >/dev/null || { echo "Skipped: $tool is not installed."; exit 77; }
done
scoretool=${SCORETOOL:-$root/scripts/scoretool}
preset=${VARNELO_PRESET:-checked}
bin=$root/build/$preset/bin
dir=$(mktemp -d)
program=
server=
stop_program() { [[ -z $program ]] || { kill -9 "$program" 2>/dev/null || true; wait "$program" || true; }; }
trap 'stop_program; [[ -z $server ]] || kill "$server" 2>/dev/null; rm -rf "$dir"' EXIT
patience=120

step() { echo "-- $*"; }
fail() {
    echo "FAILED: $*" >&2
    import -window root "$root/build/crash-reports-failure.png" 2>/dev/null || true
    exit 1
}
until_true() {
    local what=$1 start=$SECONDS
    shift
    until "$@" >/dev/null 2>&1; do
        ((SECONDS - start < patience)) || fail "waited in vain for $what"
        sleep 0.2
    done
}
window_named() { xdotool search --onlyvisible --limit 1 --name "^$1\$" 2>/dev/null; }
main_window() { window_named 'Varnelo door Orvik Software'; }
keys() { xdotool key --clearmodifiers --delay 80 "$@"; }
# Waits for a window, gives it the keyboard and presses the keys.
answer() {
    local name=$1 window
    shift
    until_true "the window '$name'" window_named "$name"
    window=$(window_named "$name")
    xdotool windowactivate --sync "$window" 2>/dev/null || true
    sleep 0.5
    keys "$@"
    until_true "the window '$name' to close" bash -c "! xdotool search --onlyvisible --name '^$name\$'"
}

# run LOG PROGRAM ARGUMENT...: starts the program in the background, under strace unless the log is empty.
run() {
    local log=$1 tracing=()
    shift
    [[ -z $log ]] || tracing=(strace -f -qq -e trace=network,process -o "$log")
    "${tracing[@]}" "$root/scripts/wine" "$@" >>"$dir/program.log" 2>&1 &
    program=$!
    until_true "the program's window" main_window
    sleep 3
    xdotool windowactivate --sync "$(main_window)" 2>/dev/null || true
}
# The splash screen stands in front for its first seconds and takes every click; it is the program's only window
# without a title.
splash_gone() {
    local window
    for window in $(xprop -root _NET_CLIENT_LIST | grep -o '0x[0-9a-f]*'); do
        [[ -n $(xdotool getwindowname "$window" 2>/dev/null) ]] || return 1
    done
}
# Once the splash has gone, the clicks below find what they look for. A first start opens a window too low for the
# whole toolbar, which then offers to fold its buttons away at the right end of the tab row, where the help buttons
# stand otherwise; the window is made as large as a user would make it.
has_size() { xdotool getwindowgeometry "$(main_window)" | grep -q "Geometry: $1\$"; }
ready_for_clicks() {
    until_true "the splash screen to go" splash_gone
    xdotool windowsize "$(main_window)" 1360 850
    until_true "the window to take its new size" has_size 1360x850
    sleep 1
}
# Waits for the program to end, and checks its exit code.
await_exit() {
    local start=$SECONDS status=0
    while kill -0 "$program" 2>/dev/null; do
        ((SECONDS - start < patience)) || fail "waited in vain for the program to end"
        sleep 0.2
    done
    wait "$program" || status=$?
    program=
    ((status == $1)) || fail "the program ended with status $status, not $1"
}
close_program() {
    xdotool windowactivate --sync "$(main_window)" 2>/dev/null || true
    keys alt+F4
    await_exit 0
}
# The question mark at the right end of the tab row opens the help, the arrow beside it the help menu.
click_tab_row_end() {
    local X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$(main_window)")"
    xdotool mousemove $((X + WIDTH - $1)) $((Y - 8)) click 1
}
press_help() { click_tab_row_end 18; }
check_for_updates() {
    click_tab_row_end 4
    sleep 1
    keys c
}
# The main menu is the button at the window's top left; on a busy machine its popup can be late for the keys.
export_mp3() {
    local try
    for try in 1 2 3; do
        xdotool windowactivate --sync "$(main_window)" 2>/dev/null || true
        xdotool mousemove --window "$(main_window)" 43 13 click 1
        sleep 1.5
        keys Down Right Down Down Down Down Down Down Down Down Down Down Down Down Right Down Return
        for _ in $(seq 50); do window_named 'Exporteer Audio' >/dev/null && break 2; sleep 0.2; done
        keys Escape Escape Escape
    done
    until_true "the window 'Exporteer Audio'" window_named 'Exporteer Audio'
    sleep 0.5
    xdotool type --clearmodifiers --delay 20 "Z:${1//\//\\}"
    keys Return
}
crash() {
    run "$1" "$bin/varnelo.exe" -crashtest
    until_true "the crash notice" window_named 'Abnormaal Uitvoeringsprobleem'
    sleep 1
    # Left in the build folder, for whoever wants to see what the user saw.
    import -window root "$root/build/crash-reports-$2.png"
}

dump_file() { ls "$root/build/prefix/$VARNELO_PREFIX"/drive_c/users/*/AppData/Roaming/Varnelo.dmp 2>/dev/null; }
# The header, the stream directory, the exception, the crashed thread among the threads, the program among the
# modules, and the crash id in the comment.
check_dump() {
    /usr/bin/python3 - "$1" <<'PYTHON' || fail "the minidump is not what it should be"
import re, struct, sys
data = open(sys.argv[1], "rb").read()
signature, version, count, directory = struct.unpack_from("<4sIII", data, 0)
assert signature == b"MDMP" and version & 0xFFFF == 0xA793, (signature, hex(version))
streams = {}
for i in range(count):
    kind, size, rva = struct.unpack_from("<III", data, directory + 12 * i)
    assert rva + size <= len(data), f"stream {kind} ends outside the file"
    streams[kind] = data[rva:rva + size]
thread_id, _, code = struct.unpack_from("<III", streams[6], 0)
assert code == 0xC0000005, hex(code)
threads = streams[3]
(thread_count,) = struct.unpack_from("<I", threads, 0)
assert thread_id in [struct.unpack_from("<I", threads, 4 + 48 * i)[0] for i in range(thread_count)]
names = []
(module_count,) = struct.unpack_from("<I", streams[4], 0)
for i in range(module_count):
    (name_rva,) = struct.unpack_from("<I", streams[4], 4 + 108 * i + 20)
    (length,) = struct.unpack_from("<I", data, name_rva)
    names.append(data[name_rva + 4:name_rva + 4 + length].decode("utf-16-le"))
assert any(name.lower().endswith("varnelo.exe") for name in names), names
crash_id = streams[11].decode("utf-16-le").rstrip("\0")
assert re.fullmatch(r"AccessViolation-Win\d+(-wine)?-varnelo\.exe-CRSH", crash_id), crash_id
print(f"   {len(data)} bytes, {thread_count} threads, {module_count} modules, crash id {crash_id}")
PYTHON
}
# Every connection that a traced program made to another machine, or to a service of this one other than the printing
# system's, which the system asks for its printers.
connections() {
    grep -hE '(connect|sendto)\(.*sa_family=AF_INET6?\b' "$@" | grep -vE 'htons\(631\).*("127\.|"::1")' || true
}
browsers() { grep -hE 'execve\("[^"]*(winebrowser|xdg-open|x-www-browser|sensible-browser|firefox|chrom)' "$@" || true; }

# The prefix is this test's own, with no program of an earlier run left in it, nor the scores of its session.
WINEPREFIX=$root/build/prefix/$VARNELO_PREFIX wineserver -k 2>/dev/null || true
rm -rf "$root/build/prefix/$VARNELO_PREFIX"/drive_c/users/*/AppData/Roaming/Orvik\ Software/Varnelo/Session
rm -f "$(dump_file)"
"$scoretool" convert "$here/first_hour/song.musicxml" "$dir/song.vnl" >/dev/null
# The same program, without the MP3 encoder that the build put beside it.
mkdir -p "$dir/program/components"
ln -s "$bin/varnelo.exe" "$bin/data" "$dir/program/"
for component in "$bin"/components/*; do
    [[ $(basename "$component") == mp3el* ]] || ln -s "$component" "$dir/program/components/"
done

step "Without the maker's servers: help, the update check, a component that came along, and one that did not"
run "$dir/use.strace" "$bin/varnelo.exe" "Z:${dir//\//\\}\\song.vnl"
ready_for_clicks
press_help
answer 'Niet Beschikbaar' Return
check_for_updates
answer 'Geen Versie-informatie' Return
export_mp3 "$dir/song.mp3"
until_true "the MP3 file" test -s "$dir/song.mp3"
sleep 2
close_program
run "$dir/missing.strace" "$dir/program/varnelo.exe" "Z:${dir//\//\\}\\song.vnl"
ready_for_clicks
export_mp3 "$dir/missing.mp3"
# The component cannot be had, which is said once, and then that the export failed.
until_true "the message about the encoder" window_named 'Fout'
import -window root "$root/build/crash-reports-missing-component.png"
# Each message in turn: the component's, then the export's.
for message in 1 2; do
    until_true "message $message about the encoder" window_named 'Fout'
    xdotool windowactivate --sync "$(window_named 'Fout')" 2>/dev/null || true
    sleep 0.5
    keys Return
    sleep 1
done
[[ ! -s $dir/missing.mp3 ]] || fail "an MP3 was written without an encoder"
close_program

step "Crash without the maker's servers: a notice that says where the dump is, and nothing to report to"
crash "$dir/crash.strace" crash-notice
answer 'Abnormaal Uitvoeringsprobleem' Return
# Under strace no dump can be written, because the child reads the crashed process as a debugger would.
await_exit 1
found=$(connections "$dir"/*.strace)
[[ -z $found ]] || fail "the program connected to servers: $found"
found=$(browsers "$dir"/*.strace)
[[ -z $found ]] || fail "a browser was started: $found"
echo "   no connection and no browser in $(cat "$dir"/*.strace | wc -l) traced calls"

step "Crash with a collection on loopback: 'Meld Fout' sends the dump, 'Nee' nothing"
mkdir -p "$dir/uploads"
/usr/bin/python3 - "$dir/uploads" "$dir/port" <<'PYTHON' &
import http.server, sys
folder, port_file = sys.argv[1], sys.argv[2]
class Collection(http.server.BaseHTTPRequestHandler):
    count = 0
    def do_POST(self):
        body = self.rfile.read(int(self.headers["Content-Length"]))
        Collection.count += 1
        with open(f"{folder}/{Collection.count}.{self.path.strip('/')}", "wb") as out:
            out.write(body)
        self.send_response(200)
        self.send_header("Content-Length", "0")
        self.end_headers()
    def log_message(self, *args):
        pass
server = http.server.HTTPServer(("127.0.0.1", 0), Collection)
open(port_file, "w").write(str(server.server_address[1]))
server.serve_forever()
PYTHON
server=$!
until_true "the collection" test -s "$dir/port"
export VARNELO_TEST_SERVERS="crash=127.0.0.1:$(cat "$dir/port")"
rm -f "$(dump_file)"
crash '' crash-question
answer 'Abnormaal Uitvoeringsprobleem' Return
await_exit 1
until_true "the upload" test -s "$dir/uploads/1.minidumpupload"
# The form's one file, between its part header and the closing delimiter.
/usr/bin/python3 - "$dir/uploads/1.minidumpupload" "$(dump_file)" <<'PYTHON' || fail "the upload is not the dump"
import sys
body, dump = open(sys.argv[1], "rb").read(), open(sys.argv[2], "rb").read()
start = body.index(b"\r\n\r\n") + 4
end = body.rindex(b"\r\n--")
assert body[start:end] == dump, (end - start, len(dump))
assert b'filename="' in body[:start] and body[:start].count(b".dmp") == 1
print(f"   the collection received the {len(dump)} bytes of the dump")
PYTHON
check_dump "$(dump_file)"
crash '' crash-refused
answer 'Abnormaal Uitvoeringsprobleem' Tab Return
await_exit 1
sleep 2
[[ ! -e $dir/uploads/2.minidumpupload ]] || fail "'Nee' sent the dump all the same"
echo "Crash reports passed."
