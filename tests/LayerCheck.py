#!/usr/bin/env python3
"""Fails when a source file includes from a layer above its own.

Each folder of src/ may include its own headers and those of the folders
listed for it; the core folders use no Qt module but QtCore, the document no
Qt at all. Usage: LayerCheck.py SRC_DIR QTCORE_INCLUDE_DIR
"""
import pathlib
import re
import sys

# The file layers, lowest first.
STORAGE = {"files", "settings", "pdb", "textio", "recovery"}

# What each folder may include, besides itself (see README, "For developers").
ALLOWED = {
    "document": set(),
    "files": {"document"},
    "settings": {"document", "files"},
    "pdb": {"document", "files"},
    "textio": {"document", "files", "pdb"},
    "recovery": {"document", "files", "pdb"},
    "palm": {"document"} | STORAGE,
    "print": {"document"},
    "print/render": {"document", "print"} | STORAGE,
    "print/printer": {"document", "print", "print/render"} | STORAGE,
    "widgets": {"document"} | STORAGE,
    "dialogs": {"document", "palm", "widgets"} | STORAGE,
    "app/x11": set(),
    "app": {"document", "palm", "print", "print/render", "print/printer", "widgets", "dialogs",
            "app/x11"}
    | STORAGE,
    "cli": {"document", "palm", "print"} | STORAGE,
    "cli/print": {"document", "palm", "print", "print/render", "cli"} | STORAGE,
}
QT_CORE_ONLY = {"palm", "print", "cli", "app/x11"} | STORAGE
NO_QT = {"document"}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


def layer_of(folder):
    return folder if folder in ALLOWED else None


def header_layer(path):
    parts = path.split("/")
    for n in (2, 1):
        if len(parts) > n and "/".join(parts[:n]) in ALLOWED:
            return "/".join(parts[:n])
    return None


def main():
    src = pathlib.Path(sys.argv[1])
    qtcore = pathlib.Path(sys.argv[2])
    faults = []
    for file in sorted(src.rglob("*")):
        if file.suffix not in (".cpp", ".h"):
            continue
        folder = file.parent.relative_to(src).as_posix()
        layer = layer_of(folder)
        if layer is None:
            faults.append(f"{file}: a folder of no known layer")
            continue
        for kind, name in INCLUDE.findall(file.read_text(encoding="utf-8", errors="replace")):
            if kind == '"':
                target = header_layer(name)
                if target is not None and target != layer and target not in ALLOWED[layer]:
                    faults.append(f"{file}: {layer} includes {name} from {target}")
            elif name.startswith("Q"):
                if layer in NO_QT:
                    faults.append(f"{file}: {layer} includes the Qt header {name}")
                elif layer in QT_CORE_ONLY and not (qtcore / name).exists():
                    faults.append(f"{file}: {layer} includes {name}, which is not QtCore's")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
