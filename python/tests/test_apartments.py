# Which threads may call an object: an apartment-model object (the value
# list) serves only the thread that made it and refuses the others with the
# wrong-thread error; a free-threaded one (the thread control, "Both")
# serves every thread, including daemon threads still calling it while the
# interpreter exits.
import os
import subprocess
import sys
import textwrap
import threading

import pytest

import automation
from conftest import BUILD, register

WATCHDOG = 10  # seconds any single wait may take before the test fails
WRONG_THREAD = 0x8001010E
WRONG_THREAD_TEXT = "The application called an interface that was marshalled for a different thread"


def on_threads(count, work):
    """Runs work(i) on `count` new threads at once and returns what each
    raised (None for a thread that raised nothing)."""
    start = threading.Barrier(count)
    raised = [None] * count

    def run(i):
        start.wait(WATCHDOG)
        try:
            work(i)
        except Exception as e:  # collected for the test to judge
            raised[i] = e

    threads = [threading.Thread(target=run, args=(i,)) for i in range(count)]
    for t in threads:
        t.start()
    for t in threads:
        t.join(WATCHDOG)
        assert not t.is_alive()
    return raised


@pytest.fixture
def values():
    register("lib/slotkeeper.dll")
    return automation.Dispatch("SlotKeeperLib.SlotKeeper")


def test_an_apartment_object_refuses_calls_from_other_threads(values):
    values.Add(3)
    calls = [lambda: values.Add(3), lambda: values.SetValue(0, 7), lambda: values.Remove(0),
             lambda: values.Count, lambda: values.Value(0)]
    refused = [[] for _ in range(4)]

    def edit(i):
        for _ in range(50):
            for call in calls:
                try:
                    call()
                except automation.AutomationError as e:
                    refused[i].append((e.scode & 0xFFFFFFFF, e.description))

    assert on_threads(4, edit) == [None] * 4
    for seen in refused:
        assert seen == [(WRONG_THREAD, WRONG_THREAD_TEXT)] * (50 * len(calls))
    # Nothing reached the object; its own thread goes on using it, and its
    # identity is known everywhere.
    assert values.Count == 1
    assert values.Add(8) == 1
    assert on_threads(1, lambda i: hash(values) == hash(values)) == [None]


def test_an_object_made_on_a_thread_serves_that_thread():
    register("lib/slotkeeper.dll")
    counts = [None] * 4

    def own(i):
        mine = automation.Dispatch("SlotKeeperLib.SlotKeeper")
        for n in range(50 + i):
            mine.Add(3)
            mine.SetValue(n, n)
        counts[i] = mine.Count

    assert on_threads(4, own) == [None] * 4
    assert counts == [50, 51, 52, 53]


def test_a_free_threaded_object_serves_every_thread():
    register("bin/unicode/skein3.ocx")
    control = automation.Dispatch("Skein.Thread")
    results = on_threads(4, lambda i: [control.ModifyThread(5) for _ in range(100)])
    assert results == [None] * 4


EXIT_SCRIPT = textwrap.dedent("""
    import threading, automation
    probe = automation.Dispatch("ProbeLib.Probe")   # free-threaded
    numbers = list(range(1000))
    probe.Sum(numbers)                               # the conversion's imports done
    started = threading.Barrier(5)

    def keep_calling():
        started.wait(10)
        while True:
            probe.Sum(numbers)

    for _ in range(4):
        threading.Thread(target=keep_calling, daemon=True).start()
    started.wait(10)
""")


def test_daemon_threads_calling_an_object_while_the_interpreter_exits(probe_registered):
    # The exit handler releases the object while calls are under way: each
    # call keeps the object alive to its end, later calls are refused, and
    # a thread coming back once the interpreter is ending stays out of it.
    # Several processes at once, since the fault showed only in some runs.
    # Python leaves what its daemon threads hold unfreed at exit (a script
    # without the module shows it), so the leak check is off there.
    env = dict(os.environ, PYTHONPATH=str(BUILD / "python"),
               ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0")
    runs = [subprocess.Popen([sys.executable, "-c", EXIT_SCRIPT], env=env,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            for _ in range(4)]
    for run in runs:
        out, err = run.communicate(timeout=60)
        assert (run.returncode, out, err) == (0, "", "")


LATE_SCRIPT = textwrap.dedent("""
    import atexit

    def after_the_module():                          # runs after the module's exit handler
        for call in (lambda: probe.Add(1, 2), lambda: automation.Dispatch("ProbeLib.Probe")):
            try:
                call()
            except automation.AutomationError as e:
                print(e.number, e.description)

    atexit.register(after_the_module)
    import automation
    probe = automation.Dispatch("ProbeLib.Probe")
""")


def test_calls_after_the_exit_handler_are_refused(probe_registered):
    env = dict(os.environ, PYTHONPATH=str(BUILD / "python"))
    done = subprocess.run([sys.executable, "-c", LATE_SCRIPT], env=env, capture_output=True,
                          text=True, timeout=60)
    assert (done.returncode, done.stderr) == (0, "")
    assert done.stdout.splitlines() == ["91 Object variable or With block variable not set",
                                        "429 The interpreter is exiting"]
