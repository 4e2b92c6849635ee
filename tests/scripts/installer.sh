#!/usr/bin/env bash
# Installs the setup program into fresh Wine prefixes, silently and through the wizard, opens a score by its file
# type, and uninstalls again: afterwards the registry and the files are as they were, and what others put there stays.
# A damaged setup and a hostile address of the program's own scheme change nothing. Pictures of each page are left
# in build/installer.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
[[ -n ${DISPLAY:-} ]] || exec "$root/scripts/with-display" "$0" "$@"
# As in scripts/wine: without address randomisation Wine's heap never lands where its shared data must go.
((0x$(cat /proc/self/personality) & 0x40000)) || exec setarch "$(uname -m)" --addr-no-randomize "$0" "$@"
for tool in xdotool import wine wineserver; do
    command -v "$tool" >/dev/null || { echo "Skipped: $tool is not installed." && exit 77; }
done
preset=${VARNELO_PRESET:-win64}
"$root/scripts/build" "$preset" setup
bin=$root/build/$preset/bin
setup=$bin/varnelosetup_v10.53.exe
pictures=$root/build/installer
rm -rf "$pictures" && mkdir -p "$pictures"
dir=$(mktemp -d)
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe=" LC_ALL=C.UTF-8
prefixes=()
cleanup() {
    local prefix
    for prefix in "${prefixes[@]}"; do WINEPREFIX=$prefix wineserver -k 2>/dev/null || true; done
    rm -rf "$dir"
}
trap cleanup EXIT
patience=90
failures=0
passed=0
fail() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
    import -window root "$pictures/failure-$failures.png" 2>/dev/null || true
}
check() { # DESCRIPTION COMMAND...
    local what=$1
    shift
    if "$@"; then passed=$((passed + 1)); else fail "$what"; fi
}

new_prefix() {
    export WINEPREFIX=$dir/$1
    prefixes+=("$WINEPREFIX")
    { wineboot --init && wineserver -w; } >/dev/null 2>&1
    drive=$WINEPREFIX/drive_c
    shared="$drive/ProgramData/Orvik Software/Varnelo"
    program="$drive/Program Files/Orvik Software/Varnelo/varnelo.exe"
}
# Runs a Windows program and waits for it and for everything it started.
run() {
    local status=0
    timeout "$patience" wine "$@" >>"$dir/wine.log" 2>&1 || status=$?
    timeout "$patience" wineserver -w || true
    return $status
}

# The registry as sorted lines of key and value, without Wine's time stamps, and the files of drive C:, the temporary
# folder among them; both leave out what Wine itself keeps changing, the keys RunOnce and FileExts that Windows always
# has and Wine makes on first use, and the user's own data folder, which an uninstallation keeps.
listing() {
    timeout "$patience" wineserver -w || true
    local file
    for file in system.reg user.reg; do
        awk -v hive="$file" '
            /^\[/ { key = $0; sub(/\] [0-9]+$/, "]", key); print hive " " key; next }
            /^#/ || /^$/ { next }
            { print hive " " key " " $0 }' "$WINEPREFIX/$file"
    done | grep -vE 'PendingFileRenameOperations|\\\\Wine\\\\|MUICache|MMDevices|NetworkCards|CurrentVersion\\\\(RunOnce|Explorer\\\\FileExts)\]$|Control\\\\Class\\\\|Explorer\\\\(RecentDocs|ComDlg32)|\\\\Software\\\\Microsoft\\\\(Cryptography\\\\RNG|Windows NT\\\\CurrentVersion\\\\Fonts)|RunMRU|SessionInfo|\\\\Dynamic DST|Control\\\\Session Manager\\\\Environment|\\\\Volatile Environment|^user\.reg \[Environment\]' |
        sort >"$1.reg"
    (cd "$drive" && find . -path ./windows -prune -o -print) |
        grep -vE '^\./users/[^/]+/AppData/Roaming/Orvik Software(/Varnelo(/.*)?)?$|^\./users/[^/]+/AppData/Local' |
        sort >"$1.files"
}
# The uninstaller's copy of itself goes at the next start of Windows.
restart_windows() {
    timeout "$patience" wineserver -w || true
    timeout "$patience" wineboot --restart >>"$dir/wine.log" 2>&1 || true
    timeout "$patience" wineserver -w || true
}
same_listing() { # BEFORE AFTER
    local kind ok=0
    for kind in reg files; do
        if ! diff "$1.$kind" "$2.$kind" >"$dir/diff.$kind"; then
            echo "    The $kind listing differs:" >&2
            head -20 "$dir/diff.$kind" | sed 's/^/      /' >&2
            ok=1
        fi
    done
    return $ok
}
reg_value() { # KEY VALUE: prints the data
    wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | awk -v name="$2" '$1 == name { $1 = ""; $2 = ""; sub(/^  /, ""); print }'
}
reg_default() { wine reg query "$1" /ve 2>/dev/null | tr -d '\r' | awk '/REG_SZ/ { sub(/^.*REG_SZ[ \t]*/, ""); print }'; }

window_patience=30
window_named() { xdotool search --onlyvisible --limit 1 --name "$1" 2>/dev/null; }
await_window() { # TITLE PATTERN
    local start=$SECONDS
    until window_named "$1" >/dev/null; do
        ((SECONDS - start < window_patience)) || { fail "waited in vain for the window '$1'"; return 1; }
        sleep 0.2
    done
    xdotool windowactivate "$(window_named "$1")" 2>/dev/null || true
    sleep 0.5
}
picture() { import -window root "$pictures/$1.png"; }
keys() { xdotool key --delay 120 "$@"; sleep 0.4; }
main_window='Varnelo door Orvik Software'
close_main_window() {
    await_window "$main_window" && xdotool windowactivate "$(window_named "$main_window")" 2>/dev/null && keys alt+F4
    timeout "$patience" wineserver -w || true
}
# The data file inside a setup program, with one of its bytes changed.
damaged_setup() {
    /usr/bin/python3 - "$setup" "$1" <<'PYTHON'
import struct, sys
data = bytearray(open(sys.argv[1], "rb").read())
end = data.rindex(b"VNLSETUP")
program, datafile, companion = struct.unpack("<3Q", data[end - 24:end])
start = end - 24 - companion - datafile
data[start + datafile // 2] ^= 0x01
open(sys.argv[2], "wb").write(data)
PYTHON
}
installed_sums() { (cd "$drive/Program Files/Orvik Software/Varnelo" && find . -type f -exec md5sum {} + | sort); }

echo "-- A silent installation ($SECONDS s)"
new_prefix silent
# What others keep in the places that the installation uses: a tuning of the user's in the shared folder, a link from
# it to the user's own files, another program's icon for the score type, and files in a folder a forgery will name.
mkdir -p "$shared" "$dir/elsewhere" "$drive/victim" "$drive/users/Public/Documents"
echo "mijn stemming" >"$shared/user_tuning.prs"
echo "mijn partituur" >"$dir/elsewhere/mine.vnl"
ln -s "$dir/elsewhere" "$shared/Mijn Bestanden"
echo "bewaren" >"$drive/victim/keep.txt"
cp "$bin/data/examples/Grooving.vnl" "$drive/users/Public/Documents/Groove.vnl"
run reg add 'HKLM\Software\Classes\.vnl' /ve /d Other.Editor /f
run reg add 'HKLM\Software\Classes\Other.Editor\DefaultIcon' /ve /d 'C:\other\other.exe,0' /f
listing "$dir/before"

check "the silent installation ends with 0" env LQUIET=1 timeout "$patience" wine "$setup"
timeout "$patience" wineserver -w || true
check "the program is installed" test -s "$program"
check "the outlines, templates, examples and sounds are installed" test -s "$shared/paths/clef-g.txt" -a \
    -s "$shared/templates/solo/piano.vnl" -a -s "$shared/examples/Dans van de Suikerboonfee.vnl" -a \
    -s "$shared/sounds/beat.wav"
check "the components are beside the program" test -s "$drive/Program Files/Orvik Software/Varnelo/components/mp3el.exe"
check "there is a Start-menu shortcut" test -s "$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Varnelo Dovevirorazedozerivid.lnk"
check ".vnl opens the program" test "$(reg_default 'HKCR\.vnl')" = Orvik.Varnelo.vnl
check "the uninstall entry names the program" test "$(reg_value 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Varnelo' UninstallString)" = '"C:\Program Files\Orvik Software\Varnelo\varnelo.exe" -uninstall'

# No server of the maker is known, so nothing may send the user's files to programs that nobody can fetch.
check "nothing is claimed for the maker's other programs" \
    bash -c '! grep -qF -- "-extfind" "$1/system.reg" "$1/user.reg"' - "$WINEPREFIX"
check "there is no launcher shortcut for them" bash -c '! find "$1/users" -name "Orvik Suite.lnk" | grep -q .' - "$drive"
check "the notifications' activator starts the program" \
    bash -c 'grep -qF -- "varnelo.exe\\\" -systemnotifyevent" "$1/user.reg"' - "$WINEPREFIX"

echo "-- Another program of the maker adds verbs to file types and takes them back ($SECONDS s)"
installed='C:\Program Files\Orvik Software\Varnelo\varnelo.exe'
run "$installed" -addfiletyperunspecial '.txt, .vnl' "$installed" 'Bewerk met Sonvale=-extfind Sonvale' 0 || true
check "a type without a program gets the verb" \
    test "$(reg_default 'HKCR\Orvik.Varnelo.txt\Shell\Bewerk met Sonvale\command')" = "\"$installed\" -extfind Sonvale \"%L\""
check "the score type gets it beside its own opening" \
    test "$(reg_default 'HKCR\Orvik.Varnelo.vnl\Shell\Bewerk met Sonvale\command')" = "\"$installed\" -extfind Sonvale \"%L\""
run "$installed" -remfiletyperunspecial '.vnl,.txt' 'Bewerk met Sonvale' || true
check "the verb can be taken back" test -z "$(reg_default 'HKCR\Orvik.Varnelo.vnl\Shell\Bewerk met Sonvale\command')"

echo "-- A score opens by its file type ($SECONDS s)"
wine start 'C:\users\Public\Documents\Groove.vnl' >>"$dir/wine.log" 2>&1 &
if await_window "$main_window"; then
    sleep 3
    picture opened-by-type
    check "the program was started with the score" pgrep -f 'varnelo.exe.*Groove.vnl' >/dev/null
    close_main_window
fi

echo "-- A damaged setup changes nothing ($SECONDS s)"
installed_sums >"$dir/sums-before"
damaged_setup "$dir/damaged.exe"
status=0
LQUIET=1 timeout "$patience" wine "$dir/damaged.exe" >>"$dir/wine.log" 2>&1 &
damaged=$!
if await_window Installatiefout; then
    picture damaged-setup
    keys Return
fi
wait "$damaged" || status=$?
check "a damaged setup data file ends with 8 (it ended with $status)" test "$status" = 8
installed_sums >"$dir/sums-after"
check "the installation is as it was" cmp -s "$dir/sums-before" "$dir/sums-after"
wine 'C:\Program Files\Orvik Software\Varnelo\varnelo.exe' >>"$dir/wine.log" 2>&1 &
if await_window "$main_window"; then
    picture still-working
    passed=$((passed + 1))
    close_main_window
fi

echo "-- An address of the program's scheme cannot uninstall ($SECONDS s)"
wine start 'orvik.varnelo:x" -uninstall2 -quiet' >>"$dir/wine.log" 2>&1 &
sleep 4
close_main_window
wine "C:\\Program Files\\Orvik Software\\Varnelo\\varnelo.exe" 'orvik.varnelo:"' -uninstall2 -quiet >>"$dir/wine.log" 2>&1 &
sleep 4
close_main_window
check "the program is still installed" test -s "$program" -a -s "$shared/paths/clef-g.txt"

echo "-- A silent uninstallation ($SECONDS s)"
# After the installation: a forged record that names the victim's folder, and a link where an installed folder was.
run reg add 'HKLM\Software\Orvik Software\Varnelo\Settings' /v InstallerPath /d 'C:\victim' /f
mkdir -p "$dir/outside"
echo "van een ander" >"$dir/outside/beat.wav"
mv "$shared/sounds" "$dir/installed-sounds"
ln -s "$dir/outside" "$shared/sounds"
run 'C:\Program Files\Orvik Software\Varnelo\varnelo.exe' -uninstall -quiet || true
sleep 2
timeout "$patience" wineserver -w || true
check "the link's target keeps its file" test -s "$dir/outside/beat.wav"
check "the victim's folder stays" test -s "$drive/victim/keep.txt"
rm "$shared/sounds"
restart_windows
listing "$dir/after"
check "registry and files are as before the installation" same_listing "$dir/before" "$dir/after"
check "another program's icon stays" test "$(reg_default 'HKCR\Other.Editor\DefaultIcon')" = 'C:\other\other.exe,0'

echo "-- Through the wizard ($SECONDS s)"
new_prefix wizard
listing "$dir/wizard-before"
wine "$setup" >>"$dir/wine.log" 2>&1 &
if await_window 'Installatie van Varnelo'; then
    picture wizard-agreement
    status=0
    timeout "$patience" wine "$setup" >>"$dir/wine.log" 2>&1 || status=$?
    check "a second setup while the wizard is open ends with 2 (it ended with $status)" test "$status" = 2
    await_window 'Installatie van Varnelo'
    keys Down
    picture wizard-disagree
    keys Return
    if await_window 'Setup Afsluiten'; then
        picture wizard-cancel-question
        keys Return
    fi
    await_window 'Installatie van Varnelo'
    keys alt+a
    picture wizard-agreed
    keys Return
    sleep 1
    picture wizard-progress
    if await_window "$main_window"; then
        sleep 2
        picture wizard-started
        close_main_window
    fi
fi
timeout "$patience" wineserver -w || true
check "the wizard installed the program" test -s "$program" -a -s "$shared/paths/clef-g.txt"
check "the resume entry is gone" test -z "$(reg_value 'HKCU\Software\Microsoft\Windows\CurrentVersion\RunOnce' VarneloInstall)"
wine 'C:\Program Files\Orvik Software\Varnelo\varnelo.exe' -uninstall >>"$dir/wine.log" 2>&1 &
if await_window 'Verwijderen Varnelo'; then
    picture uninstall-confirm
    keys space Return
    if await_window 'Verwijderen Voltooid'; then
        picture uninstall-done
        keys Return
    fi
fi
restart_windows
listing "$dir/wizard-after"
check "after the wizard's uninstallation registry and files are as before" same_listing "$dir/wizard-before" "$dir/wizard-after"

echo "$passed passed, $failures failed"
((failures == 0))
