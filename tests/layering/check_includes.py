#!/usr/bin/env python3
"""Fails when a folder of the program includes a folder it may not.

The folders stand in layers: app -> ui pages -> reports, backoffice -> ui/core -> links,
engine -> platform, with the Qt libraries grid, widgets and resources beside them. Each row
below says what a folder may include besides itself; a folder without a row is an error, so a
new folder joins the table with a row of its own. The window-free folders include no Qt header,
and only platform/ includes the headers of the libraries it wraps.
"""

import os
import re
import sys

QT = "Qt"
WINDOW_FREE = {"platform", "engine", "links", "ui/core", "reports", "reports/ftp",
               "reports/upload", "backoffice", "backoffice/db"}

BASE = {"platform"}
QT_BASE = BASE | {"platform/qt", QT}
QT_LIBS = QT_BASE | {"grid", "widgets", "resources"}
CORE = {"engine", "links", "ui/core"}
REPORTS = {"reports", "reports/ftp", "reports/upload", "reports/print", "reports/dialogs"}
BACKOFFICE = {"backoffice", "backoffice/db", "backoffice/dialogs"}

ALLOWED = {
    "platform": BASE,
    "platform/qt": QT_BASE,
    "engine": BASE,
    "links": BASE | {"engine"},
    "grid": QT_BASE,
    "widgets": QT_BASE | {"grid", "resources"},
    "resources": {QT},
    "ui/core": BASE | {"engine", "links"},
    "reports": BASE | CORE,
    "reports/ftp": BASE | CORE | {"reports"},
    "reports/upload": BASE | CORE | {"reports", "reports/ftp"},
    "reports/print": QT_LIBS | CORE | {"reports"},
    "reports/dialogs": QT_LIBS | CORE | {"reports", "reports/ftp", "reports/upload", "reports/print",
                                         "ui/dialogs"},
    "backoffice": BASE | CORE,
    "backoffice/db": BASE | CORE,
    "backoffice/dialogs": QT_LIBS | CORE | {"backoffice", "backoffice/db", "ui/dialogs"},
    "ui/dialogs": QT_LIBS | CORE,
    "ui/setup": QT_LIBS | CORE | {"ui/dialogs", "ui/setup/dialogs"} | REPORTS | BACKOFFICE,
    "ui/setup/dialogs": QT_LIBS | CORE | {"ui/dialogs"},
    "ui/assign": QT_LIBS | CORE | {"ui/dialogs"} | REPORTS | BACKOFFICE,
    "ui/timing": QT_LIBS | CORE | {"ui/dialogs"} | REPORTS | BACKOFFICE,
    "ui/main": QT_LIBS | CORE | REPORTS | BACKOFFICE
    | {"ui/dialogs", "ui/setup", "ui/assign", "ui/timing"},
    "app": None,   # anything of the program
    "tools": None,
}

# Headers of the libraries that platform/ wraps.
WRAPPED = re.compile(r"^(curl/|mdbtools|mdbsql|sqlite3|sodium|alsa/)")
PROJECT = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SYSTEM = re.compile(r"^\s*#\s*include\s*<([^>]+)>")
SKIPPED = {"tests", "bench", "build", "cmake", "scripts", "resources/tools", ".git", ".ci"}


def folder_of(path):
    """The row a source file belongs to: its deepest folder that has a row."""
    parts = os.path.dirname(path).split("/")
    for depth in range(len(parts), 0, -1):
        candidate = "/".join(parts[:depth])
        if candidate in ALLOWED:
            return candidate
    return None


def included_folder(header):
    parts = header.split("/")[:-1]
    for depth in range(len(parts), 0, -1):
        candidate = "/".join(parts[:depth])
        if candidate in ALLOWED or candidate in ("tests", "bench"):
            return candidate
    return "/".join(parts) or header


def main(root):
    errors = []
    for directory, subdirs, files in os.walk(root):
        rel_dir = os.path.relpath(directory, root).replace(os.sep, "/")
        subdirs[:] = [d for d in subdirs
                      if (d if rel_dir == "." else f"{rel_dir}/{d}") not in SKIPPED
                      and not d.startswith(".") and not d.startswith("build")]
        for name in files:
            if not name.endswith((".h", ".cpp")):
                continue
            path = name if rel_dir == "." else f"{rel_dir}/{name}"
            folder = folder_of(path)
            if folder is None:
                errors.append(f"{path}: its folder has no row in the layering table")
                continue
            allowed = ALLOWED[folder]
            with open(os.path.join(root, path), encoding="latin-1") as source:
                for number, line in enumerate(source, 1):
                    project = PROJECT.match(line)
                    system = SYSTEM.match(line)
                    if project:
                        target = included_folder(project.group(1))
                        if target in ("tests", "bench"):
                            errors.append(f"{path}:{number}: includes test code {project.group(1)}")
                        elif allowed is not None and target != folder and target not in allowed:
                            errors.append(f"{path}:{number}: {folder} may not include {project.group(1)}")
                    elif system:
                        header = system.group(1)
                        if header.startswith("Q") and (folder in WINDOW_FREE or
                                                       (allowed is not None and QT not in allowed)):
                            errors.append(f"{path}:{number}: {folder} is window-free but includes <{header}>")
                        if WRAPPED.match(header) and not folder.startswith("platform"):
                            errors.append(f"{path}:{number}: <{header}> belongs to platform/")
    for error in errors:
        print(error)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "."))
