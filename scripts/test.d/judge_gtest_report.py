#!/usr/bin/env python3
"""Judges the Windows test program under Wine: its test listing, and a run by its XML report, its exit
status and its output.

Usage: judge_gtest_report.py listing TEST-LIST.txt --output LIST.log --exit-status N [--timed-out-after SECONDS]
       judge_gtest_report.py run REPORT.xml TEST-LIST.txt --output OUTPUT.log --exit-status N
                                 [--timed-out-after SECONDS] [--rerun-list RERUN.txt]

TEST-LIST.txt is the program's --gtest_list_tests output, LIST.log the standard error of that listing;
OUTPUT.log the standard output and standard error of the run. Wine's exit status is not to be trusted
after a crash at exit (it may be 0), so a listing passes only when it has GoogleTest's form (after
the line of GoogleTest's main(), a suite line "Suite." and under it the suite's tests, each indented
by two spaces, names without spaces) and Wine reported no unhandled exception: a debugger's
backtrace is no list of tests. A run passes when the report exists (a program that crashed wrote
none), names exactly the listed tests, every one of them ran to the end without a failure (only a
test disabled by its name may be left out of the run), the output shows that every test it started
ended, the program ended with exit status 0, and Wine reported no unhandled exception: a crash after
the report was written (a static object's destructor) leaves the report whole, and Wine may still
end such a program with status 0. When the run was stopped or crashed, the verdict names the test
that was running then. RERUN.txt receives the tests that failed only as Wine could not start a
child process, when nothing else went wrong: the step runs those once more.
"""
import argparse
import re
import sys
import xml.etree.ElementTree as ElementTree

# What Wine writes when a program meets an exception nothing handles ("wine: Unhandled page fault on
# write access to ...", "wine: Unhandled exception 0xc0000409 ...", "wine: Unhandled stack overflow
# ..."), and what its debugger then writes ("Unhandled exception: page fault on ...").
UNHANDLED = re.compile(r"wine: Unhandled |^Unhandled exception: ")
# Wine's own failure to start a child process under load: the new process ends before it is set up,
# and CreateProcessW fails with ERROR_INTERNAL_ERROR. Windows gives no such transient failure.
WINE_START_FAILURE = "(os error 1359)"
WINE_START_FAILURE_CAUSE = f", only as Wine could not start a child process {WINE_START_FAILURE}"
# GoogleTest's lines as a test starts and ends; a name may be followed by ", where GetParam() = ...".
STARTED = re.compile(r"^\[ RUN      \] ([^\s,]+)")
ENDED = re.compile(r"^\[ {7}OK \] ([^\s,]+)|^\[  FAILED  \] ([^\s,]+)|^\[  SKIPPED \] ([^\s,]+)")


# GoogleTest's listing: a suite ("Suite.", "Prefix/Suite.", "Suite/0.  # TypeParam = int") and its tests
# ("  Name", "  Name/0  # GetParam() = 1").
SUITE_LINE = re.compile(r"^[A-Za-z0-9_/]+\.(  # .*)?$")
TEST_LINE = re.compile(r"^  [A-Za-z0-9_/]+(  # .*)?$")
# What GoogleTest's own main() writes first.
MAIN_LINE = re.compile(r"^Running main\(\) from \S.*$")


def read_lines(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as text:
            return [line.rstrip("\r\n") for line in text]
    except OSError:
        return []


def listing_form_problem(lines):
    """Why the lines are not GoogleTest's listing of at least one test, None when they are."""
    suite = None
    tests = 0
    for number, line in enumerate(lines, 1):
        if number == 1 and MAIN_LINE.match(line):
            continue
        if SUITE_LINE.match(line):
            if suite is not None and tests == 0:
                return f"line {number - 1}: the suite {suite} lists no test"
            suite, tests = line.split(".", 1)[0], 0
        elif TEST_LINE.match(line) and suite is not None:
            tests += 1
        else:
            return f"line {number} is no suite or test of GoogleTest's listing: {line!r}"
    if suite is None:
        return "it names no test"
    if tests == 0:
        return f"line {len(lines)}: the suite {suite} lists no test"
    return None


def judge_listing(list_path, log_path, exit_status, timed_out_after=None):
    """The verdict's lines and whether the listing can be trusted."""
    listing = read_lines(list_path)
    unhandled = next((line for line in read_lines(log_path) + listing if UNHANDLED.search(line)), None)
    if timed_out_after is not None:
        return [f"the test program did not list its tests within {timed_out_after} s"], False
    if unhandled is not None:
        return [f"the listing crashed (exit status {exit_status}): {unhandled}"], False
    if exit_status != 0:
        return [f"the test program could not list its tests (exit status {exit_status})"], False
    if problem := listing_form_problem(listing):
        return [f"the test listing is not GoogleTest's: {problem}"], False
    return [f"{len(listed_tests(list_path))} tests listed"], True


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
        failures = case.findall("failure") + case.findall("error")
        if failures:
            cause = ""
            if all(WINE_START_FAILURE in (failure.get("message") or "") for failure in failures):
                cause = WINE_START_FAILURE_CAUSE
            problems.append(f"{full_name}: failed{cause}")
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


def wine_start_failures(problems):
    """The tests to run once more: those that failed only because Wine could not start a child, when
    nothing else went wrong."""
    if not problems or not all(problem.endswith(": failed" + WINE_START_FAILURE_CAUSE) for problem in problems):
        return []
    return [problem.split(": failed", 1)[0] for problem in problems]


def judge(report_path, list_path, output_path, exit_status, timed_out_after=None):
    """The verdict's lines and whether the run passed."""
    problems, seen = report_problems(report_path, listed_tests(list_path))
    lines = read_lines(output_path)
    unhandled = next((line for line in lines if UNHANDLED.search(line)), None)
    running = running_test(lines)
    where = f" while {running} was running" if running else " while no test was running"

    if timed_out_after is not None:
        problems.append(f"the test program did not end within {timed_out_after} s{where}")
    elif unhandled is not None:
        problems.append(f"Wine reports an unhandled exception{where} (exit status {exit_status}): {unhandled}")
    elif exit_status != 0 and not (exit_status == 1 and any(": failed" in p for p in problems)):
        problems.append(f"the test program ended with exit status {exit_status}{where}")
    elif running:
        problems.append(f"{running} started and never ended (the output shows no end of it)")
    if problems:
        return problems, False
    return [f"{len(seen)} tests passed"], True


def main():
    parser = argparse.ArgumentParser(description="Judges the Windows test program under Wine.")
    modes = parser.add_subparsers(dest="mode", required=True)
    listing = modes.add_parser("listing", help="the program's --gtest_list_tests")
    listing.add_argument("test_list")
    run = modes.add_parser("run", help="a run of the tests")
    run.add_argument("report")
    run.add_argument("test_list")
    run.add_argument("--rerun-list", help="where to write the tests to run once more: those that failed only as "
                     "Wine could not start a child process, when nothing else went wrong")
    for mode in (listing, run):
        mode.add_argument("--output", required=True, help="what the program wrote besides (listing: its standard "
                          "error; run: its standard output and standard error)")
        mode.add_argument("--exit-status", type=int, required=True)
        mode.add_argument("--timed-out-after", type=int, help="the time limit in seconds that ended the program")
    arguments = parser.parse_args()
    if arguments.mode == "listing":
        verdict, passed = judge_listing(arguments.test_list, arguments.output, arguments.exit_status,
                                        arguments.timed_out_after)
    else:
        verdict, passed = judge(arguments.report, arguments.test_list, arguments.output, arguments.exit_status,
                                arguments.timed_out_after)
        if arguments.rerun_list:
            with open(arguments.rerun_list, "w", encoding="utf-8") as rerun:
                rerun.writelines(f"{name}\n" for name in ([] if passed else wine_start_failures(verdict)))
    for line in verdict:
        print(line)
    return 0 if passed else 1


if __name__ == "__main__":
    sys.exit(main())
