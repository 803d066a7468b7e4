# Shared by bench/batch, bench/scaling and bench/operands (sourced, not run): the build of the
# programs measured, the data sets, the scripted answers and the statistics of interleaved rounds.

bench_source_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bench_build_dir="$bench_source_dir/build-bench"

# Builds the converter and the programs it is measured against in build-bench (Release,
# -DARI2XLS_BENCHMARKS=ON); on a failure shows the end of the log and exits.
bench_build() {
  mkdir -p "$bench_build_dir"
  local log="$bench_build_dir/batch-build.log"
  if ! { cmake -S "$bench_source_dir" -B "$bench_build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DARI2XLS_BENCHMARKS=ON && ninja -C "$bench_build_dir" ari2xls bench/ari2xls_floor \
    bench/hello_banner bench/ari2xls_run_timer bench/ari2xls_benchmarks; } >"$log" 2>&1; then
    echo "$(basename "$0"): the build failed; the end of $log:" >&2
    tail -n 30 "$log" >&2
    exit 1
  fi
}

# Writes the data sets FIRST to LAST (s00001 ...) into the folder MAP: a raw channel file of 132
# values in 17 lines (four header words, then eight one-decimal values a line) and a companion
# file of four fields of width 5.
bench_make_data_sets() {
  local map="$1" first="$2" last="$3"
  awk -v first="$first" -v last="$last" -v map="$map" 'BEGIN {
    srand(20240601 + first)
    for (i = first; i <= last; i++) {
      base = sprintf("%s/s%05d", map, i)
      ari = base ".ari"
      printf "%d %d %d %d\n", int(rand() * 400) - 50, int(rand() * 100), int(rand() * 100),
        int(rand() * 3000) > ari
      for (line = 0; line < 16; line++) {
        text = ""
        for (v = 0; v < 8; v++) text = text (v ? " " : "") sprintf("%.1f", rand() * 400 - 50)
        print text > ari
      }
      close(ari)
      se = base ".se"
      printf "%5d%5d%5d%5d\n", i % 1000, int(rand() * 100), 7, 1500 > se
      close(se)
    }
  }'
}

# The scripted answers for the data sets 1 to COUNT: name, 1, ..., name, 0.
bench_answers() { awk -v n="$1" 'BEGIN { for (i = 1; i <= n; i++) printf "s%05d\n%d\n", i, i < n }'; }

# Removes the table files of the data sets 1 to COUNT from the folder MAP.
bench_remove_tables() {
  local map="$1" count="$2"
  awk -v n="$count" -v map="$map" 'BEGIN { for (i = 1; i <= n; i++) printf "%s/s%05dari.xls\n", map, i }' |
    xargs rm -f
}

# Lets the page cache settle before a timed run: whatever the previous run left to write back is
# written now, not during the run.
bench_settle() { sync -f "$1" 2>/dev/null || sync; }

# "MEDIAN Q1 Q3" of the numbers in FILE, one a line (quartiles interpolated between ranks).
bench_quartiles() {
  sort -g "$1" | awk '{ v[NR] = $1 }
    function q(p,   h, l) { h = (NR - 1) * p + 1; l = int(h); return v[l] + (h - l) * (v[l + 1] - v[l]) }
    END { if (NR == 0) { print "0 0 0"; exit } v[NR + 1] = v[NR]; print q(0.5), q(0.25), q(0.75) }'
}

# The ratios, line by line, of the numbers in FILE1 and FILE2: the runs of one round, taken in
# turn, so that a change of the machine's load between rounds falls on both.
bench_ratios() { paste "$1" "$2" | awk '{ print $1 / $2 }'; }
