#!/usr/bin/env python3
"""Signals the MPI launcher as the ranks of a job start, again and again.

    bench/launcher_signal.py CORVANE DIR [STARTS [SIGNAL]]

Each start runs `mpirun --oversubscribe -n 2 CORVANE corvane.inp` on the
formaldehyde pair of tests/corvane/data with every level up to 12 kept (as
tests/corvane/job_end_test.cpp does), in a folder of its own under DIR, with
an MPI session tree of its own; as soon as a rank of the job exists, the
launcher gets SIGNAL (default INT). Prints how the launchers ended: exit
statuses, the signals that ended a launcher, and the starts that had not
ended 120 s after the signal (then killed). The folder of a start whose
launcher a signal ended, or that did not end, is kept with the launcher's
output (out) and its core where cores are on (ulimit -c unlimited,
core_pattern "core"); the others are removed.
"""
import os
import shutil
import signal
import subprocess
import sys
import time


def rank_started(folder):
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            if open(f"/proc/{pid}/comm").read().strip() == "corvane" and os.readlink(f"/proc/{pid}/cwd") == folder:
                return True
        except OSError:
            pass
    return False


def main():
    corvane = os.path.abspath(sys.argv[1])
    top = os.path.abspath(sys.argv[2])
    starts = int(sys.argv[3]) if len(sys.argv) > 3 else 100
    sig = getattr(signal, "SIG" + (sys.argv[4] if len(sys.argv) > 4 else "INT"))
    data = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "corvane", "data")
    env = dict(os.environ, OMPI_ALLOW_RUN_AS_ROOT="1", OMPI_ALLOW_RUN_AS_ROOT_CONFIRM="1")
    ended = {}
    for k in range(starts):
        folder = os.path.join(top, f"launcher_signal.{os.getpid()}.{k}")
        os.makedirs(os.path.join(folder, "mpi"))
        shutil.copy(os.path.join(data, "h2co.kvx.cart.dat"), os.path.join(folder, "kvx.cart.dat"))
        with open(os.path.join(folder, "corvane.inp"), "w") as f:
            f.write("&spec_sums\n  dsfile = kvx.cart.dat\n  ead = 0.393858470698\n  maxvib = 12\n"
                    "  fc_eps_emi = 0\n  fc_eps_abs = 0\n/\n")
        with open(os.path.join(folder, "out"), "w") as out:
            job = subprocess.Popen(["mpirun", "--oversubscribe", "-n", "2", corvane, "corvane.inp"], cwd=folder,
                                   env=dict(env, OMPI_MCA_orte_tmpdir_base=os.path.join(folder, "mpi")),
                                   stdout=out, stderr=subprocess.STDOUT)
            deadline = time.time() + 240
            while job.poll() is None and time.time() < deadline and not rank_started(folder):
                time.sleep(0.001)
            job.send_signal(sig)
            try:
                code = job.wait(120)
                how = f"signal {signal.Signals(-code).name}" if code < 0 else f"status {code}"
            except subprocess.TimeoutExpired:
                job.kill()
                job.wait()
                code, how = -1, "not ended after 120 s"
        ended[how] = ended.get(how, 0) + 1
        if code < 0:
            print(f"start {k}: {how}; kept {folder}", flush=True)
        else:
            shutil.rmtree(folder, ignore_errors=True)
    print(f"{starts} starts, {signal.Signals(sig).name} as a rank appeared:",
          ", ".join(f"{n} x {how}" for how, n in sorted(ended.items())), flush=True)


if __name__ == "__main__":
    main()
