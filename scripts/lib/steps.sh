# Sourced by the scripts: `step NAME COMMAND...` runs one step and records its wall time and the
# CPU time (user + system) of everything it ran; when the script ends, a table of the steps goes
# to standard error, the failing step marked. `jobs_count` is how many parallel jobs to use:
# JOBS when set, else every core this process may run on.

jobs_count() {
  echo "${JOBS:-$(nproc)}"
}

# CPU seconds used so far by this shell's waited-for children (cutime + cstime of /proc/$$/stat,
# read past the command name, which may hold spaces).
merrow_children_cpu() {
  local stat
  stat=$(</proc/$$/stat)
  stat=${stat##*) }
  awk -v f="$stat" -v hz="$(getconf CLK_TCK)" 'BEGIN { split(f, a, " "); printf "%.1f", (a[14] + a[15]) / hz }'
}

merrow_step_rows=()
merrow_step_name=""

merrow_steps_report() {
  local status=$?
  if [ -n "$merrow_step_name" ]; then
    merrow_step_rows+=("$(printf '%-34s %9s %9s  stopped' "$merrow_step_name" "-" "-")")
  fi
  if ((${#merrow_step_rows[@]})); then
    {
      printf '\n%-34s %9s %9s\n' "step ($(basename "$0"), $(jobs_count) jobs)" "wall s" "cpu s"
      printf '%s\n' "${merrow_step_rows[@]}"
    } >&2
  fi
  return $status
}
trap merrow_steps_report EXIT

step() {
  local name=$1 start cpu_start status=0
  shift
  merrow_step_name=$name
  start=$(date +%s.%N)
  cpu_start=$(merrow_children_cpu)
  "$@" || status=$?
  local wall cpu
  wall=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')
  cpu=$(awk -v a="$cpu_start" -v b="$(merrow_children_cpu)" 'BEGIN { printf "%.1f", b - a }')
  local mark=""
  ((status == 0)) || mark="  failed"
  merrow_step_rows+=("$(printf '%-34s %9s %9s%s' "$name" "$wall" "$cpu" "$mark")")
  merrow_step_name=""
  return $status
}
