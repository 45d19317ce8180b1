#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows build under Wine, on a private Xvfb with a Wine prefix of its own:
# - the Qt Test programs that need no pseudo-terminal, as .exe (results in OUT/tests/*.txt);
# - tabulor.exe --export of every preset into every format, byte for byte against the Linux
#   build, and its messages for damaged files;
# - kestrune.exe --list and --port COM5 ... --start, with COM5 linked to a pseudo-terminal that
#   the Linux virtual generator reads, and the window's START the same way;
# - both windows' client sizes, and screenshots of both (OUT/*.png).
# Usage: tools/windows/wine-suite.sh [WINDOWS-BUILD [LINUX-BUILD]]
#   (defaults build-windows and build; the packages' folder must have been made)
# Exits 0 when every check passed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tree=$(cd "$here/../.." && pwd)
win=$(cd "${1:-$tree/build-windows}" && pwd)
linux=$(cd "${2:-$tree/build}" && pwd)

if [[ -z ${DDSGEN_WINE_SUITE_DISPLAY:-} ]]; then
    export DDSGEN_WINE_SUITE_DISPLAY=1
    exec xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" "$0" "$win" "$linux"
fi

qt=$("$here/qt-prefix.sh")
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$win/CMakeCache.txt")
dist=$win/dds-generator-tools-$version-win64
generator=${DDSGEN_GENERATOR:-$linux/bin/dds-virtual-generator}
out=$win/wine-suite
rm -rf "$out"
mkdir -p "$out/tests"

export WINEPREFIX=$win/wineprefix WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko: nothing here needs them, and Wine would offer to download them. No menu
# builder: the installer's Start-menu entries would become icons and menu files in the real home.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset QT_QPA_PLATFORM
winpath() { echo "Z:${1//\//\\}"; }

passed=0 failed=0
pass() { echo "PASS  $1"; passed=$((passed + 1)); }
fail() { echo "FAIL  $1${2:+: $2}"; failed=$((failed + 1)); }

# The first visible window with this title, or nothing after 60 s. Polled rather than
# `xdotool search --sync`: a window that another program destroys while xdotool walks the tree
# makes that search die of BadWindow, so one failed walk is simply tried again.
find_window() {
    local title=$1 deadline=$((SECONDS + 60)) found
    while ((SECONDS < deadline)); do
        found=$(xdotool search --onlyvisible --name "$title" 2>/dev/null | head -n1 || true)
        if [[ -n $found ]]; then
            echo "$found"
            return 0
        fi
        sleep 0.2
    done
    return 0
}

pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wineserver -k 2>/dev/null || true
}
trap cleanup EXIT

if [[ ! -f $WINEPREFIX/system.reg ]]; then
    echo "== A Wine prefix of its own: $WINEPREFIX"
    wineboot -i >/dev/null 2>&1
fi
wineserver -w
# The fonts Windows has, as the programs expect them: Tahoma from Debian's fonts-wine (Wine does
# not always load its own fonts into a new prefix), and Carlito under the name Segoe UI (a
# stand-in with Segoe UI's widths). Checked below by tst_fonts with DDSGEN_EXPECT_LAYOUT_FAMILIES.
fonts=$WINEPREFIX/drive_c/windows/Fonts
mkdir -p "$fonts"
for f in /usr/share/wine/fonts/tahoma.ttf /usr/share/wine/fonts/tahomabd.ttf \
         /usr/share/fonts/truetype/crosextra/Carlito-Regular.ttf \
         /usr/share/fonts/truetype/crosextra/Carlito-Bold.ttf; do
    [[ -f $f ]] || { echo "wine-suite.sh: $f is missing (packages fonts-wine, fonts-crosextra-carlito)" >&2; exit 1; }
    cp -u "$f" "$fonts/"
done
wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "Segoe UI" /d Carlito /f >/dev/null 2>&1
wineserver -w
export DDSGEN_EXPECT_LAYOUT_FAMILIES="Tahoma,Segoe UI"

echo "== Qt Test programs (no pseudo-terminal)"
# Qt's DLLs and the mingw runtime from where they were built; the programs' own folder first.
export WINEPATH="$(winpath "$qt/bin");$(winpath /usr/lib/gcc/x86_64-w64-mingw32/12-posix);$(winpath /usr/x86_64-w64-mingw32/lib)"
export QT_PLUGIN_PATH=$(winpath "$qt/plugins")
# As the Linux suite runs them (the CTest presets).
export QT_QPA_PLATFORM=offscreen
# Not tst_tablewindow: it answers the file dialogs as Qt widgets, and on Windows Qt shows the
# system's own file dialog, which a test cannot answer.
tests=(tst_knobmath tst_zelkknob tst_extraction tst_presets tst_tablefiles tst_frame tst_fonts
       tst_commandline tst_portname tst_text tst_canvas tst_framedecoder tst_window)
for t in "${tests[@]}"; do
    exe=$win/tests/$t.exe
    if [[ ! -f $exe ]]; then
        fail "$t" "not built"
        continue
    fi
    # Under Wine the test's output reaches no terminal; it goes to a file, the exit code comes
    # through.
    status=0
    (cd "$win/tests" && timeout 600 wine "$exe" -o "$(winpath "$out/tests/$t.txt"),txt" \
        >"$out/tests/$t.stdout" 2>&1) || status=$?
    totals=$(grep -m1 '^Totals:' "$out/tests/$t.txt" 2>/dev/null || echo "no totals")
    if ((status == 0)) && [[ $totals == Totals:* ]]; then
        pass "$t ($totals)"
    else
        fail "$t" "exit $status, $totals (see $out/tests/$t.txt)"
    fi
done
# The families the windows draw with, on Windows' own platform plugin (offscreen has a font
# database of its own).
status=0
(cd "$win/tests" && QT_QPA_PLATFORM=windows timeout 300 wine "$win/tests/tst_fonts.exe" expectedFamilies \
    -o "$(winpath "$out/tests/tst_fonts-windows.txt"),txt" >"$out/tests/tst_fonts-windows.stdout" 2>&1) || status=$?
if ((status == 0)) && grep -q '^PASS.*expectedFamilies' "$out/tests/tst_fonts-windows.txt"; then
    pass "the windows' fonts: $DDSGEN_EXPECT_LAYOUT_FAMILIES"
else
    fail "the windows' fonts" "exit $status (see $out/tests/tst_fonts-windows.txt)"
fi
unset WINEPATH QT_PLUGIN_PATH QT_QPA_PLATFORM

# From here on the programs run from the folder the packages ship, as a user starts them.
tabulor_exe=$dist/tabulor.exe
kestrune_exe=$dist/kestrune.exe

echo "== tabulor.exe --export, every preset into every format, against the Linux build"
mkdir -p "$out/export/linux" "$out/export/windows"
presets=(SIN TRIANGLE SAW "REV SAV" SQR ECG)
formats=(h inc asm txt csv bin wav png)
same=0 differ=()
for p in "${presets[@]}"; do
    for f in "${formats[@]}"; do
        file=${p// /_}.$f
        "$linux/bin/tabulor" --export "$out/export/linux/$file" --preset "$p"
        (cd "$out/export/windows" && wine "$tabulor_exe" --export "$file" --preset "$p") ||
            differ+=("$file (exit $?)")
        if cmp -s "$out/export/linux/$file" "$out/export/windows/$file"; then
            same=$((same + 1))
        else
            differ+=("$file")
        fi
    done
done
# A name the ANSI code page cannot spell (the C locale's is 1252) reaches the program intact, as
# when the shell opens a file by its association.
name=волна.h
"$linux/bin/tabulor" --export "$out/export/linux/$name" --preset SIN
(cd "$out/export/windows" && LC_ALL=C.UTF-8 wine "$tabulor_exe" --export "$name" --preset SIN) &&
    cmp -s "$out/export/linux/$name" "$out/export/windows/$name" && same=$((same + 1)) ||
    differ+=("$name")
if ((${#differ[@]} == 0)); then
    pass "$same exported files byte for byte as on Linux"
else
    fail "exports" "differ: ${differ[*]}"
fi

echo "== tabulor.exe --export with damaged and missing files: the same message and exit code"
dmg=$out/damaged
mkdir -p "$dmg/folder.txt"
printf '1,2,3\n' >"$dmg/short.txt"
{ for i in $(seq 1 255); do printf '%d,' $((i % 200)); done; printf '312\n'; } >"$dmg/big.txt"
head -c 100 /dev/urandom >"$dmg/short.bin"
printf 'RIFF\x24\x00\x00\x00WAVEjunk' >"$dmg/cut.wav"
printf '\x89PNG\r\n\x1a\nnot a png' >"$dmg/bad.png"
printf 'const uint8_t t[256] PROGMEM = { 1, 2, 3 };\n' >"$dmg/few.h"
printf '.db 1,2,300\n' >"$dmg/over.inc"
cases=(short.txt big.txt short.bin cut.wav bad.png few.h over.inc folder.txt missing.csv)
# Where the system refuses the open, the message ends with the system's own words, which differ
# ("No such file or directory" / "File not found."): those are compared up to them.
system_words=(folder.txt missing.csv)
mismatch=()
for c in "${cases[@]}"; do
    ls=0 ws=0
    (cd "$dmg" && "$linux/bin/tabulor" --export out.h "$c") >/dev/null 2>"$dmg/$c.linux" || ls=$?
    (cd "$dmg" && wine "$tabulor_exe" --export out.h "$c") >/dev/null 2>"$dmg/$c.windows" || ws=$?
    # Windows ends the message's line with CR LF on a console stream.
    sed -i 's/\r$//' "$dmg/$c.windows"
    if [[ " ${system_words[*]} " == *" $c "* ]]; then
        sed -i 's/\(cannot be read: \).*/\1.../' "$dmg/$c.linux" "$dmg/$c.windows"
    fi
    if ((ls != ws)) || ((ls == 0)) || ! cmp -s "$dmg/$c.linux" "$dmg/$c.windows"; then
        mismatch+=("$c (exit $ls/$ws)")
    fi
done
[[ ! -e $dmg/out.h ]] || mismatch+=("out.h was written")
if ((${#mismatch[@]} == 0)); then
    pass "${#cases[@]} damaged or missing inputs: same message (up to the system's words), exit 1, nothing written"
else
    fail "damaged inputs" "${mismatch[*]}"
fi

# client-size NAME WIDTH HEIGHT WINDOW-ID: the window maps with the layout's client area.
client_size() {
    local geometry
    geometry=$(xwininfo -id "$4" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')
    if [[ $geometry == "$2x$3" ]]; then
        pass "$1 maps at its layout's client size $geometry"
    else
        fail "$1 window" "client area $geometry, not $2x$3"
    fi
}

echo "== The installer: silent install, what it put down, silent uninstall"
setup=$win/dds-generator-tools-$version-win64-setup.exe
progid=OrvaneElectronics.Tabulor.Table
instdir="$WINEPREFIX/drive_c/Program Files/DDS generator tools"
menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/DDS generator tools"
regq() { wine reg query "$@" 2>/dev/null | tr -d '\r'; }
# Another program's entries for .txt, which neither the installer nor the uninstaller may touch.
wine reg add 'HKLM\Software\Classes\.txt' /ve /d txtfile /f >/dev/null 2>&1
wine reg add 'HKLM\Software\Classes\.txt\OpenWithProgids' /v OtherProgram.Text /d "" /f >/dev/null 2>&1
other_txt() {
    regq 'HKLM\Software\Classes\.txt' /ve | grep -q txtfile &&
        regq 'HKLM\Software\Classes\.txt\OpenWithProgids' | grep -q OtherProgram.Text
}
problems=()
wine "$setup" /S && wineserver -w
shipped=$(cd "$dist" && find . -type f | sort)
installed=$(cd "$instdir" 2>/dev/null && find . -type f ! -name uninstall.exe | sort)
[[ $shipped == "$installed" ]] || problems+=("installed files differ from the folder's")
[[ -f $instdir/uninstall.exe ]] || problems+=("no uninstall.exe")
for lnk in Tabulor Kestrune "Uninstall DDS generator tools"; do
    [[ -f $menu/$lnk.lnk ]] || problems+=("no Start-menu entry $lnk")
done
for ext in .h .inc .asm .txt .csv .bin .wav .png; do
    regq "HKLM\\Software\\Classes\\$ext\\OpenWithProgids" | grep -q "$progid" ||
        problems+=("Tabulor not offered for $ext")
done
regq "HKLM\\Software\\Classes\\$progid\\shell\\open\\command" | grep -q 'tabulor.exe" "%1"' ||
    problems+=("no open command")
other_txt || problems+=("another program's .txt entries changed")
mkdir -p "$out/installed"
(cd "$out/installed" && wine "$instdir/tabulor.exe" --export SIN.h --preset SIN) &&
    cmp -s "$out/installed/SIN.h" "$out/export/linux/SIN.h" || problems+=("the installed tabulor.exe does not export")
if ((${#problems[@]} == 0)); then
    pass "installer: $(wc -l <<<"$shipped") files, Start-menu entries, \"Open with\" for 8 formats"
else
    fail "installer" "$(IFS=';'; echo "${problems[*]}")"
fi
problems=()
wine "$instdir/uninstall.exe" /S && wineserver -w
[[ ! -e $instdir ]] || problems+=("left: $(cd "$instdir" && find . | tr '\n' ' ')")
[[ ! -e $menu ]] || problems+=("Start-menu folder left")
for key in "$progid" Applications\\tabulor.exe .inc .asm .bin; do
    regq "HKLM\\Software\\Classes\\$key" >/dev/null && problems+=("registry key $key left")
done
for key in .h .txt .csv .wav .png; do
    regq "HKLM\\Software\\Classes\\$key\\OpenWithProgids" | grep -q "$progid" && problems+=("$key still offers Tabulor")
done
regq 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\DDSGeneratorTools' >/dev/null &&
    problems+=("uninstall entry left")
other_txt || problems+=("another program's .txt entries changed")
if ((${#problems[@]} == 0)); then
    pass "uninstaller: everything it put down is gone, another program's .txt entries kept"
else
    fail "uninstaller" "$(IFS=';'; echo "${problems[*]}")"
fi

echo "== kestrune.exe and COM5 on the virtual generator's pseudo-terminal"
"$generator" >"$out/generator.log" 2>&1 &
pids+=($!)
pty=
for _ in $(seq 1 50); do
    pty=$(grep -o '/dev/pts/[0-9]*' "$out/generator.log" | head -n1 || true)
    [[ -n $pty ]] && break
    sleep 0.1
done
if [[ -z $pty ]]; then
    fail "virtual generator" "no pseudo-terminal in $out/generator.log"
else
    # Wine lists a port only when it is entered under its Ports key too; the link is what opens.
    ln -sfn "$pty" "$WINEPREFIX/dosdevices/com5"
    wine reg add 'HKLM\Software\Wine\Ports' /v COM5 /t REG_SZ /d "$pty" /f >/dev/null 2>&1
    wineserver -w

    frames() { grep -c 'Hz  \[' "$out/generator.log" || true; }
    # FRAME-TEXT SINCE: the generator decoded one more whole frame saying FRAME-TEXT, after
    # SINCE frames, with a pause of at least 200 ms and nothing flagged.
    expect_frame() {
        local text=$1 since=$2 line pause
        for _ in $(seq 1 60); do
            (($(frames) > since)) && break
            sleep 0.1
        done
        line=$(grep 'Hz  \[' "$out/generator.log" | sed -n "$((since + 1))p")
        pause=$(sed -n 's/.*pause \([0-9.]*\) ms.*/\1/p' <<<"$line")
        if [[ $line == *"$text"* && -n $pause ]] && awk -v p="$pause" 'BEGIN { exit !(p >= 200) }' &&
            ! grep -q MALFORMED "$out/generator.log"; then
            return 0
        fi
        echo "    generator: ${line:-nothing}" >&2
        return 1
    }

    listing=$(wine "$kestrune_exe" --list 2>&1 | tr -d '\r' || true)
    if grep -q '^COM5\b' <<<"$listing"; then
        pass "kestrune.exe --list names COM5"
    else
        fail "kestrune.exe --list" "got: $listing"
    fi

    before=$(frames)
    status=0
    wine "$kestrune_exe" --port COM5 --freq 1000 --wave SQR --start >"$out/cli.out" 2>&1 || status=$?
    if ((status == 0)) && expect_frame "running, SQR, 1000 Hz  [00 | 01 04 E8 03 00 00" "$before"; then
        pass "kestrune.exe --port COM5 --freq 1000 --wave SQR --start: one whole frame, pause >= 200 ms"
    else
        fail "kestrune.exe --start" "exit $status, $(cat "$out/cli.out")"
    fi

    status=0
    msg=$(wine "$kestrune_exe" --port COM9 --stop 2>&1 >/dev/null | tr -d '\r') || status=$?
    if ((status == 1)) && [[ $msg == *"Попытка открыть несуществующий COM-порт"* ]]; then
        pass "kestrune.exe --port COM9 (no such port): exit 1, \"$msg\""
    else
        fail "kestrune.exe --port COM9" "exit $status, \"$msg\""
    fi

    echo "== Kestrune's window"
    wine "$kestrune_exe" >"$out/kestrune-window.log" 2>&1 &
    kestrune_pid=$!
    pids+=($kestrune_pid)
    wid=$(find_window "DDS AVR GEN")
    if [[ -z $wid ]]; then
        fail "Kestrune's window" "did not map"
    else
        client_size Kestrune 357 342 "$wid"
        sleep 1
        # The port box: type COM5, Connect, then START (places as in tools/screenshots.sh).
        xdotool mousemove --window "$wid" 280 20 click --repeat 3 1
        xdotool type --delay 30 COM5
        xdotool mousemove --window "$wid" 60 20 click 1
        sleep 1
        before=$(frames)
        xdotool mousemove --window "$wid" 248 58 click 1
        if expect_frame "running, " "$before"; then
            pass "the window's START: one whole frame, pause >= 200 ms"
        else
            fail "the window's START"
        fi
        sleep 0.5
        import -window "$wid" "$out/kestrune.png" || true
        xdotool windowclose "$wid" 2>/dev/null || true
    fi
    # Gone before Tabulor starts, so no window of it is torn down while Tabulor's is sought.
    for _ in $(seq 50); do kill -0 "$kestrune_pid" 2>/dev/null || break; sleep 0.2; done
    kill "$kestrune_pid" 2>/dev/null || true
    wait "$kestrune_pid" 2>/dev/null || true
    # The port of that Connect is kept where Windows programs keep settings, the user's registry.
    if regq 'HKCU\Software\Orvane Electronics\Kestrune' /s | grep -q 'COM5'; then
        pass "Kestrune keeps its port under HKEY_CURRENT_USER\\Software\\Orvane Electronics\\Kestrune"
    else
        fail "Kestrune's settings" "no COM5 under HKCU\\Software\\Orvane Electronics\\Kestrune"
    fi
fi

echo "== Tabulor's window"
wine "$tabulor_exe" >"$out/tabulor-window.log" 2>&1 &
pids+=($!)
wid=$(find_window "Draw Free Wave Form")
if [[ -z $wid ]]; then
    fail "Tabulor's window" "did not map"
else
    client_size Tabulor 929 380 "$wid"
    sleep 1
    # The SIN preset, then a stroke over it, as in the Linux screenshot.
    xdotool mousemove --window "$wid" 45 355 click 1
    sleep 0.3
    xdotool mousemove --window "$wid" 20 200 mousedown 1
    for x in 40 70 100 130 160 190 220 250; do
        xdotool mousemove --window "$wid" "$x" $((230 - x / 2))
        sleep 0.05
    done
    xdotool mouseup 1
    xdotool mousemove --window "$wid" 140 120
    sleep 0.5
    import -window "$wid" "$out/tabulor.png" || true
fi

echo "== At 150 % display scale (LogPixels 144)"
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1
wineserver -k 2>/dev/null || true
wineserver -w
wine "$kestrune_exe" >"$out/kestrune-144.log" 2>&1 &
pids+=($!)
wid=$(find_window "DDS AVR GEN")
if [[ -z $wid ]]; then
    fail "Kestrune's window at 144 DPI" "did not map"
else
    # 357 x 342 at 96 DPI, times 1.5.
    client_size "Kestrune at 150 %" 536 513 "$wid"
    sleep 1
    import -window "$wid" "$out/kestrune-144.png" || true
    xdotool windowclose "$wid" 2>/dev/null || true
fi
wine reg delete 'HKCU\Control Panel\Desktop' /v LogPixels /f >/dev/null 2>&1
wineserver -k 2>/dev/null || true

echo "== Wine suite: $passed passed, $failed failed (details in $out)"
((failed == 0))
