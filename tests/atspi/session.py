"""A private desktop for the accessibility tests: its own session bus (and so its own
accessibility bus and registry, started on demand), its own X server, home and runtime folder,
and the real krellum on it, reached over AT-SPI as a screen reader or switch access would."""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

# Atspi's older names (get_action_name, get_text_iface, ...) warn on every call.
warnings.simplefilter("ignore", DeprecationWarning)

INT_MAX = 2**31 - 1


def on_private_bus(argv):
    """Runs this script again inside its own session bus with its own home, runtime and
    configuration folders, unless it already is; returns only inside."""
    if os.environ.get("KRELLUM_PRIVATE_SESSION"):
        return
    home = tempfile.mkdtemp(prefix="krellum-a11y-")
    env = dict(os.environ, KRELLUM_PRIVATE_SESSION=home, HOME=home)
    for name, sub in (("XDG_RUNTIME_DIR", "run"), ("XDG_CONFIG_HOME", "config"),
                      ("XDG_DATA_HOME", "data"), ("XDG_CACHE_HOME", "cache")):
        env[name] = os.path.join(home, sub)
        os.makedirs(env[name], mode=0o700)
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "AT_SPI_BUS_ADDRESS", "DBUS_SESSION_BUS_ADDRESS"):
        env.pop(name, None)
    # The session runs in a process group of its own: whatever it started (X server, window
    # manager, game, screen reader, the bus's services) ends with it, also when a time limit
    # ends this script.
    inside = subprocess.Popen(["dbus-run-session", "--", sys.executable] + argv, env=env,
                              start_new_session=True)

    def end_session(*_):
        try:
            os.killpg(inside.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass

    signal.signal(signal.SIGTERM, lambda *_: (end_session(), sys.exit(1)))
    try:
        status = inside.wait()
    finally:
        end_session()
        shutil.rmtree(home, ignore_errors=True)
    sys.exit(status)


def pump(seconds=0.0):
    """Delivers the events that arrived, for at least the given time."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while True:
        while context.iteration(False):
            pass
        if time.monotonic() >= end:
            return
        time.sleep(0.02)


def wait_for(condition, seconds=30, what="condition"):
    """Polls condition (delivering events meanwhile) until it holds; fails after seconds."""
    end = time.monotonic() + seconds
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > end:
            raise AssertionError(f"timed out after {seconds} s waiting for {what}")
        pump(0.05)


class Desktop:
    """Xvfb and the game on it; the game's accessible objects found by role and name."""

    def __init__(self, krellum):
        self.krellum = krellum
        read, write = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
            pass_fds=[write], stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as display:
            os.environ["DISPLAY"] = ":" + display.readline().strip()
        self.game = None
        self.app = None

    def start_game(self):
        env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
        self.game = subprocess.Popen([self.krellum], env=env)
        self.app = wait_for(self._find_app, what="krellum on the accessibility bus")
        # Every read goes to the program, never to a copy the client kept.
        self.app.set_cache_mask(Atspi.Cache.NONE)
        wait_for(lambda: self.text("Faults") == "0", what="the window's first activation")

    def _find_app(self):
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and app.get_name() == "krellum":
                return app
        return None

    def close(self):
        if self.game and self.game.poll() is None:
            self.game.kill()
            self.game.wait()
        self.xvfb.terminate()
        self.xvfb.wait()

    # Finding objects
    def objects(self, root=None):
        root = root or self.app
        found = []
        for i in range(root.get_child_count()):
            child = root.get_child_at_index(i)
            if child is not None:
                found.append(child)
                found.extend(self.objects(child))
        return found

    def find(self, role, name=None, root=None):
        for o in self.objects(root):
            if o.get_role_name() == role and (name is None or o.get_name() == name):
                return o
        raise AssertionError(f"no {role} named {name!r}")

    def field(self, name):
        return self.find("text", name)

    def text(self, name_or_object):
        o = self.field(name_or_object) if isinstance(name_or_object, str) else name_or_object
        return Atspi.Text.get_text(o, 0, -1)

    def memo(self):
        return [o for o in self.objects() if o.get_role_name() == "text" and o.get_name() == ""][0]

    def report(self):
        """The error report's window, or None."""
        for i in range(self.app.get_child_count()):
            window = self.app.get_child_at_index(i)
            if window is not None and window.get_role_name() in ("alert", "dialog"):
                return window
        return None

    # State
    @staticmethod
    def has(o, state):
        return o.get_state_set().contains(state)

    def showing(self, o):
        return self.has(o, Atspi.StateType.SHOWING)

    def sensitive(self, o):
        return self.has(o, Atspi.StateType.SENSITIVE)

    # Acting
    @staticmethod
    def actions(o):
        return [Atspi.Action.get_action_name(o, i) for i in range(Atspi.Action.get_n_actions(o))]

    def press(self, o):
        names = [n.lower() for n in self.actions(o)]
        index = names.index("press") if "press" in names else names.index("click")
        return Atspi.Action.do_action(o, index)

    def rss_kib(self):
        with open(f"/proc/{self.game.pid}/status") as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
        raise AssertionError("no VmRSS")
