"""Reads a text box of a running program as a screen reader does, through
AT-SPI: it finds the box when the box takes the focus, and once a line
comes on standard input and the box has the focus, reads its length and
caret, and at every offset (the end included) the character, the word and
the attribute run there, each call timed.

Usage: AtspiText.py PID BOX_NAME. Prints "ready" once it listens, then one
JSON object; exits 2 when no such box took the focus within 20 seconds.
"""
import json
import sys
import time

import pyatspi
from gi.repository import GLib


def timed(calls, call):
    start = time.monotonic()
    result = call()
    calls.append((time.monotonic() - start) * 1000)
    return result


def read(box):
    text = box.queryText()
    count = text.characterCount
    calls = []
    out = {"count": count, "caret": text.caretOffset, "text": text.getText(0, -1),
           "chars": [], "words": [], "runs": []}
    # The word at the caret first: where Qt's line edit spins.
    out["wordAtCaret"] = list(timed(calls, lambda: text.getTextAtOffset(
        text.caretOffset, pyatspi.TEXT_BOUNDARY_WORD_START)))
    for offset in range(count + 1):
        out["chars"].append(list(timed(calls, lambda: text.getTextAtOffset(
            offset, pyatspi.TEXT_BOUNDARY_CHAR))))
        out["words"].append(list(timed(calls, lambda: text.getTextAtOffset(
            offset, pyatspi.TEXT_BOUNDARY_WORD_START))))
        run = timed(calls, lambda: text.getAttributeRun(offset, False))
        out["runs"].append([run[1], run[2]])
    out["slowestMs"] = max(calls)
    return out


def main():
    pid, name = int(sys.argv[1]), sys.argv[2]
    result = {"error": "no box named %r took the focus" % name}
    boxes = []
    asked = []

    def finish():
        try:
            result.clear()
            result.update(read(boxes[-1]))
        except Exception as error:  # an answer the reader cannot use
            result["error"] = repr(error)
        pyatspi.Registry.stop()

    def focused(event):
        try:
            if (event.detail1 and event.source.name == name
                    and event.host_application.get_process_id() == pid):
                boxes.append(event.source)
        except Exception:  # an object gone meanwhile
            return
        # Asked before the focus event came through: read it now.
        if asked and boxes:
            finish()

    def ask(*_):
        sys.stdin.readline()
        asked.append(True)
        if boxes:
            finish()
        return False

    pyatspi.Registry.registerEventListener(focused, "object:state-changed:focused")
    GLib.io_add_watch(sys.stdin, GLib.IO_IN, ask)
    GLib.timeout_add_seconds(20, pyatspi.Registry.stop)
    print("ready", flush=True)
    pyatspi.Registry.start()
    print(json.dumps(result), flush=True)
    return 2 if "error" in result else 0


if __name__ == "__main__":
    sys.exit(main())
