#!/usr/bin/env bash
# Turns what bench/run.sh gathered into bench/RESULTS.md (on standard output).
# Argument: the notes directory of the run, which holds
#   samples.tsv  MODE CASE OTHERS ROUND COMMAND MS PEAK-KIB   one line per timed run
#   calls.tsv    MODE CASE OTHERS COMMAND CALLS GETDENTS64 LISTINGS FILES
#   load.tsv     MODE CASE OTHERS BUSY-PER-CENT LOAD-AVERAGE  one line per tree, over its rounds
#   machine.txt  NAME=VALUE lines: program nproc cpu memory kernel filesystem repeat seconds busy
#                load_before load_after note
# COMMAND is reelpack, floor, safe, cp, rsync or the name of a variant; CASE upper or lower.
set -euo pipefail
notes=$1
declare -A machine=()
while IFS='=' read -r name value; do machine[$name]=$value; done <"$notes/machine.txt"
repeat=${machine[repeat]}
variants=${machine[variants]:-}
nproc=${machine[nproc]}
busy=${machine[busy]}

cat <<HEAD
# Benchmark results

Made by \`bash bench/run.sh\` on $(date -u +%Y-%m-%d), for ReelPack as of commit ${machine[program]}: $nproc processors (${machine[cpu]}), ${machine[memory]} of
memory, ${machine[kernel]}, the trees on ${machine[filesystem]}. Each tree was timed in $repeat
rounds ($((repeat * 3)) for create mode, whose runs take milliseconds) after one untimed round; the
whole benchmark took ${machine[seconds]} s.

## How the machine was loaded

HEAD

awk -v busy="$busy" -v nproc="$nproc" -v before="${machine[load_before]}" -v after="${machine[load_after]}" \
  -v note="${machine[note]}" -F'\t' '
{ if ($4 < low || NR == 1) low = $4; if ($4 > high) high = $4 }
END {
  processors = busy * nproc / 100
  text = sprintf("Over the whole benchmark %d%% of the time of all %d processors was busy, about %.1f of them, of which the benchmark itself keeps about one busy; the load average was %s when it started and %s when it ended.", busy, nproc, processors, before, after)
  text = text sprintf(" Over the rounds of one tree the busy share ranged from %d%% to %d%% (last column of the times below).", low, high)
  if (processors >= 2) {
    text = text " Other work was running beside the benchmark, so the absolute times are higher and noisier than on an idle machine; the ratios of runs made within one round, a second apart, are the robust figures."
  } else {
    text = text " The machine was close to idle beside the benchmark."
  }
  if (note != "") text = text " " note
  # Wrapped to lines of about a hundred characters, as the rest of the page.
  count = split(text, words, " ")
  line = ""
  for (i = 1; i <= count; i++) {
    if (length(line) + length(words[i]) + 1 > 100) { print line; line = words[i] } else line = line (line == "" ? "" : " ") words[i]
  }
  if (line != "") print line
}' "$notes/load.tsv"

cat <<'MIDDLE'

## What is measured

The trees are made by `reelpack_bench_trees` with the fixture writer. Copy mode copies COPYSHOW.SHW,
a show of 90 chart slides, each chart (2 to 8 KB) linking six files of its own (1 to 64 KB, all
contents distinct): 631 files, 18 MiB, into an empty directory. Verify mode checks a directory of
1,000 shows of ten slides each over the same charts (60,030 names checked). Create mode builds
NEWSHOW.SHW from a directory of the 90 charts. Each directory also holds the other files (empty,
mostly 8.3 names, a tenth of them long names that DOS cannot see). With lower-case host names every
DOS look-up has to go the way that ignores case; with upper-case ones each DOS name is its host name.

The peers, each run on the same tree in the same round as ReelPack:
- the plain copy floor (`reelpack_copy_floor`): per file open the source, create the target,
  copy_file_range, futimens with the source's modification time, close both (seven system calls a
  file); a source whose DOS name is not itself a host name is tried in lower case (one call more),
  and the directory is listed only when neither spelling is there; one syncfs at the end. It is
  given the names, so it reads neither the show nor the charts;
- the safe copy floor (`reelpack_copy_floor --unnamed`): the same, but each target is made as an
  unnamed file of its directory (`O_TMPFILE`) and linked under its name (`linkat`) once whole, as
  ReelPack writes files whole (eight system calls a file);
- `cp -p` of the same files (by their host names) into an empty directory, then `sync -f` on it,
  both under one `sh` (about a millisecond), since ReelPack has its copies on the disk before it
  reports them;
- `rsync -t` of the same files, then `sync -f`: the peer that also writes each file whole (under a
  temporary name, renamed when complete);
- the verify floor (`reelpack_verify_floor`): one listing, then every show and every chart read
  whole, once each;
- the create floor (`reelpack_create_floor`): one listing, every chart read whole once, an 8 KiB
  NEWSHOW.SHW written and flushed (fsync).

A round runs the floor, the safe floor, ReelPack, `cp -p` and `rsync -t` (copy mode) or the
floor, ReelPack and the floor again (verify and create mode), each after everything written
before is on the disk; variant builds of ReelPack, where measured, run right after it; each round
starts one command further on than the one before, so that no command always follows the same. A
per-round ratio is ReelPack's wall time over its peer's in the same round (over the mean of the
floor's two runs); a ratio below is the median over the rounds, with the lowest and the highest
round in brackets. Times are medians. System calls are counted by `strace -c -f` over one run of
each command (ReelPack's verify mode on the smallest trees only, since a run of it under strace
takes many seconds); getdents64 calls and directory listings on every tree, a listing being one
reading of a directory to its end (a getdents64 that returns 0). Peak memory is ReelPack's largest
`ru_maxrss` over its runs.

MIDDLE

awk -v variants="$variants" -F'\t' '
function grouped(number,   text) {
  text = sprintf("%d", number)
  while (text ~ /[0-9][0-9][0-9][0-9]/) sub(/[0-9][0-9][0-9]([,]|$)/, ",&", text)
  return text
}
function median(list, count,   i, j, value, sorted) {
  for (i = 1; i <= count; i++) {
    value = list[i]
    for (j = i - 1; j >= 1 && sorted[j] > value; j--) sorted[j + 1] = sorted[j]
    sorted[j + 1] = value
  }
  lowest = sorted[1]; highest = sorted[count]
  return count % 2 ? sorted[(count + 1) / 2] : (sorted[count / 2] + sorted[count / 2 + 1]) / 2
}
# Median of the values stored under name[key, 1..count[key]]; sets lowest and highest.
function medianOf(kind, key,   i, n, list) {
  n = valueCount[kind, key]
  for (i = 1; i <= n; i++) list[i] = value[kind, key, i]
  return median(list, n)
}
function add(kind, key, number) { value[kind, key, ++valueCount[kind, key]] = number }
function names(c) { return c " case" }
function tree(key,   part) { split(key, part, SUBSEP); return names(part[2]) ", " grouped(part[3]) " other files" }
function mib(kib) { return sprintf("%.1f", kib / 1024) }
FILENAME ~ /samples/ {
  key = $1 SUBSEP $2 SUBSEP $3
  if (!(key in seen)) { seen[key] = 1; order[++keys] = key; modeOf[key] = $1 }
  add("ms " $5, key, $6)
  if ($5 == "reelpack") { ours[key, $4] = $6; if ($7 > peak[key]) peak[key] = $7 }
  else { peerSum[key, $4, $5] += $6; peerRuns[key, $4, $5]++ }
  if ($4 > rounds[key]) rounds[key] = $4
  next
}
FILENAME ~ /calls/ {
  key = $1 SUBSEP $2 SUBSEP $3
  callsOf[key, $4] = $5; getdents[key, $4] = $6; listings[key, $4] = $7; files[key, $4] = $8
  next
}
FILENAME ~ /load/ { busyOf[$1 SUBSEP $2 SUBSEP $3] = $4 }
END {
  peerCount = split("floor safe cp rsync", peers, " ")
  variantCount = split(variants, variant, " ")
  for (k = 1; k <= keys; k++) {
    key = order[k]
    for (round = 1; round <= rounds[key]; round++) {
      if (!((key, round) in ours)) continue
      for (p = 1; p <= peerCount; p++) {
        peer = peers[p]
        if (peerRuns[key, round, peer] > 0) add(peer, key, ours[key, round] / (peerSum[key, round, peer] / peerRuns[key, round, peer]))
      }
      # A variant is set against ReelPack: its time over ReelPack'"'"'s in the same round.
      for (v = 1; v <= variantCount; v++) {
        if (peerRuns[key, round, variant[v]] > 0) add("variant " variant[v], key, peerSum[key, round, variant[v]] / peerRuns[key, round, variant[v]] / ours[key, round])
      }
    }
  }

  # The targets: each one the worst figure over the trees it covers.
  for (k = 1; k <= keys; k++) {
    key = order[k]; mode = modeOf[key]
    split(key, part, SUBSEP)
    for (p = 1; p <= peerCount; p++) {
      peer = peers[p]
      if (valueCount[peer, key] == 0) continue
      ratio[key, peer] = medianOf(peer, key); low[key, peer] = lowest; high[key, peer] = highest
      # Verify mode among a hundred other files is mostly the start of a process: its own target.
      scope = mode == "verify" ? (part[3] <= 100 ? " few" : " many") : ""
      note(mode " " peer scope, ratio[key, peer], tree(key))
    }
    if (mode == "copy" && files[key, "reelpack"] > 0) note("calls", callsOf[key, "reelpack"] / files[key, "reelpack"], tree(key))
    note("peak", peak[key], mode " mode, " tree(key))
  }
  print "## Targets"
  print ""
  print "Each target is met only when it holds on every tree it covers; the figure given is the worst of"
  print "them, and where it was measured."
  print ""
  print "| target | measured | met |"
  print "|---|---|---|"
  row("copy mode within 1.10x of the safe copy floor", "copy safe", 1.10, "ratio")
  row("copy mode no slower than `cp -p` followed by `sync -f` (median per-round ratio at most 1)", "copy cp", 1, "ratio")
  row("copy mode at most half the time of `rsync -t` followed by `sync -f`", "copy rsync", 0.5, "ratio")
  row("verify mode within 2x of its floor among 10,000 and 100,000 other files", "verify floor many", 2, "ratio")
  row("verify mode within 3x of its floor among 100 other files", "verify floor few", 3, "ratio")
  row("create mode within 1.5x of its floor, at every size", "create floor", 1.5, "ratio")
  if ("peak" in worst) {
    print "| peak memory under 16 MiB at every size | at most " mib(worst["peak"]) " MiB (" worstAt["peak"] ") | " (worst["peak"] < 16384 ? "yes" : "no") " |"
  } else {
    print "| peak memory under 16 MiB at every size | not measured | no |"
  }
  print ""
  print "Beside them, with no target of their own: copy mode against the plain copy floor, worst " sprintf("%.2f", worst["copy floor"]) " (" worstAt["copy floor"] "), best " sprintf("%.2f", best["copy floor"]) "; system calls per copied file at most " sprintf("%.1f", worst["calls"]) " (" worstAt["calls"] "), at least " sprintf("%.1f", best["calls"]) "."

  if (variantCount > 0) {
    print ""
    print "## Builds without a piece"
    print ""
    print "Each variant is ReelPack built without one piece, run in the same rounds right after ReelPack;"
    print "its figure is the median of the per-round ratios of its time to ReelPack'"'"'s (above 1: the piece"
    print "saves time), with the interquartile range of those ratios after it."
    print ""
    header = "| piece | "
    rule = "|---|"
    for (k = 1; k <= keys; k++) { split(order[k], part, SUBSEP); header = header part[1] " " part[2] " " grouped(part[3]) " | "; rule = rule "---:|" }
    print header
    print rule
    for (v = 1; v <= variantCount; v++) {
      line = "| " variant[v] " |"
      for (k = 1; k <= keys; k++) {
        key = order[k]
        if (valueCount["variant " variant[v], key] == 0) { line = line " - |"; continue }
        figure = medianOf("variant " variant[v], key)
        line = line sprintf(" %.3f (IQR %.3f) |", figure, quartileRange("variant " variant[v], key))
      }
      print line
    }
  }

  print ""
  print "## Times and per-round ratios"
  print ""
  print "| mode | host names | other files | ReelPack ms | floor ms | safe floor ms | `cp -p` ms | `rsync -t` ms | / floor | / safe floor | / `cp -p` | / `rsync -t` | machine busy % |"
  print "|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
  for (k = 1; k <= keys; k++) {
    key = order[k]
    split(key, part, SUBSEP)
    line = "| " part[1] " | " part[2] " | " grouped(part[3]) " | " sprintf("%.1f", medianOf("ms reelpack", key))
    for (p = 1; p <= peerCount; p++) line = line " | " (valueCount["ms " peers[p], key] > 0 ? sprintf("%.1f", medianOf("ms " peers[p], key)) : "-")
    for (p = 1; p <= peerCount; p++) line = line " | " ratioText(key, peers[p])
    print line " | " busyOf[key] " |"
  }

  print ""
  print "## System calls, directory listings and memory"
  print ""
  print "Files: for copy mode the files each command copied; for verify and create mode the files the"
  print "floor read (the shows and the charts, or the charts). Listings and getdents64 calls are ReelPack'"'"'s."
  print ""
  print "| mode | host names | other files | files | ReelPack calls | per file | floor calls | per file | safe floor calls | per file | `cp -p` calls | per file | `rsync -t` calls | per file | getdents64 | listings | peak MiB |"
  print "|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
  split("reelpack floor safe cp rsync", counted, " ")
  for (k = 1; k <= keys; k++) {
    key = order[k]
    split(key, part, SUBSEP)
    line = "| " part[1] " | " part[2] " | " grouped(part[3]) " | " grouped(files[key, "reelpack"])
    for (c = 1; c <= 5; c++) {
      command = counted[c]
      if ((key, command) in callsOf && callsOf[key, command] != "-" && files[key, command] > 0) {
        line = line " | " grouped(callsOf[key, command]) " | " sprintf("%.1f", callsOf[key, command] / files[key, command])
      } else {
        line = line " | - | -"
      }
    }
    print line " | " grouped(getdents[key, "reelpack"]) " | " listings[key, "reelpack"] " | " mib(peak[key]) " |"
  }
}
# Keeps the worst (largest) and the best figure of a target, and where the worst was measured.
function note(target, figure, where) {
  if (!(target in worst) || figure > worst[target]) { worst[target] = figure; worstAt[target] = where }
  if (!(target in best) || figure < best[target]) best[target] = figure
}
# The spread of the values stored for a key: the upper quartile less the lower one.
function quartileRange(kind, key,   i, j, n, v, sorted) {
  n = valueCount[kind, key]
  for (i = 1; i <= n; i++) {
    v = value[kind, key, i]
    for (j = i - 1; j >= 1 && sorted[j] > v; j--) sorted[j + 1] = sorted[j]
    sorted[j + 1] = v
  }
  return sorted[int(3 * (n - 1) / 4) + 1] - sorted[int((n - 1) / 4) + 1]
}
function ratioText(key, peer) {
  if (!((key, peer) in ratio)) return "-"
  return sprintf("%.2f (%.2f-%.2f)", ratio[key, peer], low[key, peer], high[key, peer])
}
function row(text, target, limit, kind,   figure) {
  if (!(target in worst)) { print "| " text " | not measured | no |"; return }
  if (kind == "calls") {
    figure = sprintf("at most %.1f (%s); at least %.1f", worst[target], worstAt[target], best[target])
  } else {
    figure = sprintf("worst %.2f (%s); best %.2f", worst[target], worstAt[target], best[target])
  }
  print "| " text " | " figure " | " (worst[target] <= limit ? "yes" : "no") " |"
}' "$notes/samples.tsv" "$notes/calls.tsv" "$notes/load.tsv"

# The measurement of the host directory disk's pieces, each left out in turn, is kept beside the
# results.
pieces="$(dirname "$0")/PIECES.md"
if [ -f "$pieces" ]; then
  echo
  sed 's/^# /## /' "$pieces"
fi

# The image benchmark writes its own file; its table is repeated here so that one file holds
# every target's figure.
images="$(dirname "$0")/IMAGES.md"
cat <<'IMAGES'

## Image drives

Copying the same show off and onto FAT disk images, side by side with mcopy, is measured by
`bash bench/images.sh`, which writes `bench/IMAGES.md` (its figures, and how they were taken).
IMAGES
if [ -f "$images" ]; then
  printf '\nIts last figures, ReelPack against `mcopy` moving the same files:\n\n'
  grep '^|' "$images"
fi
