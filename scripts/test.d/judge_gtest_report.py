#!/usr/bin/env python3
"""Judges a GoogleTest run under Wine by its XML report, its exit status and its output.

Usage: judge_gtest_report.py REPORT.xml TEST-LIST.txt --output OUTPUT.log --exit-status N
                             [--timed-out-after SECONDS]

TEST-LIST.txt is the program's --gtest_list_tests output; OUTPUT.log its standard output and standard
error of the run. The run passes when the report exists (a program that crashed wrote none), names
exactly the listed tests, every one of them ran to the end without a failure (only a test disabled by
its name may be left out of the run), the program ended with exit status 0, and Wine reported no
unhandled exception: a crash after the report was written (a static object's destructor) leaves the
report whole, and Wine may still end such a program with status 0. When the run was stopped or
crashed, the verdict names the test that was running then.
"""
import argparse
import re
import sys
import xml.etree.ElementTree as ElementTree

# What Wine writes when a program meets an exception nothing handles ("wine: Unhandled page fault on
# write access to ...", "wine: Unhandled exception 0xc0000409 ...", "wine: Unhandled stack overflow
# ..."), and what its debugger then writes ("Unhandled exception: page fault on ...").
UNHANDLED = re.compile(r"wine: Unhandled |^Unhandled exception: ")
# GoogleTest's lines as a test starts and ends; a name may be followed by ", where GetParam() = ...".
STARTED = re.compile(r"^\[ RUN      \] ([^\s,]+)")
ENDED = re.compile(r"^\[ {7}OK \] ([^\s,]+)|^\[  FAILED  \] ([^\s,]+)|^\[  SKIPPED \] ([^\s,]+)")


def listed_tests(path):
    tests, suite = [], None
    with open(path, encoding="utf-8", errors="replace") as listing:
        for line in listing:
            line = line.rstrip("\r\n")
            if not line.strip():
                continue
            name = line.split("  #", 1)[0].strip()  # "  # GetParam() = ..." follows parameterised names
            if line.startswith(" "):
                if suite is not None:
                    tests.append(suite + name)
            else:
                suite = name
    return tests


def disabled(full_name):
    suite, _, test = full_name.partition(".")
    return suite.startswith("DISABLED_") or test.startswith("DISABLED_")


def output_lines(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as output:
            return [line.rstrip("\r\n") for line in output]
    except OSError:
        return []


def running_test(lines):
    """The last test the output shows started and not ended, None when there is none."""
    running = None
    for line in lines:
        if started := STARTED.match(line):
            running = started.group(1)
        elif (ended := ENDED.match(line)) and running in ended.groups():
            running = None
    return running


def report_problems(report_path, expected):
    try:
        report = ElementTree.parse(report_path).getroot()
    except (OSError, ElementTree.ParseError) as error:
        return [f"no usable test report ({error}): the test program ended before writing it"], None

    problems, seen = [], []
    for case in report.iter("testcase"):
        full_name = f"{case.get('classname')}.{case.get('name')}"
        seen.append(full_name)
        if case.find("failure") is not None or case.find("error") is not None:
            problems.append(f"{full_name}: failed")
        elif case.get("status") != "run" or case.get("result", "completed") != "completed":
            if not disabled(full_name):
                problems.append(f"{full_name}: not run to the end ({case.get('status')}, {case.get('result')})")

    if not expected:
        problems.append("the test program listed no tests")
    if len(seen) != len(expected) or sorted(seen) != sorted(expected):
        missing = sorted(set(expected) - set(seen))
        extra = sorted(set(seen) - set(expected))
        problems.append(f"the report holds {len(seen)} tests, the program lists {len(expected)}"
                        + (f"; missing: {', '.join(missing)}" if missing else "")
                        + (f"; not listed: {', '.join(extra)}" if extra else ""))
    return problems, seen


def judge(report_path, list_path, output_path, exit_status, timed_out_after=None):
    """The verdict's lines and whether the run passed."""
    problems, seen = report_problems(report_path, listed_tests(list_path))
    lines = output_lines(output_path)
    unhandled = next((line for line in lines if UNHANDLED.search(line)), None)
    where = running_test(lines)
    where = f" while {where} was running" if where else " while no test was running"

    if timed_out_after is not None:
        problems.append(f"the test program did not end within {timed_out_after} s{where}")
    elif unhandled is not None:
        problems.append(f"Wine reports an unhandled exception{where} (exit status {exit_status}): {unhandled}")
    elif exit_status != 0 and not (exit_status == 1 and any(p.endswith(": failed") for p in problems)):
        problems.append(f"the test program ended with exit status {exit_status}{where}")
    if problems:
        return problems, False
    return [f"{len(seen)} tests passed"], True


def main():
    parser = argparse.ArgumentParser(description="Judges a GoogleTest run under Wine.")
    parser.add_argument("report")
    parser.add_argument("test_list")
    parser.add_argument("--output", required=True, help="the run's standard output and standard error")
    parser.add_argument("--exit-status", type=int, required=True)
    parser.add_argument("--timed-out-after", type=int, help="the time limit in seconds that ended the run")
    arguments = parser.parse_args()
    verdict, passed = judge(arguments.report, arguments.test_list, arguments.output, arguments.exit_status,
                            arguments.timed_out_after)
    for line in verdict:
        print(line)
    return 0 if passed else 1


if __name__ == "__main__":
    sys.exit(main())
