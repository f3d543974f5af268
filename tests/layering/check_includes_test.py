#!/usr/bin/env python3
"""The layering check on a copy of the tree, clean and with one planted violation at a time."""

import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_includes  # noqa: E402

ROOT = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "../.."))

# (file planted, its text, a part of the error it must give). A file ending in CMakeLists.txt is
# appended to, every other file is written new.
PLANTED = [
    ("engine/planted.cpp", '#include "ui/timing/dlgtiming.h"\n', "engine may not include ui/timing/dlgtiming.h"),
    ("engine/planted.cpp", "#include <ui/timing/dlgtiming.h>\n", "engine may not include ui/timing/dlgtiming.h"),
    ("engine/planted.cpp", "#  include   <core/sessioncommands.h>\n", "engine may not include core/sessioncommands.h"),
    ("engine/planted.cpp", "#include <qstring.h>\n", "engine is window-free but includes <qstring.h>"),
    ("links/planted.cpp", "#include <QtCore/qstring.h>\n", "links is window-free but includes <QtCore/qstring.h>"),
    ("core/planted.h", "#include <QString>\n", "core is window-free but includes <QString>"),
    # The operator core stands above the option table and below the exports that use it.
    ("reports/planted.cpp", '#include "core/sessioncommands.h"\n', "reports may not include core/sessioncommands.h"),
    ("core/planted.cpp", '#include "reports/resultsxml.h"\n', "core may not include reports/resultsxml.h"),
    # The results upload stands above the operator core, whose results commands it uses.
    ("core/planted.cpp", '#include "upload/resultsconversion.h"\n', "core may not include upload/resultsconversion.h"),
    ("engine/planted.hpp", '#include "links/decoderlink.h"\n', "engine may not include links/decoderlink.h"),
    ("engine/planted.cc", '#include "links/decoderlink.h"\n', "engine may not include links/decoderlink.h"),
    ("engine/planted.cxx", '#include "links/decoderlink.h"\n', "engine may not include links/decoderlink.h"),
    ("engine/build/planted.cpp", '#include "ui/main/dlgmain.h"\n', "engine may not include ui/main/dlgmain.h"),
    ("engine/buildtools/planted.h", '#include "ui/main/dlgmain.h"\n', "engine may not include ui/main/dlgmain.h"),
    ("reports/planted.cpp", '#include "ui/timing/dlgtiming.h"\n', "reports may not include ui/timing/dlgtiming.h"),
    # The option table stands below the operator's core, the exports and the back office.
    ("reports/ftp/planted.cpp", '#include "core/pagehost.h"\n', "reports/ftp may not include core/pagehost.h"),
    ("backoffice/db/planted.cpp", '#include "core/quickadd.h"\n', "backoffice/db may not include core/quickadd.h"),
    ("options/planted.cpp", '#include "core/sessioncommands.h"\n', "options may not include core/sessioncommands.h"),
    ("options/planted.cpp", '#include "reports/racedataxml.h"\n', "options may not include reports"),
    ("options/planted.h", "#include <QString>\n", "options is window-free but includes <QString>"),
    # A page's own dialogs are no one else's; the window library reaches no operator core.
    ("ui/setup/planted.cpp", '#include "ui/timing/dialogs/dlgsign.h"\n',
     "ui/setup may not include ui/timing/dialogs/dlgsign.h"),
    ("ui/timing/planted.cpp", '#include "ui/main/dialogs/uploadcommands.h"\n',
     "ui/timing may not include ui/main/dialogs/uploadcommands.h"),
    ("ui/dialogs/planted.cpp", '#include "ui/timing/dialogs/dlgsign.h"\n',
     "ui/dialogs may not include ui/timing/dialogs/dlgsign.h"),
    ("widgets/planted.cpp", '#include "core/sessioncommands.h"\n', "widgets may not include core/sessioncommands.h"),
    ("print/planted.cpp", '#include "ui/timing/dlgtiming.h"\n', "print may not include ui/timing/dlgtiming.h"),
    ("engine/planted.cpp", '#include "tests/support/tempdir.h"\n', "includes test code tests/support/tempdir.h"),
    ("engine/planted.cpp", "#include <curl/curl.h>\n", "<curl/curl.h> belongs to platform/"),
    # A relative path reaches the folder it names, and names no header at all from the top.
    ("engine/racedata.cpp", '#include "../ui/timing/dlgtiming.h"\n', "engine may not include ../ui/timing/dlgtiming.h"),
    ("ui/setup/planted.cpp", '#include "../timing/dialogs/dlgsign.h"\n',
     "ui/setup may not include ../timing/dialogs/dlgsign.h"),
    ("engine/planted.cpp", '#include "./../core/sessioncommands.h"\n', "engine may not include ./../core/sessioncommands.h"),
    ("engine/planted.cpp", '#include "../platform/files.h"\n', "includes ../platform/files.h by a relative path"),
    ("engine/planted.cpp", '#include "./racedata.h"\n', "includes ./racedata.h by a relative path"),
    ("engine/planted.cpp", '#include "../../outside.h"\n', "includes ../../outside.h, outside the tree"),
    ("extras/planted.cpp", "int x;\n", "extras/planted.cpp: its folder has no row"),
    # A file that keeps to its row gives no error.
    ("backoffice/planted.cpp", '#include "platform/files.h"\n#include "engine/racedata.h"\n', None),
    ("engine/CMakeLists.txt", "\ntarget_link_libraries(engine PUBLIC uimain)\n",
     "engine links uimain (ui/main), which the row of engine does not allow"),
    ("links/CMakeLists.txt", "\ntarget_link_libraries(links PUBLIC core)\n",
     "links links core (core), which the row of links does not allow"),
    ("links/CMakeLists.txt", "\ntarget_link_libraries(links PUBLIC options)\n",
     "links links options (options), which the row of links does not allow"),
    ("options/CMakeLists.txt", "\ntarget_link_libraries(options PUBLIC core)\n",
     "options links core (core), which the row of options does not allow"),
    ("widgets/CMakeLists.txt", "\ntarget_link_libraries(widgets PUBLIC core)\n",
     "widgets links core (core), which the row of widgets does not allow"),
]


def read(path):
    with open(path, encoding="latin-1") as f:
        return f.read()


def copy_tree(root, into):
    def ignore(directory, names):
        rel = os.path.relpath(directory, root)
        return [n for n in names if rel == "." and (n.startswith("build") or n in (".git", "data"))]
    shutil.copytree(root, into, ignore=ignore, symlinks=True)


class LayeringCheck(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.temp = tempfile.TemporaryDirectory()
        cls.tree = os.path.join(cls.temp.name, "tree")
        copy_tree(ROOT, cls.tree)

    @classmethod
    def tearDownClass(cls):
        cls.temp.cleanup()

    def test_the_tree_as_it_stands_is_clean(self):
        self.assertEqual(check_includes.check(self.tree), [])

    def test_every_planted_violation_is_caught(self):
        for path, text, expected in PLANTED:
            with self.subTest(path=path, text=text):
                full = os.path.join(self.tree, path)
                before = read(full) if os.path.exists(full) else None
                os.makedirs(os.path.dirname(full), exist_ok=True)
                with open(full, "a" if path.endswith("CMakeLists.txt") else "w", encoding="latin-1") as f:
                    f.write(text)
                try:
                    errors = check_includes.check(self.tree)
                finally:
                    if before is None:
                        os.remove(full)
                    else:
                        with open(full, "w", encoding="latin-1") as f:
                            f.write(before)
                if expected is None:
                    self.assertEqual(errors, [])
                else:
                    self.assertTrue(any(expected in e for e in errors), errors)

    def test_the_exports_and_the_back_office_include_nothing_of_the_pages(self):
        for row, allowed in check_includes.ALLOWED.items():
            if row.split("/")[0] in ("reports", "backoffice"):
                with self.subTest(row=row):
                    self.assertEqual({f for f in allowed if f.startswith("ui/")}, set())

    def test_a_row_that_allows_what_the_target_does_not_link_is_an_error(self):
        saved = check_includes.ALLOWED["backoffice"]
        check_includes.ALLOWED["backoffice"] = saved | {"core"}
        try:
            errors = check_includes.check(self.tree)
        finally:
            check_includes.ALLOWED["backoffice"] = saved
        self.assertIn("layering table: backoffice may include core, but its target does not link it", errors)

    def test_an_include_its_target_does_not_link_is_an_error(self):
        saved = check_includes.ALLOWED["engine"]
        check_includes.ALLOWED["engine"] = saved | {"links"}
        path = os.path.join(self.tree, "engine/planted.cpp")
        with open(path, "w") as f:
            f.write('#include "links/decoderlink.h"\n')
        try:
            errors = check_includes.check(self.tree)
        finally:
            check_includes.ALLOWED["engine"] = saved
            os.remove(path)
        self.assertIn("engine/planted.cpp:1: engine includes links, but its target does not link it", errors)


if __name__ == "__main__":
    unittest.main()
