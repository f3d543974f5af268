#!/bin/bash
# Runs the same long race through two builds' test shells and compares every file each wrote,
# byte for byte: for a change that must make the desk faster and write what it wrote before.
#   bench/compare_outputs.sh OLD_TAVRICK_SH NEW_TAVRICK_SH [CROSSINGS...]
# (default 10000 100000 1000000). The race: 200 racers, ten retired after ten laps, through
# pre-start, green, a caution, a scored caution, a red flag and the finish, then STOP (its
# autosave copy), edits of the past, corrected names, the results file with its XML copy, the
# XML, CSV and HTML exports, the live race data and the feed text, the recovery file; then the
# results file opened in a second shell, saved and exported again, the sets written once more
# over their own files with other bytes. The shells' printed lines (standings and the log read
# back) are compared too. Status 1 when any file differs or is missing on one side.
set -euo pipefail
old=$(realpath "$1"); new=$(realpath "$2"); shift 2
sizes=("$@"); [ $# -eq 0 ] && sizes=(10000 100000 1000000)
work=$(mktemp -d /tmp/tavrick-compare-XXXXXX)
trap 'rm -rf "$work"' EXIT

race() {
python3 - "$1" <<'EOF'
import random, sys
n = int(sys.argv[1]); racers = 200; retired = 10; laps = max(11, (n - 100) // (racers - retired))
rnd = random.Random(7); passings = []
for r in range(racers):
    t = 100.0 + r * 0.05; pace = 60.0 + r * 0.02
    for lap in range(10 if r >= racers - retired else laps):
        passings.append((round(t, 3), 1000 + r)); t += pace + rnd.uniform(-1.5, 1.5)
passings.sort(); end = passings[-1][0]
phases = [(170.0, 'green'), (end * 0.3, 'caution'), (end * 0.32, 'green'), (end * 0.5, 'cautionscore'),
          (end * 0.52, 'green'), (end * 0.7, 'red'), (end * 0.71, 'green'), (end * 0.99, 'finish')]
out = ['racedate 2026-06-13 14:00:00', 'opt ExportXML 1', 'opt WriteXmlTimes 1', 'class Endurance 24h']
out += [f'assign {1000 + r} {r + 1} Lastname{r} First{r} Pro -' for r in range(racers)]
out.append('flag prestart'); p = 0
for seq, (s, tx) in enumerate(passings, 1):
    while p < len(phases) and phases[p][0] <= s:
        out.append('flag ' + phases[p][1]); p += 1
    out.append(f'x {seq} {tx} {s:.3f} {100 + seq % 27} {50 + seq % 200} 1')
    if seq % 5000 == 0:
        out.append('tick')
m = len(passings)
out += ['flag stopped', f'delete {m // 3}', f'delete {m // 2 + 7}', f'marker {end * 0.6:.3f}',
        'adjust 1003 -2', 'notes 4 1 Penalty, jumped the start', f'manual {m // 4} 1005',
        f'tag caution {m // 5} {m // 5 + 30}', f'forcecount {m // 5 + 2} {m // 5 + 6}',
        'assign 1007 8 Müller-Lüdenscheid Jörg Am -', "assign 1012 13 O'Brien,Jr. Seán Pro -",
        'assign 1100 101 Lastname100 Firstname100 Pro-Am -', 'rescore',
        'save-results-as Results/race.csv', 'export xml XML/race.xml', 'export csv-session CSV/race.csv',
        'export html-session HTML/race.htm', 'export csv-place CSV/place.csv',
        'export html-place HTML/place.htm', 'export live Web/racedata.xml', 'export feed Web/feed.txt',
        'write-recovery Rec/recovery.csv', 'dump standings', 'quit']
print('\n'.join(out))
EOF
}

reread='racedate 2026-06-13 14:00:00
opt ExportXML 1
opt WriteXmlTimes 1
read-results Results/race.csv
save-results-as Reread/race2.csv
export xml Reread/race.xml
export csv-session Reread/CSV/race.csv
export html-session Reread/HTML/race.htm
export live Reread/racedata.xml
write-recovery Reread/recovery.csv
dump standings
dump log
class Endurance 24h B
export csv-session CSV/race.csv
export html-session HTML/race.htm
quit'

run() { # shell, data root, script
    mkdir -p "$2"/{XML,CSV,HTML,Web,Rec,Reread/CSV,Reread/HTML}
    (cd "$2" && "$1" --settings settings.QSX < "$3" > race.out && "$1" --settings settings.QSX <<< "$reread" > reread.out)
    # The autosave copy is named after the wall clock.
    local i=0 f
    for f in "$2"/AutoSave/*; do i=$((i + 1)); mv "$f" "$2/AutoSave/copy$i.${f##*.}"; done
}

status=0
for n in "${sizes[@]}"; do
    race "$n" > "$work/race.txt"
    run "$old" "$work/old$n" "$work/race.txt"
    run "$new" "$work/new$n" "$work/race.txt"
    files=0 differ=0
    while IFS= read -r f; do
        files=$((files + 1))
        cmp -s "$work/old$n/$f" "$work/new$n/$f" || { echo "differs: $f"; differ=$((differ + 1)); }
    done < <(cd "$work/old$n" && find . -type f ! -name 'settings.QSX*' | sort)
    extra=$(cd "$work/new$n" && find . -type f ! -name 'settings.QSX*' | wc -l)
    [ "$extra" -eq "$files" ] || { echo "the new build wrote $extra files, the old $files"; differ=$((differ + 1)); }
    echo "$n crossings: $files files compared, $differ differ"
    [ "$differ" -eq 0 ] || status=1
    rm -rf "$work/old$n" "$work/new$n"
done
exit $status
