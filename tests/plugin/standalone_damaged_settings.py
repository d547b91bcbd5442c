#!/usr/bin/env python3
"""standalone_damaged_settings.py APP: starts the built standalone application with a table of
damaged saved sounds in its settings file, each in a home folder of its own, and checks that it
runs, stays small, closes through its close button and leaves the settings as it should:
an unreadable value kept in "Gravlox.settings.damaged" and replaced, a refused document saved
back unchanged, a good one kept.

Run it on an X server of its own (tests/ui/support/with-xvfb.sh). With GRAVLOX_SCREENSHOTS set to
a folder, a picture of each window is written there."""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ElementTree

APP = sys.argv[1]
SETTLE_SECONDS = 3.0
MEMORY_LIMIT_KB = 200 * 1024
SCREENSHOTS = os.environ.get("GRAVLOX_SCREENSHOTS")

# The framework's base64: its own alphabet, 6 bits per character taken from the lowest bit of each
# byte up, after the byte count and a dot.
ALPHABET = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"


def framework_base64(data: bytes) -> str:
    bits = int.from_bytes(data, "little")
    characters = (len(data) * 8 + 5) // 6
    return f"{len(data)}." + "".join(ALPHABET[(bits >> (6 * i)) & 63] for i in range(characters))


def settings_xml(state_value: str) -> str:
    root = ElementTree.Element("PROPERTIES")
    ElementTree.SubElement(root, "VALUE", name="filterState", val=state_value)
    return '<?xml version="1.0" encoding="UTF-8"?>\n' + ElementTree.tostring(root, encoding="unicode") + "\n"


def saved_state(settings_text: str):
    try:
        root = ElementTree.fromstring(settings_text)
    except ElementTree.ParseError:
        return None
    for value in root.iter("VALUE"):
        if value.get("name") == "filterState":
            return value.get("val")
    return None


def xdotool(*args) -> str:
    return subprocess.run(["xdotool", *args], capture_output=True, text=True).stdout.strip()


class Child:
    """A started program, reaped by hand so that its peak memory can be read."""

    def __init__(self, command, environment, log):
        self.pid = subprocess.Popen(command, env=environment, stdout=log, stderr=subprocess.STDOUT).pid
        self.status = None
        self.peak_kb = 0

    def running(self) -> bool:
        if self.status is None:
            pid, status, usage = os.wait4(self.pid, os.WNOHANG)
            if pid == self.pid:
                self.status = os.waitstatus_to_exitcode(status)
                self.peak_kb = usage.ru_maxrss
        return self.status is None

    def wait(self, seconds) -> bool:
        deadline = time.monotonic() + seconds
        while self.running() and time.monotonic() < deadline:
            time.sleep(0.1)
        return not self.running()


def find_window(process, seconds=30.0):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline and process.running():
        found = xdotool("search", "--onlyvisible", "--name", "^Gravlox$").split()
        if found:
            return found[0]
        time.sleep(0.1)
    return None


def run_once(name: str, settings_text):
    """Starts the application on a fresh home folder holding `settings_text` (None: no file),
    closes it and gives (failures, the settings folder's files afterwards)."""
    home = tempfile.mkdtemp(prefix=f"gravlox-standalone-{name}-")
    config = os.path.join(home, ".config")
    os.makedirs(config)
    settings = os.path.join(config, "Gravlox.settings")
    if settings_text is not None:
        with open(settings, "w", encoding="utf-8") as file:
            file.write(settings_text)

    environment = dict(os.environ, HOME=home, XDG_CONFIG_HOME=config, XDG_CACHE_HOME=os.path.join(home, ".cache"))
    log = open(os.path.join(home, "app.log"), "w")
    process = Child([APP], environment, log)
    failures = []
    window = find_window(process)
    if window is None:
        failures.append("no window appeared")
    else:
        time.sleep(SETTLE_SECONDS)
        if not process.running():
            failures.append(f"ended after it opened its window (exit {process.status})")
        elif SCREENSHOTS:
            subprocess.run(["import", "-window", window, os.path.join(SCREENSHOTS, f"{name}.png")])
        # Close as a user would: answer the recovery alert a kept document opens (modal, and
        # posted, so on a loaded machine it may come late), then the title bar's close button
        # at its right end; the application saves and quits. Repeated until it has gone.
        geometry = dict(line.split("=", 1) for line in xdotool("getwindowgeometry", "--shell", window).splitlines())
        x = int(geometry.get("X", 0)) + int(geometry.get("WIDTH", 0)) - 14
        y = int(geometry.get("Y", 0)) + 13
        deadline = time.monotonic() + 60
        while process.running() and time.monotonic() < deadline:
            alert = xdotool("search", "--onlyvisible", "--name", "^Project sound unavailable$").split()
            if alert:
                xdotool("windowfocus", "--sync", alert[0])
                xdotool("key", "--clearmodifiers", "Return")
                time.sleep(0.5)
            xdotool("mousemove", "--sync", str(x), str(y), "click", "1")
            process.wait(3)

    if not process.wait(60):
        os.kill(process.pid, 9)
        process.wait(10)
        failures.append("did not close within 60 s of its close button")
    elif process.status != 0:
        failures.append(f"exit status {process.status}")
    if process.peak_kb > MEMORY_LIMIT_KB:
        failures.append(f"peak memory {process.peak_kb // 1024} MB")
    log.close()

    files = {entry: open(os.path.join(config, entry), encoding="utf-8", errors="replace").read()
             for entry in sorted(os.listdir(config))}
    if failures:
        failures.append("log: " + open(os.path.join(home, "app.log"), errors="replace").read()[-2000:])
    shutil.rmtree(home)
    return failures, files


def main() -> int:
    failed = False

    def report(name, failures):
        nonlocal failed
        failed = failed or bool(failures)
        print(f"{'FAIL' if failures else 'ok  '} {name}" + "".join(f"\n     {f}" for f in failures), flush=True)

    # A fresh start saves the Init sound: the good document of the table.
    failures, files = run_once("fresh", None)
    good = saved_state(files.get("Gravlox.settings", ""))
    if not good:
        failures.append("the fresh start saved no sound")
    report("fresh start saves its sound", failures)
    if not good:
        return 1

    refused = framework_base64(b'{"schemaVersion": 99, "name": "from a newer build"}')
    unreadable = {
        "negative count": "-1.AAAA",
        "huge count": "99999999999999999999.AAAA",
        "int max count": "2147483647.AAAA",
        "count past the data": "40.AAAA",
        "count not a number": "abc.AAAA",
        "no count": "AAAAAAAA",
    }

    for name, value in unreadable.items():
        original = settings_xml(value)
        failures, files = run_once(name.replace(" ", "-"), original)
        if files.get("Gravlox.settings.damaged") != original:
            failures.append(f"damaged file not kept as it was: {sorted(files)}")
        if saved_state(files.get("Gravlox.settings", "")) != good:
            failures.append("the settings do not hold the Init sound afterwards")
        report(f"unreadable value, {name}", failures)

    for name, value in {"refused document": refused, "good document": good, "zero count": "0.AAAA"}.items():
        failures, files = run_once(name.replace(" ", "-"), settings_xml(value))
        if any(entry.endswith(".damaged") for entry in files):
            failures.append(f"a damaged copy was made: {sorted(files)}")
        after = saved_state(files.get("Gravlox.settings", "")) or ""
        expected = good if name == "zero count" else value
        if after != expected:
            failures.append(f"settings afterwards hold {after[:60]!r}, not {expected[:60]!r}")
        report(name, failures)

    not_xml = '<PROPERTIES><VALUE name="filterState" val="12.AAA'
    failures, files = run_once("not-a-settings-file", not_xml)
    if files.get("Gravlox.settings.damaged") != not_xml:
        failures.append(f"damaged file not kept as it was: {sorted(files)}")
    report("a settings file that is not one", failures)

    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
