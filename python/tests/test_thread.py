# The automation module driving the worker-thread control (Skein.Thread):
# events and host functions run on the workers' threads with the
# interpreter lock taken, faults are reported, and releasing the object
# while workers wait neither deadlocks nor outlasts the teardown limit.
import os
import queue
import subprocess
import sys
import textwrap
import threading
import time
import weakref

import pytest

import automation
from conftest import BUILD, register

WATCHDOG = 10           # seconds any single wait may take before the test fails
TEARDOWN_LIMIT = 7.5    # seconds the control waits for its workers
FAULT_BASE = 2147483632  # the fault code of a host function, plus the call's kind
FAULT_WITH_ADDRESS = FAULT_BASE + 2


@pytest.fixture(params=["ansi", "unicode"])
def skein_registered(request):
    register("bin/%s/skein3.ocx" % request.param)


class Events:
    """Records the control's events, with the thread each came on, and
    answers ThreadFunc with `answer` (a value or a callable of the id)."""

    def __init__(self):
        self.queue = queue.Queue()
        self.answer = 0

    def OnThreadFunc(self, nThreadID, nResult):
        self.queue.put(("ThreadFunc", nThreadID, nResult, threading.get_ident()))
        return self.answer(nThreadID) if callable(self.answer) else self.answer

    def OnThreadDone(self, nThreadID, retval):
        self.queue.put(("ThreadDone", nThreadID, retval, threading.get_ident()))

    def next(self):
        return self.queue.get(timeout=WATCHDOG)


@pytest.fixture
def control(skein_registered):
    return automation.DispatchWithEvents("Skein.Thread", Events)


def test_thread_func_runs_on_the_worker_and_its_return_code_ends_it(control):
    control.answer = 7
    thread_id, result = control.CreateThread(nRetCode=7)
    assert (thread_id, result) == (24, 0)
    name, got_id, argument, on = control.next()
    assert (name, got_id, argument) == ("ThreadFunc", 24, 0)
    assert on != threading.get_ident()           # the worker's thread, not ours
    assert control.next() == ("ThreadDone", 24, 7, on)


def test_a_handler_answer_other_than_the_return_code_keeps_the_worker(control):
    answers = iter([1, 1, 5])
    control.answer = lambda tid: next(answers)
    thread_id, _ = control.CreateThread(nRetCode=5, bProtected=False)
    assert control.next()[0] == "ThreadFunc"
    for _ in range(2):
        control.LoopThread(thread_id)
        assert control.next()[0] == "ThreadFunc"
    assert control.next()[:3] == ("ThreadDone", thread_id, 5)


def test_host_functions_from_addr_of_are_called_on_the_worker(control):
    calls = queue.Queue()

    def work(thread_id):
        calls.put((thread_id, threading.get_ident()))
        return 3

    handle = automation.AddrOf(work)
    assert handle not in (0, -1)
    thread_id, _ = control.CreateThread(nRetCode=3, FuncAdd=handle)
    got_id, on = calls.get(timeout=WATCHDOG)
    assert got_id == thread_id and on != threading.get_ident()
    assert control.next()[:3] == ("ThreadDone", thread_id, 3)
    assert automation.ReleaseAddr(handle)
    assert not automation.ReleaseAddr(handle)


def test_a_raising_host_function_is_a_fault_and_the_worker_goes_on(control, unraisable):
    def fails(thread_id):
        raise ValueError("no work for %d" % thread_id)

    bad = automation.AddrOf(fails)
    good = automation.AddrOf(lambda thread_id: 9)
    with unraisable() as seen:
        thread_id, _ = control.CreateThread(nRetCode=9, FuncAdd=bad)
        assert control.next()[:3] == ("ThreadDone", thread_id, FAULT_WITH_ADDRESS)
    assert "no work for %d" % thread_id in str(seen[0].exc_value)
    control.LoopThread(thread_id, good)          # the same worker takes the next call
    assert control.next()[:3] == ("ThreadDone", thread_id, 9)


@pytest.mark.parametrize("returned", ["text", 2**40], ids=["not-a-number", "too-large"])
def test_a_host_function_result_that_is_no_long_is_a_fault(control, unraisable, returned):
    handle = automation.AddrOf(lambda thread_id: returned)
    with unraisable() as seen:
        thread_id, _ = control.CreateThread(nRetCode=1, FuncAdd=handle)
        assert control.next()[:3] == ("ThreadDone", thread_id, FAULT_WITH_ADDRESS)
    assert len(seen) == 1


def test_a_raising_event_handler_is_reported_and_the_interpreter_survives(control, unraisable):
    answers = iter([RuntimeError("handler failed"), 4])

    def answer(thread_id):
        value = next(answers)
        if isinstance(value, Exception):
            raise value
        return value

    control.answer = answer
    with unraisable() as seen:
        thread_id, _ = control.CreateThread(nRetCode=4)
        assert control.next()[0] == "ThreadFunc"
        control.LoopThread(thread_id)            # the worker went on waiting
        assert control.next()[0] == "ThreadFunc"
        assert control.next()[:3] == ("ThreadDone", thread_id, 4)
    assert [str(s.exc_value) for s in seen] == ["handler failed"]
    assert sum(i * i for i in range(1000)) == 332833500   # still computing


def test_automatic_calls_tick_while_the_thread_pumps(control):
    ticks = []
    handle = automation.AddrOf(lambda thread_id: ticks.append(thread_id) or 0)
    thread_id, result = control.CreateThread(nRetCode=-1, nAutoCallInterval=20, AutoFuncAdd=handle)
    assert result == 0                           # the timer window exists
    assert automation.PumpMessages(WATCHDOG * 1000, until=lambda: len(ticks) >= 3)
    assert set(ticks) == {thread_id}
    assert automation.PumpWaitingMessages() >= 0


def test_pump_messages_times_out_and_passes_on_errors_of_its_condition():
    started = time.monotonic()
    assert automation.PumpMessages(30) is False
    assert time.monotonic() - started >= 0.03

    def broken():
        raise KeyError("condition")

    with pytest.raises(KeyError):
        automation.PumpMessages(WATCHDOG * 1000, until=broken)


def test_releasing_the_object_while_workers_wait_returns_in_time(control):
    control.answer = 0
    ids = [control.CreateThread(nRetCode=1)[0] for _ in range(5)]
    assert ids == [24, 23, 22, 21, 20]
    for _ in ids:
        assert control.next()[0] == "ThreadFunc"
    started = time.monotonic()
    del control                                   # the teardown waits for the workers
    assert time.monotonic() - started < TEARDOWN_LIMIT


def test_an_object_last_held_by_a_running_handler_is_released_by_its_own_thread(
        skein_registered):
    entered, leave = threading.Event(), threading.Event()

    class Slow(Events):
        def OnThreadFunc(self, nThreadID, nResult):
            entered.set()
            leave.wait(WATCHDOG)     # `self` holds the object while the handler runs
            return 0

    control = automation.DispatchWithEvents("Skein.Thread", Slow)
    control.CreateThread(nRetCode=1)
    assert entered.wait(WATCHDOG)
    events, gone = control.queue, weakref.ref(control)
    del control                  # not the last reference: the handler has one
    leave.set()
    # The handler's return drops the last reference on the worker, where the
    # release would wait for that worker itself; it comes back to this
    # thread, which releases the object as it pumps.
    started = time.monotonic()
    assert automation.PumpMessages(WATCHDOG * 1000, until=lambda: gone() is None)
    automation.PumpWaitingMessages()
    assert time.monotonic() - started < TEARDOWN_LIMIT
    assert events.empty()        # a worker ended by the teardown raises no ThreadDone


def test_with_events_on_a_dispatched_control(skein_registered):
    control = automation.Dispatch("Skein.Thread")
    assert control.CreateThread() == (0, 0)      # no sink: no worker
    handler = automation.WithEvents(control, Events)
    thread_id, _ = control.CreateThread()
    assert handler.next()[0] == "ThreadFunc"
    assert handler.next()[:3] == ("ThreadDone", thread_id, 0)
    with pytest.raises(automation.AutomationError) as second:
        automation.WithEvents(control, Events)   # the control takes one sink
    assert second.value.scode & 0xFFFFFFFF == 0x80040201


PAUSE_SCRIPT = textwrap.dedent("""
    import threading, automation
    spinning, release = threading.Event(), []

    class Busy:
        def OnThreadFunc(self, nThreadID, nResult):
            spinning.set()
            while not release:          # runs Python code, taking the lock in turns
                pass
            return 1

        def OnThreadDone(self, nThreadID, retval):
            print("done", nThreadID, retval, flush=True)

    control = automation.DispatchWithEvents("Skein.Thread", Busy)
    thread_id, _ = control.CreateThread(nRetCode=1)
    assert spinning.wait(10)
    control.PauseThread(thread_id)      # takes effect once the handler returns
    release.append(True)
    print("paused", flush=True)
    control.ResumeThread(thread_id)
    del control
""")


def test_pausing_a_worker_inside_a_python_handler_does_not_stop_the_interpreter(
        skein_registered, platform_root):
    # In a process of its own: a worker suspended while it holds the
    # interpreter lock would stop this test for good.
    env = dict(os.environ, PYTHONPATH=str(BUILD / "python"))
    done = subprocess.run([sys.executable, "-c", PAUSE_SCRIPT], env=env, capture_output=True,
                          text=True, timeout=60)
    assert done.returncode == 0, done.stderr
    assert done.stdout.splitlines()[0] == "paused"


EXIT_SCRIPT = textwrap.dedent("""
    import threading, automation
    busy = threading.Event()

    class Events:
        def OnThreadFunc(self, nThreadID, nResult):
            busy.set()
            return sum(range(100000)) and 0   # keeps a worker in Python now and then

    control = automation.DispatchWithEvents("Skein.Thread", Events)
    for _ in range(3):
        control.CreateThread(nRetCode=1, bRecursive=True, bProtected=False)
    assert busy.wait(10)
    print("leaving", flush=True)
""")


def test_the_interpreter_exits_while_workers_call_into_it(skein_registered, platform_root):
    # The objects still alive are released before the interpreter ends, so
    # the workers stop calling into it first.
    env = dict(os.environ, PYTHONPATH=str(BUILD / "python"))
    done = subprocess.run([sys.executable, "-c", EXIT_SCRIPT], env=env, capture_output=True,
                          text=True, timeout=60)
    assert done.returncode == 0, done.stderr
    assert done.stdout == "leaving\n"
    assert done.stderr == ""


STUCK_SCRIPT = textwrap.dedent("""
    import sys, threading, time, automation
    entered = threading.Event()

    def stuck(thread_id):                 # a host function that never returns
        entered.set()
        while True:
            if sys.argv[1] == "sleeping":
                time.sleep(0.05)          # gives the interpreter lock up and takes it back

    class Events:
        pass

    control = automation.DispatchWithEvents("Skein.Thread", Events)
    control.CreateThread(nRetCode=99, FuncAdd=automation.AddrOf(stuck))
    assert entered.wait(10)
    started = time.monotonic()
    del control                           # gives the worker up after the teardown time
    print("released after %.1f s" % (time.monotonic() - started), flush=True)
""")


@pytest.mark.parametrize("loop", ["spinning", "sleeping"])
def test_the_interpreter_exits_after_giving_up_a_worker_stuck_in_python(platform_root, loop):
    # A worker inside Python is never terminated; the release returns after
    # the teardown time and the worker must not touch the interpreter while
    # it ends. Three processes at once, since the fault showed only in some
    # runs.
    register("bin/unicode/skein3.ocx")
    env = dict(os.environ, PYTHONPATH=str(BUILD / "python"))
    runs = [subprocess.Popen([sys.executable, "-c", STUCK_SCRIPT, loop], env=env,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            for _ in range(3)]
    for run in runs:
        out, err = run.communicate(timeout=60)
        assert run.returncode == 0, err
        assert err == ""
        seconds = float(out.split()[2])
        assert TEARDOWN_LIMIT <= seconds < TEARDOWN_LIMIT + 1.5, out
