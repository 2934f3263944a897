#!/usr/bin/env python3
"""Tests of the Windows test step's judge (scripts/test.d/judge_gtest_report.py); the step runs them
before it runs the Windows tests."""
import importlib.util
import os
import tempfile
import unittest

_path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "test.d",
                     "judge_gtest_report.py")
_spec = importlib.util.spec_from_file_location("judge_gtest_report", _path)
judge_gtest_report = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(judge_gtest_report)

LIST = "Printer.\n  Lists\n  Checks\n"
PASSED = """<?xml version="1.0" encoding="UTF-8"?>
<testsuites tests="2"><testsuite name="Printer">
<testcase name="Lists" status="run" result="completed" classname="Printer"/>
<testcase name="Checks" status="run" result="completed" classname="Printer"/>
</testsuite></testsuites>
"""
FAILED = PASSED.replace('classname="Printer"/>\n<testcase name="Checks"',
                        'classname="Printer"><failure message="x"/></testcase>\n<testcase name="Checks"')
RAN = "[ RUN      ] Printer.Lists\n[       OK ] Printer.Lists (3 ms)\n[ RUN      ] Printer.Checks\n"
ENDED = RAN + "[       OK ] Printer.Checks (2 ms)\n[==========] 2 tests from 1 test suite ran.\n"
PAGE_FAULT = ("wine: Unhandled page fault on write access to 0000000000000000 at address 0000000140001547"
              " (thread 0160), starting debugger...\n")


class JudgeTest(unittest.TestCase):
    def verdict(self, report, output, exit_status, timed_out_after=None):
        with tempfile.TemporaryDirectory() as folder:
            paths = {}
            for name, text in (("report.xml", report), ("list.txt", LIST), ("output.log", output)):
                paths[name] = os.path.join(folder, name)
                if text is not None:
                    with open(paths[name], "w", encoding="utf-8") as file:
                        file.write(text)
            return judge_gtest_report.judge(paths["report.xml"], paths["list.txt"], paths["output.log"], exit_status,
                                            timed_out_after)

    def test_verdicts(self):
        cases = [
            ("a clean run", PASSED, ENDED, 0, None, True, ["2 tests passed"]),
            ("a failed test, exit status 1", FAILED, ENDED, 1, None, False, ["Printer.Lists: failed"]),
            ("a crash after the report, status 0", PASSED, ENDED + PAGE_FAULT, 0, None, False,
             ["Wine reports an unhandled exception while no test was running (exit status 0): " + PAGE_FAULT.strip()]),
            ("the debugger's line alone", PASSED, ENDED + "Unhandled exception: page fault on write access\n", 5,
             None, False, ["Wine reports an unhandled exception while no test was running (exit status 5): "
                           "Unhandled exception: page fault on write access"]),
            ("a crash inside a test", None, RAN + PAGE_FAULT, 0, None, False,
             ["Wine reports an unhandled exception while Printer.Checks was running (exit status 0): "
              + PAGE_FAULT.strip()]),
            ("an exit status other than 0 after a whole report", PASSED, ENDED, 3, None, False,
             ["the test program ended with exit status 3 while no test was running"]),
            ("exit status 1 and no failed test", PASSED, ENDED, 1, None, False,
             ["the test program ended with exit status 1 while no test was running"]),
            ("a hang in a test", None, RAN, 124, 300, False,
             ["the test program did not end within 300 s while Printer.Checks was running"]),
            ("a hang in a parameterised test after a failed one", None,
             "[ RUN      ] P/Case.T/0\n[  FAILED  ] P/Case.T/0, where GetParam() = 1 (0 ms)\n[ RUN      ] P/Case.T/1\n",
             124, 300, False, ["the test program did not end within 300 s while P/Case.T/1 was running"]),
            ("no output at all", None, None, 124, 300, False,
             ["the test program did not end within 300 s while no test was running"]),
        ]
        for name, report, output, exit_status, timed_out_after, passed, expected in cases:
            with self.subTest(name):
                lines, ok = self.verdict(report, output, exit_status, timed_out_after)
                self.assertEqual(ok, passed, lines)
                for line in expected:
                    self.assertIn(line, lines)
                if report is None:
                    self.assertTrue(lines[0].startswith("no usable test report"), lines)


if __name__ == "__main__":
    unittest.main()
