"""Interrupts sent to the real program (POSIX only: Windows' console control events cannot be
sent to a program under wine from here): between its two writes, by a small library loaded into
it (tests/interrupt/interposer.c, named by $RVK_INTERPOSER, else found in the program's build),
at the menu, and during the final key wait on a terminal."""
import os
import resource
import signal
import termios
import time

import pytest

import endtoend

pytestmark = pytest.mark.posix

# Every signal that ends a process by default and can be caught: the terminal's (INT, QUIT,
# HUP), kill's (TERM, USR1, USR2), the timers' (ALRM, VTALRM, PROF), the CPU limit's, POLL,
# PWR, STKFLT and the real-time ones.
HELD = [signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGQUIT, signal.SIGUSR1, signal.SIGUSR2,
        signal.SIGALRM, signal.SIGVTALRM, signal.SIGPROF, signal.SIGXCPU, signal.SIGPOLL, signal.SIGPWR,
        signal.SIGSTKFLT, signal.SIGRTMIN, signal.SIGRTMIN + 1, signal.SIGRTMAX]


def named(sig):
    return signal.Signals(sig).name if sig in signal.Signals.__members__.values() else f"SIG{int(sig)}"


def nocore():
    """Signals whose default action dumps core (QUIT, XCPU) leave no core file in the folders."""
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))


@pytest.fixture(scope="module")
def preload(program):
    """The interposer, after the AddressSanitizer runtime where the program has one (it wants
    to be first among the preloaded libraries)."""
    interposer = os.environ.get("RVK_INTERPOSER") or os.path.join(program.folder, "tests", "interrupt",
                                                                     "rvk-interposer.so")
    return endtoend.preloaded(program, interposer)


@pytest.mark.parametrize("sig", HELD, ids=named)
def test_a_signal_between_the_two_writes(sig, game, run, console, facts, preload):
    """The signal waits until the region is whole and read back, then ends the run with the
    signal's own status, before the completion text."""
    r = run(game(), "1\n", env={"LD_PRELOAD": preload, "RVK_INTERRUPT_SIGNAL": str(int(sig))}, preexec=nocore)
    assert r.status == -sig, f"status {r.status}, expected death by {named(sig)}"
    assert r.asset.digest == facts.restore_digest, "the region is not the whole Chinese table"
    assert console("完成！") not in r.out


@pytest.mark.parametrize("sig", [signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT, signal.SIGUSR1],
                         ids=named)
def test_a_signal_at_the_menu(sig, game, start, digest, standin):
    """Nothing is held at the menu: the run ends at once, nothing is written."""
    r = start(game(), preexec=nocore)
    assert r.waitfor("\t键入相应的选项编号并回车："), "the menu never came"
    os.kill(r.pid, sig)
    end = time.monotonic() + 3
    while r.proc.poll() is None and time.monotonic() < end:
        time.sleep(0.05)
    assert r.proc.poll() is not None, "still running 3 s after the signal"
    r = r.finish()
    assert r.status == -sig, f"status {r.status}, expected death by {named(sig)}"
    assert r.asset.digest == digest(standin), "the game file changed"


@pytest.mark.parametrize("sig", [signal.SIGTERM, signal.SIGQUIT], ids=named)
def test_a_signal_during_the_key_wait_gives_the_terminal_back(sig, game, terminal):
    """During the final key wait on a terminal (echo and line mode off): the terminal is given
    back with both on; for Ctrl-\\ (SIGQUIT) as for SIGTERM. (The tune plays from memory here:
    there is no file of the tune's to be left behind.)"""
    t = terminal(game(), env={"LC_ALL": None, "LANG": "C.UTF-8"}, probe=False)
    assert t.expect("键入相应的选项编号并回车"), "no menu"
    t.send(b"1\r")
    assert t.expect("按任意键退出"), "no completion"
    t.drain(0.5)  # inside the key wait now
    assert not t.modes() & (termios.ECHO | termios.ICANON), "the key wait did not change the terminal"
    os.kill(t.child.pid, sig)
    assert t.finish() == -sig, f"status {t.status}, expected death by {named(sig)}"
    assert t.endmodes is not None and t.endmodes & termios.ECHO and t.endmodes & termios.ICANON, \
        "echo or line mode still off"
