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


# What Wine's debugger writes after a crash at exit, the listing whole before it.
BACKTRACE = """Unhandled exception: page fault on write access to 0x0000000000000000 in 64-bit code (0x0000000140001547).
Register dump:
 rip:0000000140001547 rsp:000000000011fd90 rbp:000000000011fe50 eflags:00010246 (  R- --  I  Z- -P- )
 rax:0000000000000000 rbx:0000000000000001 rcx:000000000011fe10 rdx:0000000000000000
Stack dump:
0x000000000011fd90:  0000000000000001 0000000140092a20
Backtrace:
=>0 0x0000000140001547 in varduna_windows_tests (+0x1547) (0x000000000011fe50)
  1 0x000000014000133e in varduna_windows_tests (+0x133e) (0x000000000011fe50)
  2 0x000000007b62c4b9 in kernel32 (+0x1c4b9) (0x000000000011ff30)
Modules:
Module\tAddress\t\t\tDebug info\tName (18 modules)
PE\t0000000140000000-000000014337b000\tDeferred        varduna_windows_tests
Threads:
process  tid      prio (all id:s are in hex)
"""
UNHANDLED_AT_EXIT = "wine: Unhandled page fault on write access to 0000000000000000 at address 0000000140001547 (thread 0160), starting debugger...\n"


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
            ("a test started and never ended, the report whole and status 0", PASSED, RAN, 0, None, False,
             ["Printer.Checks started and never ended (the output shows no end of it)"]),
            ("a test that never ended after a failed one, status 1", FAILED,
             "[ RUN      ] Printer.Lists\n[  FAILED  ] Printer.Lists (3 ms)\n[ RUN      ] Printer.Checks\n", 1, None,
             False, ["Printer.Lists: failed", "Printer.Checks started and never ended (the output shows no end of it)"]),
            ("a skipped test ends too", PASSED.replace('status="run" result="completed" classname="Printer"/>\n</testsuite>',
                                                       'status="run" result="skipped" classname="Printer"/>\n</testsuite>'),
             RAN + "[  SKIPPED ] Printer.Checks (0 ms)\n", 0, None, False,
             ["Printer.Checks: not run to the end (run, skipped)"]),
        ]
        for name, report, output, exit_status, timed_out_after, passed, expected in cases:
            with self.subTest(name):
                lines, ok = self.verdict(report, output, exit_status, timed_out_after)
                self.assertEqual(ok, passed, lines)
                for line in expected:
                    self.assertIn(line, lines)
                if report is None:
                    self.assertTrue(lines[0].startswith("no usable test report"), lines)
                if passed is False and "never ended" not in name:
                    self.assertFalse(any("never ended" in line for line in lines), lines)

    def test_only_wines_failure_to_start_a_child_is_run_again(self):
        start_failure = ('<failure message="Value of: status.has_value()&#x0A;  Actual: false&#x0A;Expected: true&#x0A;'
                         'PowerShell çalıştırılamadı: İç hata. (os error 1359)"/>')
        one = PASSED.replace('classname="Printer"/>\n<testcase name="Checks"',
                             f'classname="Printer">{start_failure}</testcase>\n<testcase name="Checks"')
        both = one.replace('classname="Printer"/>\n</testsuite>', f'classname="Printer">{start_failure}</testcase>\n</testsuite>')
        other = one.replace('classname="Printer"/>\n</testsuite>', 'classname="Printer"><failure message="x"/></testcase>\n</testsuite>')
        cause = ", only as Wine could not start a child process (os error 1359)"
        cases = [
            ("one test", one, ENDED, 1, ["Printer.Lists"], ["Printer.Lists: failed" + cause]),
            ("two tests", both, ENDED, 1, ["Printer.Lists", "Printer.Checks"], ["Printer.Checks: failed" + cause]),
            ("beside another failure", other, ENDED, 1, [], ["Printer.Checks: failed"]),
            ("beside a crash at exit", one, ENDED + PAGE_FAULT, 1, [], ["Printer.Lists: failed" + cause]),
            ("beside a test that never ended", one, RAN, 1, [], ["Printer.Lists: failed" + cause]),
        ]
        for name, report, output, exit_status, again, expected in cases:
            with self.subTest(name):
                lines, ok = self.verdict(report, output, exit_status)
                self.assertFalse(ok, lines)
                for line in expected:
                    self.assertIn(line, lines)
                self.assertEqual(judge_gtest_report.wine_start_failures(lines), again)

    def listing_verdict(self, listing, log, exit_status, timed_out_after=None):
        with tempfile.TemporaryDirectory() as folder:
            paths = {}
            for name, text in (("list.txt", listing), ("list.log", log)):
                paths[name] = os.path.join(folder, name)
                if text is not None:
                    with open(paths[name], "w", encoding="utf-8", newline="") as file:
                        file.write(text)
            return judge_gtest_report.judge_listing(paths["list.txt"], paths["list.log"], exit_status, timed_out_after)

    def test_listing_verdicts(self):
        parameterised = ("Printer.\r\n  Lists\r\n  Checks\r\nTypes/Codes/0.  # TypeParam = int\r\n  Reads\r\n"
                         "Each/Exit.\r\n  Code/0  # GetParam() = 259\r\n  Code/1  # GetParam() = (\"a b\", 1)\r\n")
        crashed = "the listing crashed"
        cases = [
            ("a listing", LIST, "", 0, None, True, "2 tests listed"),
            ("a listing after GoogleTest's main() says where it runs from",
             "Running main() from /usr/src/googletest/googletest/src/gtest_main.cc\r\n" + LIST, "", 0, None, True,
             "2 tests listed"),
            ("that line anywhere else", LIST + "Running main() from gtest_main.cc\n", "", 0, None, False,
             "the test listing is not GoogleTest's: line 4 is no suite or test of GoogleTest's listing: "
             "'Running main() from gtest_main.cc'"),
            ("parameterised and typed tests, CR LF line ends", parameterised, "", 0, None, True, "5 tests listed"),
            ("a crash at exit with status 0: the debugger on standard output", LIST + BACKTRACE, UNHANDLED_AT_EXIT, 0,
             None, False, f"{crashed} (exit status 0): " + UNHANDLED_AT_EXIT.strip()),
            ("the same with status 5", LIST + BACKTRACE, UNHANDLED_AT_EXIT, 5, None, False,
             f"{crashed} (exit status 5): " + UNHANDLED_AT_EXIT.strip()),
            ("the debugger's word alone", LIST + BACKTRACE, "", 0, None, False,
             f"{crashed} (exit status 0): " + BACKTRACE.splitlines()[0]),
            ("a backtrace without Wine's word", LIST + BACKTRACE.split("Backtrace:\n", 1)[1], "", 0, None, False,
             "the test listing is not GoogleTest's: line 4 is no suite or test of GoogleTest's listing: "
             "'=>0 0x0000000140001547 in varduna_windows_tests (+0x1547) (0x000000000011fe50)'"),
            ("a crash before any test", "", UNHANDLED_AT_EXIT, 0, None, False,
             f"{crashed} (exit status 0): " + UNHANDLED_AT_EXIT.strip()),
            ("nothing listed", "", "", 0, None, False, "the test listing is not GoogleTest's: it names no test"),
            ("no listing file", None, None, 0, None, False, "the test listing is not GoogleTest's: it names no test"),
            ("a suite without tests", "Printer.\n", "", 0, None, False,
             "the test listing is not GoogleTest's: line 1: the suite Printer lists no test"),
            ("a test before any suite", "  Lists\n", "", 0, None, False,
             "the test listing is not GoogleTest's: line 1 is no suite or test of GoogleTest's listing: '  Lists'"),
            ("another exit status", LIST, "", 3, None, False, "the test program could not list its tests (exit status 3)"),
            ("a hang", "Printer.\n", "", 124, 300, False, "the test program did not list its tests within 300 s"),
        ]
        for name, listing, log, exit_status, timed_out_after, passed, expected in cases:
            with self.subTest(name):
                lines, ok = self.listing_verdict(listing, log, exit_status, timed_out_after)
                self.assertEqual(ok, passed, lines)
                self.assertEqual(lines, [expected])


if __name__ == "__main__":
    unittest.main()
