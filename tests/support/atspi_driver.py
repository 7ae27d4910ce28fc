"""Drives Tovrin through the AT-SPI accessibility tree, for end-to-end tests.

A test names `atspi` on its `# test-needs:` line; tests/with-services.sh then
runs it with /usr/bin/python3 on a private X server and accessibility bus,
with its own HOME and XDG folders, and TOVRIN_BUILD_DIR naming the build.

    from atspi_driver import App

    with App(["-demo"]) as app:
        window = app.find("frame", "Tovrin")
        app.activate(app.find("push button", "Open Tovrin", within=window))
        assert app.text(app.find("label", re.compile("words$"))) == "12 words"

Roles are AT-SPI role names as `getRoleName()` gives them ("frame",
"push button", "check box", "label", "text", "menu item", ...). A name is
matched exactly when it is a str, and with `search` when it is a compiled
regular expression; None matches any. Finding waits (polls) up to a timeout
and fails with a dump of the program's tree and its output.
"""

import ctypes
import os
import re
import signal
import subprocess
import sys
import tempfile
import time

# Generous: a start and a search take far less on a quiet machine, and a
# machine busy with other tests can stretch them several times over.
DEFAULT_TIMEOUT = 30.0


def missing(what):
    """Ends the test for want of a service: a skip (77), or a failure under CI."""
    print(f"atspi_driver: {what} is not available", file=sys.stderr)
    sys.exit(1 if os.environ.get("CI") == "true" else 77)


try:
    import gi

    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi
    import pyatspi
except (ImportError, ValueError) as error:  # pragma: no cover - depends on the machine
    missing(f"pyatspi ({error})")


class NotFound(AssertionError):
    """Nothing matched within the timeout."""


def wait_for(probe, timeout=DEFAULT_TIMEOUT, what="the condition", interval=0.05):
    """Calls probe() until it returns something true; returns that, or raises NotFound."""
    deadline = time.monotonic() + timeout
    while True:
        result = probe()
        if result:
            return result
        if time.monotonic() >= deadline:
            raise NotFound(f"timed out after {timeout:g} s waiting for {what}")
        time.sleep(interval)


def program_path(name="tovrin"):
    """A program of the build folder that the harness names in TOVRIN_BUILD_DIR."""
    build = os.environ.get("TOVRIN_BUILD_DIR")
    if not build:
        raise RuntimeError("TOVRIN_BUILD_DIR is not set: run the test through CTest")
    return os.path.join(build, name)


def tray_available():
    """True when the X display has a system tray (an owner of _NET_SYSTEM_TRAY_S<screen>)."""
    x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultScreen.argtypes = [ctypes.c_void_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XGetSelectionOwner.restype = ctypes.c_ulong
    x11.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(None)
    if not display:
        return False
    try:
        atom = x11.XInternAtom(display, b"_NET_SYSTEM_TRAY_S%d" % x11.XDefaultScreen(display), 0)
        return x11.XGetSelectionOwner(display, atom) != 0
    finally:
        x11.XCloseDisplay(display)


def _children(node):
    try:
        return [child for child in node if child is not None]
    except Exception:  # a node that went away while we looked
        return []


def _name(node):
    try:
        return node.name or ""
    except Exception:
        return ""


def _role(node):
    try:
        return node.getRoleName()
    except Exception:
        return ""


def _matches(node, role, name):
    if role is not None and _role(node) != role:
        return False
    if name is None:
        return True
    if isinstance(name, re.Pattern):
        return name.search(_name(node)) is not None
    return _name(node) == name


def _walk(node):
    for child in _children(node):
        yield child
        yield from _walk(child)


def descendants(node):
    """Every node under `node`, in tree order."""
    return _walk(node)


def child_named(node, name):
    """The first child of `node` whose name matches `name` (see _matches), or None."""
    return next((child for child in _children(node) if _matches(child, None, name)), None)


def application_named(name):
    """The first application on the AT-SPI desktop whose name matches `name`, or None."""
    return child_named(pyatspi.Registry.getDesktop(0), name)


def is_showing(node):
    """True when the node is on screen (mapped and not hidden)."""
    try:
        return node.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def text(node):
    """What a node shows: the contents of a text node, else its name."""
    try:
        contents = node.queryText()
    except NotImplementedError:
        return _name(node)
    return contents.getText(0, contents.characterCount)


def dump(node, depth=0):
    """The tree under `node`, one line per node: role, name and its actions."""
    lines = []
    actions = ""
    try:
        action = node.queryAction()
        actions = " [" + ", ".join(action.getName(i) for i in range(action.nActions)) + "]"
    except NotImplementedError:
        pass
    showing = "" if is_showing(node) else " (hidden)"
    lines.append(f"{'  ' * depth}{_role(node)} {_name(node)!r}{actions}{showing}")
    for child in _children(node):
        lines.append(dump(child, depth + 1))
    return "\n".join(lines)


def open_pane(app, title):
    """Opens the pane `title` of Tovrin's main window from its pane list; returns the detail."""
    window = app.find("frame", "Tovrin")
    rows = {child.name: child for child in app.find("list", "Panes", within=window)}
    app.activate(rows[title], "Toggle")
    detail = app.find(None, "Detail", within=window)
    app.find("label", title, within=detail, showing=True)
    return detail


class App:
    """One run of a program, found on the AT-SPI desktop by its name and process.

    Starts at once; use it in a `with` block, which stops the program and, when
    the block fails, prints the program's tree and output. The program inherits
    the harness's environment (its private HOME, XDG folders, DISPLAY and
    buses); `env` adds or replaces variables.
    """

    def __init__(self, args=(), program=None, name="Tovrin", env=None, timeout=DEFAULT_TIMEOUT):
        self.name = name
        environment = dict(os.environ)
        environment["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        environment.update(env or {})
        self._log = tempfile.TemporaryFile(mode="w+", dir=os.environ.get("TOVRIN_TEST_TMP"))
        command = [program or program_path(), *args]
        self.process = subprocess.Popen(command, env=environment, stdin=subprocess.DEVNULL,
                                        stdout=self._log, stderr=subprocess.STDOUT)
        try:
            self.root = wait_for(self._application, timeout, f"the application {name!r} on the AT-SPI desktop")
        except NotFound as error:
            self.stop()
            raise NotFound(f"{error}\nprograms on the desktop: {self._desktop_names()}\n"
                           f"its output:\n{self.output()}") from None
        # Always ask the program itself: the tree changes while a test runs.
        Atspi.Accessible.set_cache_mask(self.root, Atspi.Cache.NONE)

    def __enter__(self):
        return self

    def __exit__(self, kind, error, trace):
        if error is not None:
            print(self.report(), file=sys.stderr)
        self.stop()
        return False

    def _application(self):
        if self.process.poll() is not None:
            raise NotFound(f"the program ended with status {self.process.returncode}:\n{self.output()}")
        for application in _children(pyatspi.Registry.getDesktop(0)):
            try:
                if application.get_process_id() == self.process.pid and _name(application) == self.name:
                    return application
            except Exception:
                continue
        return None

    def _desktop_names(self):
        return [_name(application) for application in _children(pyatspi.Registry.getDesktop(0))]

    def find_all(self, role=None, name=None, within=None, showing=None):
        """Every node under `within` (the application) that matches now, in tree order.

        With showing=True only nodes on screen, with False only hidden ones."""
        return [node for node in _walk(within or self.root)
                if _matches(node, role, name) and (showing is None or is_showing(node) == showing)]

    def find(self, role=None, name=None, within=None, showing=None, timeout=DEFAULT_TIMEOUT):
        """The first matching node, waiting for it up to `timeout` seconds."""
        def probe():
            found = self.find_all(role, name, within, showing)
            return found[0] if found else None
        try:
            return wait_for(probe, timeout, f"{role or 'a node'} named {name!r}")
        except NotFound as error:
            raise NotFound(f"{error}\n{self.report(within)}") from None

    def wait_gone(self, role=None, name=None, within=None, timeout=DEFAULT_TIMEOUT):
        """Waits until no showing node matches."""
        try:
            wait_for(lambda: not self.find_all(role, name, within, showing=True), timeout,
                     f"{role or 'a node'} named {name!r} to go away")
        except NotFound as error:
            raise NotFound(f"{error}\n{self.report(within)}") from None

    def activate(self, node, action=None):
        """Performs one of the node's actions: the one named `action`
        (case-insensitive, e.g. "Press", "Toggle", "SetFocus"), or its first."""
        actions = node.queryAction()
        names = [actions.getName(i) for i in range(actions.nActions)]
        if not names:
            raise AssertionError(f"{_role(node)} {_name(node)!r} has no actions")
        index = 0
        if action is not None:
            lowered = [n.lower() for n in names]
            if action.lower() not in lowered:
                raise AssertionError(f"{_role(node)} {_name(node)!r} has no action {action!r}; it has {names}")
            index = lowered.index(action.lower())
        if not actions.doAction(index):
            raise AssertionError(f"{names[index]} on {_role(node)} {_name(node)!r} failed")

    text = staticmethod(text)
    is_showing = staticmethod(is_showing)

    def dump(self, node=None):
        return dump(node or self.root)

    def output(self):
        """What the program printed so far (standard output and error together)."""
        self._log.flush()
        self._log.seek(0)
        return self._log.read()

    def report(self, node=None):
        """The tree and the program's output, for a failure message."""
        try:
            tree = self.dump(node)
        except Exception as error:  # the program may be gone
            tree = f"(no tree: {error})"
        return f"--- accessibility tree ---\n{tree}\n--- program output ---\n{self.output()}"

    def stop(self, timeout=5.0):
        """Ends the program (SIGTERM, then SIGKILL) and returns its exit status."""
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        return self.process.returncode
