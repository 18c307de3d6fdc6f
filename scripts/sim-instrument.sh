# Sourced by the scripts that drive the simulated load: starts it and stops it.
# It reads its standard input from the script's pipe and ends when the pipe
# closes, so it cannot outlive the script.

# Starts the program given (with its options) and sets vq_sim_pid and
# vq_sim_port, the TCP port on 127.0.0.1 it reports; fails when it reports
# none within 10 s.
vq_start_sim_instrument() {
  coproc VQ_SIM { exec "$@"; }
  vq_sim_pid=$VQ_SIM_PID
  vq_sim_port=""
  read -r -t 10 _ vq_sim_port <&"${VQ_SIM[0]}" || true
  if [ -z "$vq_sim_port" ]; then
    echo "The simulated instrument did not start." >&2
    return 1
  fi
}

vq_stop_sim_instrument() {
  if [ -n "${vq_sim_pid:-}" ]; then
    kill "$vq_sim_pid" 2>/dev/null || true
    wait "$vq_sim_pid" 2>/dev/null || true
    vq_sim_pid=""
  fi
}
