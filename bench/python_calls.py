# A call from Python on a component, late bound through the module
# `automation`, against the same call on a plain Python object and a call
# into C through ctypes. Prints the medians of each timing and the ratios in
# the format of the C++ benchmarks (wall time, then CPU time).
#
#     python3 bench/python_calls.py BUILD_DIR [REPETITIONS]
import ctypes
import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

CALLS = 100_000


def timed(call, repetitions):
    """Medians of the wall and CPU time of one call, in nanoseconds."""
    walls, cpus = [], []
    for _ in range(repetitions):
        wall, cpu = time.perf_counter_ns(), time.process_time_ns()
        for _ in range(CALLS):
            call()
        walls.append((time.perf_counter_ns() - wall) / CALLS)
        cpus.append((time.process_time_ns() - cpu) / CALLS)
    return statistics.median(walls), statistics.median(cpus)


class PlainProbe:
    def Add(self, a, b=10):
        return a + b


def main():
    build = pathlib.Path(sys.argv[1]).resolve()
    repetitions = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    root = tempfile.mkdtemp(prefix="desksuite-bench-")
    try:
        os.environ["DESKSUITE_ROOT"] = root
        subprocess.run([str(build / "bin" / "regsvr32"), "/s", str(build / "lib" / "probe.dll")],
                       check=True, timeout=60)
        sys.path.insert(0, str(build / "python"))
        import automation

        probe = automation.Dispatch("ProbeLib.Probe")
        plain = PlainProbe()
        labs = ctypes.CDLL(None).labs
        labs.argtypes = [ctypes.c_long]
        labs.restype = ctypes.c_long
        times = {
            "ComponentMethodCall": timed(lambda: probe.Add(1, 2), repetitions),
            "PlainMethodCall": timed(lambda: plain.Add(1, 2), repetitions),
            "CtypesCall": timed(lambda: labs(-3), repetitions),
        }
        for name, (wall, cpu) in times.items():
            print("%-40s %10.1f ns %10.1f ns" % ("PY_" + name + "_median", wall, cpu))
        for measured, baseline, goal in (("ComponentMethodCall", "PlainMethodCall", 15),
                                         ("ComponentMethodCall", "CtypesCall", 0)):
            (mw, mc), (bw, bc) = times[measured], times[baseline]
            line = "ratio PY_%s / PY_%s = %.2f (cpu %.2f)" % (measured, baseline, mw / bw, mc / bc)
            if goal:
                line += ", goal <= %g: %s" % (goal, "met" if mw / bw <= goal else "MISSED")
            else:
                line += ", no goal"
            print(line)
        del probe
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
