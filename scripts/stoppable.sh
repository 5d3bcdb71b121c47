# Sourced (not run) by the scripts that start long work: builds, test runs, fuzzers, benchmarks, the
# programs started on the sample. Every process the script starts from here on carries a variable
# of this run's own in its environment, also one that has left the process tree (a test program's
# keeper, a child whose parent died). SIGTERM, SIGINT or SIGHUP to the script then ends all of
# them: first the command that `stoppable` runs gets the signal and a few seconds to stop what it
# started itself (ninja ends its compilers, a script that sources this file does this all over; an
# interrupt goes to every process of the run at once, as from a terminal), then every process that
# carries the variable is ended, and the script exits with 128 + the signal's number.
# Without this, a signal to the script would end the script alone and leave its children running.
# The temporary files of everything the script starts (TMPDIR) lie in a folder of the run's own,
# removed when the script exits, also after a stop: a compiler, a test program or xvfb-run that is
# stopped leaves its temporary files behind.
#   stoppable COMMAND...   runs COMMAND as the shell would in the foreground and returns its status
#   stop_pids+=("$!")      a job started with "&" is ended first, before the sweep
#   stop_at_exit+=(TEXT)   a clean-up the script runs when it exits (in place of an EXIT trap of its
#                          own, which would take the place of the one here)
stop_variable="CORVANE_RUN_${$}_${SRANDOM:-$RANDOM}"
stop_folder="$(mktemp -d)" || exit 2
export "$stop_variable=1" TMPDIR="$stop_folder"
stop_pids=()
stop_child=""
stop_at_exit=()

stop_exit() {
  local command
  for command in ${stop_at_exit[@]+"${stop_at_exit[@]}"}; do eval "$command"; done
  rm -rf "$stop_folder"
}
trap stop_exit EXIT

stoppable() {
  # A job started with "&" ignores SIGINT and SIGQUIT, which a command in the foreground takes
  # (and a script could then not trap them): env gives them back their default.
  env --default-signal=INT,QUIT "$@" &
  stop_child=$!
  local status=0
  wait "$stop_child" || status=$?
  stop_child=""
  return $status
}

# Whether a process is still running (a zombie has ended; it waits only for its parent).
stop_running() {
  local stat=""
  read -r stat 2>/dev/null <"/proc/$1/stat" || return 1
  stat="${stat##*) }"  # the state follows the name, which may hold spaces and parentheses
  [ "${stat%% *}" != Z ]
}

# The processes that carry this run's variable and still run, in stop_marked: a zombie has ended
# and waits only for its parent (which may be a process that never asks). Builtins only: a command
# started here would carry the variable too.
stop_find_marked() {
  stop_marked=()
  local p vars v
  for p in /proc/[0-9]*; do
    [ "${p#/proc/}" != "$$" ] || continue
    mapfile -d '' -t vars 2>/dev/null <"$p/environ" || continue
    for v in "${vars[@]}"; do
      if [ "$v" = "$stop_variable=1" ]; then
        ! stop_running "${p#/proc/}" || stop_marked+=("${p#/proc/}")
        break
      fi
    done
  done
}

# Whether `seconds` have passed since stop_from (microseconds, from stop_clock), by the wall clock:
# on a busy machine a round of looks and a pause takes longer than the pause.
stop_clock() { stop_now=${EPOCHREALTIME//[!0-9]/}; }
stop_past() {
  stop_clock
  ((stop_now - stop_from >= $1 * 1000000))
}

stop_on_signal() {
  local signal="$1" number stop_now stop_from
  case "$signal" in HUP) number=1 ;; INT) number=2 ;; *) number=15 ;; esac
  # One stop: a second signal while this one ends the run changes nothing.
  trap '' TERM INT HUP
  echo "$(basename "$0"): stopped by SIG$signal, ending what it started" >&2
  if [ -n "$stop_child" ]; then
    kill -"$signal" "$stop_child" 2>/dev/null || true
    # An interrupt typed at a terminal reaches every process of the run at once. Sent to the
    # script alone it goes to all of them too: a shell that waits for a command (xvfb-run) takes
    # it only once that command has ended.
    if [ "$signal" = INT ]; then
      stop_find_marked
      ((${#stop_marked[@]} == 0)) || kill -INT "${stop_marked[@]}" 2>/dev/null || true
    fi
    stop_clock; stop_from=$stop_now
    while stop_running "$stop_child" && ! stop_past 10; do sleep 0.1; done
  fi
  ((${#stop_pids[@]} == 0)) || kill -TERM "${stop_pids[@]}" 2>/dev/null || true
  # A process may miss a termination that comes at the wrong moment (Xvfb between two looks at
  # its clients) and a test runner starts the next test as one ends: the signal is sent again
  # until none is left, and past five seconds what is left is killed.
  stop_clock; stop_from=$stop_now
  while stop_find_marked; ((${#stop_marked[@]} > 0)) && ! stop_past 5; do
    kill -TERM "${stop_marked[@]}" 2>/dev/null || true
    sleep 0.1
  done
  if ((${#stop_marked[@]} > 0)); then
    kill -KILL "${stop_marked[@]}" 2>/dev/null || true
    stop_clock; stop_from=$stop_now
    while stop_find_marked; ((${#stop_marked[@]} > 0)) && ! stop_past 5; do sleep 0.1; done
  fi
  exit $((128 + number))
}
trap 'stop_on_signal TERM' TERM
trap 'stop_on_signal INT' INT
trap 'stop_on_signal HUP' HUP
