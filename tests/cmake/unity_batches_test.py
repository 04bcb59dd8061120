#!/usr/bin/env python3
"""Checks that cmake/unity_batches.py keeps sources whose file-local names could meet in
different unity batches, and still batches the others."""

import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "cmake"))
import unity_batches  # noqa: E402

# Two sources that each keep an overload of example() to themselves: in one batch, a call in
# either could bind to the other's overload.
EXAMPLE_LONG = """
namespace {
int example(long value) { return int(value); }
} // namespace
int first() { return example(1); }
"""
EXAMPLE_STRING = """
#include <QString>
namespace {
QString example(const QString &text) { return text; }
} // namespace
QString second() { return example(QStringLiteral("x")); }
"""
UNRELATED = """
#include <QString>
QString third() { return QString(); }
"""


class FileLocalNames(unittest.TestCase):
    """Which names a source keeps to itself: those another source must not use."""

    CASES = [
        # (what, source, names that are file-local, names that are not)
        ("anonymous namespace function and class",
         "namespace {\nstruct Recorder {\n    int count() const;\n};\nint helper(int x) { return x; }\n}\n",
         {"Recorder", "helper"}, {"count", "x"}),
        ("anonymous namespace inside a named one",
         "namespace brindlecove {\nnamespace {\nconst QString kDomain = QStringLiteral(\"d\");\n}\n}\n",
         {"kDomain"}, {"QString", "QStringLiteral", "brindlecove"}),
        ("several declarators and templates",
         "namespace {\nconstexpr int kA = 1, kB = f(kA);\ntemplate <typename T> T pick(T a) { return a; }\n"
         "std::map<int, int> table;\nusing Clock = std::chrono::steady_clock;\n}\n",
         {"kA", "kB", "pick", "table", "Clock"}, {"f", "T", "map", "std", "steady_clock"}),
        ("unscoped enumerators belong to the namespace, scoped ones do not",
         "namespace {\nenum Side { kLeft, kRight = 2 };\nenum class Mode { Plain, Bold };\n}\n",
         {"Side", "kLeft", "kRight", "Mode"}, {"Plain", "Bold"}),
        ("static functions and const variables at file scope",
         "static int twice(int v) { return 2 * v; }\nnamespace app {\nconst int kLimit = 4;\n"
         "inline constexpr int kShared = 1;\nextern const int kElsewhere;\nconst QString &name();\n}\n",
         {"twice", "kLimit"}, {"kShared", "kElsewhere", "name", "v"}),
        ("macros, and declaring macros' first argument",
         "#define BRINDLECOVE_TWICE(x) ((x) * 2)\nnamespace {\nQ_LOGGING_CATEGORY(lcCase, \"case\")\n}\n",
         {"BRINDLECOVE_TWICE", "lcCase"}, {"x", "Q_LOGGING_CATEGORY"}),
        ("tests, lambdas and names in comments or strings",
         "namespace {\n// int commented();\nconst auto kSquare = [](int v) { return v * v; };\n"
         "TEST(Suite, Squares) { EXPECT_EQ(kSquare(2), 4); }\nconst char *kText = \"int quoted();\";\n}\n",
         {"kSquare", "kText"}, {"commented", "quoted", "Suite", "Squares", "v"}),
        ("members and locals are not file-local",
         "int Widget::size() const {\n    static int calls = 0;\n    const int local = 1;\n    return local;\n}\n"
         "class Widget2 {\n    static int shared;\n};\n",
         set(), {"size", "calls", "local", "shared", "Widget2"}),
    ]

    def test_cases(self):
        for what, source, local, not_local in self.CASES:
            with self.subTest(what):
                names, identifiers = unity_batches.file_local_names(source)
                self.assertLessEqual(local, names)
                self.assertFalse(not_local & names, sorted(not_local & names))
                self.assertLessEqual(names, identifiers)


class Batches(unittest.TestCase):
    """The script as the configure step runs it, on sources written to a folder."""

    def run_script(self, sources, size=8, folder_of=None):
        with tempfile.TemporaryDirectory() as folder:
            listing = os.path.join(folder, "listing.txt")
            output = os.path.join(folder, "batches.txt")
            with open(listing, "w", encoding="utf-8") as out:
                for target, name, text in sources:
                    path = os.path.join(folder, name)
                    if not os.path.exists(path):
                        with open(path, "w", encoding="utf-8") as source:
                            source.write(text)
                    directory = (folder_of or {}).get(target, "dir")
                    out.write(f"{target}\t{directory}\t{path}\n")
            subprocess.run([sys.executable, os.path.join(ROOT, "cmake", "unity_batches.py"), listing, output,
                            str(size)], check=True)
            batch_of = {}
            with open(output, encoding="utf-8") as lines:
                for line in lines:
                    target, source, batch = line.rstrip("\n").split("\t")
                    batch_of[(target, os.path.basename(source))] = batch
            return batch_of

    def test_overloads_of_one_name_never_share_a_batch(self):
        batch_of = self.run_script([("t", "a.cpp", EXAMPLE_LONG), ("t", "b.cpp", EXAMPLE_STRING),
                                    ("t", "c.cpp", UNRELATED)])
        self.assertNotEqual(batch_of.get(("t", "a.cpp")), batch_of.get(("t", "b.cpp")))
        # The unrelated source is batched with the first of them.
        self.assertEqual(batch_of[("t", "a.cpp")], batch_of[("t", "c.cpp")])

    def test_a_name_one_source_keeps_and_another_uses_separates_them(self):
        cases = [
            ("static function", "static int helper() { return 1; }\n", "int g() { return helper(); }\n"),
            ("macro", "#define Status int\n", "#include <X11/Xlib.h>\nint s(Status v);\n"),
            ("anonymous class", "namespace {\nclass Fixture {};\n}\n", "class Fixture;\nFixture *make();\n"),
        ]
        for what, keeper, user in cases:
            with self.subTest(what):
                batch_of = self.run_script([("t", "keeper.cpp", keeper), ("t", "user.cpp", user)])
                self.assertEqual(batch_of, {}, "both are compiled alone")

    def test_batches_hold_at_most_the_given_size(self):
        sources = [("t", f"s{i}.cpp", f"int f{i}() {{ return {i}; }}\n") for i in range(7)]
        batch_of = self.run_script(sources, size=3)
        sizes = sorted(list(batch_of.values()).count(batch) for batch in set(batch_of.values()))
        self.assertEqual(sizes, [3, 3])

    def test_a_source_two_targets_of_one_folder_compile_is_compiled_alone(self):
        batch_of = self.run_script([("t", "shared.cpp", UNRELATED), ("u", "shared.cpp", UNRELATED),
                                    ("t", "a.cpp", EXAMPLE_LONG), ("u", "b.cpp", EXAMPLE_STRING)])
        self.assertEqual(batch_of, {})

    def test_the_polish_prompt_tests_and_the_custom_style_tests_are_kept_apart(self):
        # Both define example() overloads in their anonymous namespaces.
        listing = [("settings_tests", os.path.join(ROOT, "tests", "settings", name), None)
                   for name in ("PolishPromptsTest.cpp", "CustomPolishStylesTest.cpp")]
        names = {}
        for _, path, _ in listing:
            with open(path, encoding="utf-8") as source:
                names[path] = unity_batches.file_local_names(source.read())
        self.assertEqual(unity_batches.batches(sorted(names), 8, names), [])


if __name__ == "__main__":
    unittest.main()
