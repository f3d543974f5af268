#!/usr/bin/env python3
"""Fails when a folder of the program includes or links a folder it may not.

The folders stand in layers, a folder at the top of the tree a floor: app -> ui/main -> the
pages ui/setup, ui/assign and ui/timing, each with its own dialogs, -> session (the session a
club runs, which also refreshes what a take-over of the back office's lists asks), upload (the
results upload) -> core -> outputs -> reports, reports/ftp -> options -> links, engine ->
platform, with backoffice beside core and the Qt libraries grid, widgets,
resources and print beside them. ui/dialogs holds the dialogs of the assignment lists and of
the back-office events that the Assign and Timing pages and the main window open: it stands
on the option table and the back office only, below every page and beside session. Each row of ALLOWED says what a folder may include besides
itself; it is the one description of the layers:
  - every C and C++ source is read (any suffix), and an include of a project folder counts
    however it is written, in quotes or in angle brackets; a quoted include is resolved as the
    compiler does, beside the includer first, so that a relative path ("../ui/x.h") reaches
    the folder it names, and a relative path is an error of its own: every header is named
    from the top of the tree, where its floor shows;
  - a folder without a row is an error, so a new folder joins the table with a row of its own;
  - the window-free folders include no Qt header (<QString>, <QtCore/...>, <qstring.h>), and
    only platform/ includes the headers of the libraries it wraps;
  - the CMake targets agree with the table: a target links only targets of folders its row
    allows, a folder includes only folders its target links (directly or through them), and a
    row allows no folder that its target does not link.
Only the build folders at the top of the tree are skipped; tests/ and bench/ may include
anything, and nothing of the program includes them.
"""

import os
import re
import sys

QT = "Qt"
WINDOW_FREE = {"platform", "engine", "links", "options", "outputs", "core", "session", "reports",
               "reports/ftp", "upload", "backoffice", "backoffice/db"}

BASE = {"platform"}
QT_BASE = BASE | {"platform/qt", QT}
QT_LIBS = QT_BASE | {"grid", "widgets", "resources"}
# The window-free floors up to the option table, the session's live outputs above them and
# the operator's core above those.
OPTIONS = {"engine", "links", "options"}
CORE = OPTIONS | {"outputs", "core"}

ALLOWED = {
    "platform": set(),
    "platform/qt": BASE | {QT},
    "engine": BASE,
    "links": BASE | {"engine"},
    "options": BASE | {"engine", "links"},
    "grid": QT_BASE,
    "widgets": QT_BASE | {"resources", "grid", "engine"},
    "resources": {QT},
    "print": QT_BASE | OPTIONS | {"widgets"},
    "outputs": BASE | OPTIONS | {"reports", "reports/ftp"},
    "core": BASE | OPTIONS | {"outputs"},
    "session": BASE | CORE | {"reports", "reports/ftp", "backoffice"},
    "reports": BASE | OPTIONS,
    "reports/ftp": BASE | OPTIONS,
    "upload": BASE | CORE | {"reports", "reports/ftp"},
    "backoffice": BASE | {"engine"},
    "backoffice/db": BASE | OPTIONS,
    "ui/dialogs": QT_LIBS | OPTIONS | {"backoffice", "backoffice/db"},
    "ui/setup": QT_LIBS | CORE | {"session", "ui/setup/dialogs", "reports", "reports/ftp"},
    "ui/setup/dialogs": QT_BASE | OPTIONS | {"widgets", "resources", "reports/ftp"},
    "ui/assign": QT_LIBS | CORE | {"backoffice", "backoffice/db", "ui/dialogs"},
    "ui/timing/dialogs": QT_LIBS | CORE,
    "ui/timing": QT_LIBS | CORE | {"session", "ui/timing/dialogs", "reports", "reports/ftp", "print",
                                   "backoffice", "backoffice/db", "ui/dialogs"},
    "ui/main/dialogs": QT_LIBS | CORE | {"reports", "reports/ftp", "upload"},
    "ui/main": QT_LIBS | CORE | {"session", "ui/main/dialogs", "reports", "reports/ftp", "upload", "print",
                                 "backoffice", "backoffice/db", "ui/dialogs",
                                 "ui/setup", "ui/assign", "ui/timing"},
    "app": None,   # anything of the program
    "tools": None,
}
# Code that may include anything, and that the program never includes.
TEST_CODE = {"tests", "bench"}

# Folders at the top of the tree that hold no source of the program or its tests.
TOP_SKIPPED = {".git", ".ci", "cmake", "scripts", "data"}
SKIPPED = {"resources/tools"}
SOURCE = re.compile(r"\.(h|hh|hpp|hxx|h\+\+|inl|ipp|tpp|c|cc|cpp|cxx|c\+\+)$", re.IGNORECASE)

# Headers of the libraries that platform/ wraps.
WRAPPED = re.compile(r"^(curl/|mdbtools|mdbsql|sqlite3|sodium|alsa/)")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
QT_HEADER = re.compile(r"^(Q[A-Za-z0-9_]*($|/)|q[a-z0-9_]+\.h$)")
CMAKE_TARGET = re.compile(r"\badd_(?:library|executable)\s*\(\s*([A-Za-z0-9_.+-]+)")
CMAKE_LINKS = re.compile(r"\btarget_link_libraries\s*\(([^)]*)\)", re.S)
LINK_KEYWORDS = {"PUBLIC", "PRIVATE", "INTERFACE"}


def is_skipped(rel_dir, name):
    path = name if rel_dir == "." else f"{rel_dir}/{name}"
    if rel_dir == ".":
        return name in TOP_SKIPPED or name.startswith("build")
    return path in SKIPPED


def folder_of(path):
    """The row a file belongs to: its deepest folder that has a row (or the test code)."""
    parts = os.path.dirname(path).split("/")
    if parts[0] in TEST_CODE:
        return parts[0]
    for depth in range(len(parts), 0, -1):
        candidate = "/".join(parts[:depth])
        if candidate in ALLOWED:
            return candidate
    return None


def project_folders(root):
    return {name for name in os.listdir(root)
            if os.path.isdir(os.path.join(root, name)) and not is_skipped(".", name)}


def is_relative(header):
    return any(part in (".", "..") for part in header.split("/"))


def resolve_quoted(root, path, header):
    """The header a quoted include names, as a path from the top of the tree: the file beside
    the includer when there is one (or the path leaves by "." or ".."), else the header as
    written. None when a relative path leads out of the tree."""
    beside = os.path.normpath(os.path.join(os.path.dirname(path), header)).replace(os.sep, "/")
    if is_relative(header) or os.path.isfile(os.path.join(root, beside)):
        return None if beside.split("/")[0] == ".." else beside
    return header


def included_folder(header, own_folder, top_folders):
    """The folder a project include reaches, or None when it is no project header."""
    parts = header.split("/")
    if len(parts) == 1:
        return own_folder            # a file beside the includer
    if parts[0] not in top_folders:
        return None
    if parts[0] in TEST_CODE:
        return parts[0]
    for depth in range(len(parts) - 1, 0, -1):
        candidate = "/".join(parts[:depth])
        if candidate in ALLOWED:
            return candidate
    return "/".join(parts[:-1])


def source_files(root):
    for directory, subdirs, files in os.walk(root):
        rel_dir = os.path.relpath(directory, root).replace(os.sep, "/")
        subdirs[:] = sorted(d for d in subdirs if not is_skipped(rel_dir, d))
        for name in sorted(files):
            if SOURCE.search(name):
                yield name if rel_dir == "." else f"{rel_dir}/{name}"


def check_sources(root, includes):
    """Errors of the includes; fills includes with (folder, included folder) -> first place."""
    errors = []
    top_folders = project_folders(root)
    for path in source_files(root):
        folder = folder_of(path)
        if folder is None:
            errors.append(f"{path}: its folder has no row in the layering table")
            continue
        test_code = folder in TEST_CODE
        allowed = None if test_code else ALLOWED[folder]
        with open(os.path.join(root, path), encoding="latin-1") as source:
            for number, line in enumerate(source, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                quoted, header = match.group(1) == '"', match.group(2)
                named = header
                if quoted:
                    named = resolve_quoted(root, path, header)
                    if named is None:
                        errors.append(f"{path}:{number}: includes {header}, outside the tree")
                        continue
                target = included_folder(named, folder, top_folders)
                if target is not None and quoted and is_relative(header) and not test_code and (
                        target == folder or allowed is None or target in allowed):
                    errors.append(f"{path}:{number}: includes {header} by a relative path; "
                                  f"name it from the top of the tree")
                    continue
                if target is not None and (quoted or target != folder):
                    if target in TEST_CODE and not test_code:
                        errors.append(f"{path}:{number}: includes test code {header}")
                    elif allowed is not None and target != folder and target not in allowed:
                        errors.append(f"{path}:{number}: {folder} may not include {header}")
                    elif not test_code and target != folder and target in ALLOWED:
                        includes.setdefault((folder, target), f"{path}:{number}")
                    continue
                if quoted:
                    continue
                if QT_HEADER.match(header) and not test_code and (
                        folder in WINDOW_FREE or (allowed is not None and QT not in allowed)):
                    errors.append(f"{path}:{number}: {folder} is window-free but includes <{header}>")
                if WRAPPED.match(header) and not test_code and not folder.startswith("platform"):
                    errors.append(f"{path}:{number}: <{header}> belongs to platform/")
    return errors


def read_targets(root):
    """The program's CMake targets: name -> (folder, linked names)."""
    targets = {}
    for directory, subdirs, files in os.walk(root):
        rel_dir = os.path.relpath(directory, root).replace(os.sep, "/")
        subdirs[:] = sorted(d for d in subdirs if not is_skipped(rel_dir, d))
        if "CMakeLists.txt" not in files or rel_dir == "." or rel_dir.split("/")[0] in TEST_CODE:
            continue
        with open(os.path.join(directory, "CMakeLists.txt"), encoding="latin-1") as lists:
            text = re.sub(r"#[^\n]*", "", lists.read())
        for name in CMAKE_TARGET.findall(text):
            targets[name] = (rel_dir, set())
        for body in CMAKE_LINKS.findall(text):
            words = body.split()
            if words and words[0] in targets:
                targets[words[0]][1].update(w for w in words[1:] if w not in LINK_KEYWORDS)
    return targets


def check_targets(targets, includes):
    errors = []
    folder_targets = {}
    for name, (folder, _) in targets.items():
        folder_targets.setdefault(folder_of(folder + "/x") or folder, set()).add(name)

    def reached(folder):
        """The folders whose targets the folder's targets link, directly or through others."""
        seen, todo = set(), list(folder_targets.get(folder, ()))
        while todo:
            name = todo.pop()
            for linked in targets[name][1]:
                if linked in targets and linked not in seen:
                    seen.add(linked)
                    todo.append(linked)
        return {folder_of(targets[name][0] + "/x") for name in seen}

    for name, (folder, links) in sorted(targets.items()):
        row = folder_of(folder + "/x")
        allowed = ALLOWED.get(row)
        if row is None:
            errors.append(f"{folder}/CMakeLists.txt: its folder has no row in the layering table")
            continue
        for linked in sorted(links):
            if linked in targets and allowed is not None:
                linked_row = folder_of(targets[linked][0] + "/x")
                if linked_row != row and linked_row not in allowed:
                    errors.append(f"{folder}/CMakeLists.txt: {name} links {linked} ({linked_row}), "
                                  f"which the row of {row} does not allow")
    for (folder, target), place in sorted(includes.items()):
        if folder in folder_targets and target in folder_targets and target not in reached(folder):
            errors.append(f"{place}: {folder} includes {target}, but its target does not link it")
    for row, allowed in sorted(ALLOWED.items()):
        if allowed is None or row not in folder_targets:
            continue
        for folder in sorted(allowed & set(folder_targets) - {row}):
            if folder not in reached(row):
                errors.append(f"layering table: {row} may include {folder}, but its target does not link it")
    return errors


def check(root):
    includes = {}
    errors = check_sources(root, includes)
    return errors + check_targets(read_targets(root), includes)


def main(root):
    errors = check(root)
    for error in errors:
        print(error)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "."))
