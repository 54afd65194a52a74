#!/usr/bin/env bash
# Turns the table that bench/run.sh gathered into bench/RESULTS.md (on standard output).
# Arguments: TABLE NPROC CPU FILESYSTEM KERNEL MEMORY REPEAT SECONDS
set -euo pipefail
table=$1 nproc=$2 cpu=$3 filesystem=$4 kernel=$5 memory=$6 repeat=$7 seconds=$8

cat <<HEAD
# Benchmark results

Made by \`bash bench/run.sh\` on $(date -u +%Y-%m-%d): $nproc processors ($cpu), $memory of memory,
$kernel, the trees on $filesystem. Each figure of time is the median of $repeat runs (against the smaller twins
below, of $((repeat * 2)) for copy mode and $((repeat * 5)) for create mode) after one untimed run, with everything written back to
disk before each run; the whole benchmark took
$seconds s. System calls are counted by \`strace -c -f\`; a directory read is one opening of a
directory to list it. Peak memory is the child's \`ru_maxrss\`.

The trees are made by \`reelpack_bench_trees\` with the fixture writer: a show of 90 chart slides,
each chart (2 to 8 KB) linking six files of its own (1 to 64 KB, all contents distinct), 631
files and 18 MiB in all; 1,000 shows of ten slides each over the same charts; the 90 charts alone.
Beside the show stands TENSHOW.SHW, of its first ten charts; beside the charts, a directory of the
same files in which all but the first ten charts carry another extension.
Host names are in lower case, so every DOS look-up goes the case-insensitive way. The other files
are mostly 8.3 names (a tenth in upper case, a tenth long names that DOS cannot see).

HEAD

awk -F'\t' -v OFS=' | ' '
function mib(kib) { return sprintf("%.1f", kib / 1024) }
{
  mode[NR] = $1; others[NR] = $2; command[NR] = $3; median[NR] = $4; fastest[NR] = $5
  peak[NR] = $6; names[NR] = $7; calls[NR] = $8; getdents[NR] = $9; reads[NR] = $10; listing[NR] = $11
  smallMedian[NR] = $12; smallNames[NR] = $13; smallFastest[NR] = $14
  if ($6 > peakAll) peakAll = $6
  if ($10 > readsAll) readsAll = $10
}
END {
  print "## Copy mode against `cp -p` of the same 631 files into an empty directory, then `sync -f`"
  print ""
  print "| | wall ms (median) | wall ms (fastest) | system calls | getdents64 | directory reads | peak MiB |"
  print "|---|---:|---:|---:|---:|---:|---:|"
  for (i = 1; i < NR; i++) {
    if (mode[i] != "copy" || command[i] != "reelpack" || command[i + 1] != "cp -p; sync -f") continue
    j = i + 1
    showRatio = median[i] / median[j]; showRatioFast = fastest[i] / fastest[j]
    print "| ReelPack", sprintf("%.1f", median[i]), sprintf("%.1f", fastest[i]), calls[i], getdents[i], reads[i], mib(peak[i]) " |"
    print "| `cp -p` and `sync -f`", sprintf("%.1f", median[j]), sprintf("%.1f", fastest[j]), calls[j], getdents[j], reads[j], mib(peak[j]) " |"
    print "| ratio", sprintf("%.2f", showRatio), sprintf("%.2f", showRatioFast), sprintf("%.2f", calls[i] / calls[j]), "", "", "" " |"
  }
  print ""
  print "## How the cost grows with the directory"
  print ""
  print "The runs of one mode over every size are made in turns, so that the machine'"'"'s drift touches"
  print "every size alike."
  print ""
  print "Checked names: for copy mode the show'"'"'s 631 files; for verify mode the names it checks (its"
  print "\"Verifying\" lines under /s); for create mode the charts it reads (its /s listing). A look-up"
  print "that ignores case must list the directory once, whatever it holds, and a search must look at"
  print "every name in it: costs of the directory, paid once a run, not once a name. \"One listing\" is"
  print "what listing it costs the host alone (open, read every entry, close, timed in the benchmark'"'"'s"
  print "own process); \"beyond it\" is the cost per name once that is taken off. \"Each further name\""
  print "is what a name adds: the difference between the run and the same run over a smaller twin in"
  print "the same directory (for copy mode TENSHOW.SHW, the first ten charts with their files; for"
  print "create mode a directory of as many entries in which all but ten of the charts carry another"
  print "extension), measured in turns with it, divided by the names the larger run has more; it is"
  print "given from the medians and from the fastest runs. The difference is a small part of runs that"
  print "each take tens of milliseconds, and this machine'"'"'s speed drifts by a third within minutes;"
  print "such noise only ever adds time, so the fastest runs tell the difference more steadily."
  print ""
  print "| mode | other files | wall ms | checked names | µs per checked name | system calls | calls per name | getdents64 | directory reads | peak MiB | one listing ms | µs per name beyond it | smaller twin: names, wall ms (median, fastest) | µs for each further name (medians, fastest runs) |"
  print "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
  for (i = 1; i <= NR; i++) {
    if (command[i] != "reelpack") continue
    perName = median[i] * 1000 / names[i]
    beyond = (median[i] - listing[i]) * 1000 / names[i]
    twin = "-"; further = "-"
    if (smallNames[i] > 0) {
      added = (median[i] - smallMedian[i]) * 1000 / (names[i] - smallNames[i])
      addedFast = (fastest[i] - smallFastest[i]) * 1000 / (names[i] - smallNames[i])
      twin = smallNames[i] ", " sprintf("%.1f", smallMedian[i]) ", " sprintf("%.1f", smallFastest[i])
      further = sprintf("%.1f", added) ", " sprintf("%.1f", addedFast)
    }
    print "| " mode[i], others[i], sprintf("%.1f", median[i]), names[i], sprintf("%.1f", perName), calls[i], sprintf("%.1f", calls[i] / names[i]), getdents[i], reads[i], mib(peak[i]), sprintf("%.1f", listing[i]), sprintf("%.1f", beyond), twin, further " |"
    if (others[i] >= 100) {
      key = mode[i]
      if (!(key in low) || perName < low[key]) low[key] = perName
      if (!(key in high) || perName > high[key]) high[key] = perName
      if (!(key in lowBeyond) || beyond < lowBeyond[key]) lowBeyond[key] = beyond
      if (!(key in highBeyond) || beyond > highBeyond[key]) highBeyond[key] = beyond
      if (smallNames[i] > 0) {
        if (!(key in lowAdded) || added < lowAdded[key]) lowAdded[key] = added
        if (!(key in highAdded) || added > highAdded[key]) highAdded[key] = added
        if (!(key in lowFast) || addedFast < lowFast[key]) lowFast[key] = addedFast
        if (!(key in highFast) || addedFast > highFast[key]) highFast[key] = addedFast
      }
    }
  }
  print ""
  print "## Targets"
  print ""
  print "| target | measured | met |"
  print "|---|---|---|"
  print "| copy mode within 1.5x the wall time of `cp -p` and `sync -f` (the show alone in its directory) | median ratio " sprintf("%.2f", showRatio) ", fastest runs " sprintf("%.2f", showRatioFast) " | " (showRatio <= 1.5 ? "yes" : "no") " |"
  print "| directory reads grow with the directories a run touches, not with the names it looks up | at most " readsAll " reads in any run | " (readsAll <= 10 ? "yes" : "no") " |"
  split("copy verify create", order, " ")
  for (k = 1; k <= 3; k++) {
    key = order[k]
    if (!(key in low)) continue
    spread = high[key] / low[key]
    spreadBeyond = highBeyond[key] / lowBeyond[key]
    measured = sprintf("per checked name %.1f to %.1f µs (x%.2f); beyond one listing %.1f to %.1f µs (x%.2f)", low[key], high[key], spread, lowBeyond[key], highBeyond[key], spreadBeyond)
    met = spread <= 1.25 ? "yes" : "no"
    if (key in lowAdded) {
      spreadAdded = highAdded[key] / lowAdded[key]
      spreadFast = highFast[key] / lowFast[key]
      measured = measured sprintf("; each further name, from the medians %.1f to %.1f µs (x%.2f), from the fastest runs %.1f to %.1f µs (x%.2f)", lowAdded[key], highAdded[key], spreadAdded, lowFast[key], highFast[key], spreadFast)
      if (spread > 1.25) {
        met = "per checked name: no; each further name: " (spreadAdded <= 1.25 ? "yes" : "no") " from the medians, " (spreadFast <= 1.25 ? "yes" : "no") " from the fastest runs"
      }
    }
    print "| " key " mode: cost per checked name flat within 25% from 100 to 100,000 other files | " measured " | " met " |"
  }
  print "| peak memory under 16 MiB in every case | at most " mib(peakAll) " MiB | " (peakAll < 16384 ? "yes" : "no") " |"
}' "$table"
